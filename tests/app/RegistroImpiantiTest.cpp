// The "Registro impianti" window over SQLite registries in temporary folders:
// the search as the operator types (only the latest query's rows shown), a
// unit's history, the configuration opened as a new document, the exports,
// the release, the registry switched off, the Parametri dialog, and a
// search over a hundred thousand units that leaves the window served.

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "app/CommandIds.h"
#include "app/FileDialogs.h"
#include "app/MainFrame.h"
#include "app/ParametriRegistro.h"
#include "app/QtText.h"
#include "app/RegistroImpianti.h"
#include "app/RegistroImpiantiRilascio.h"
#include "base/PathText.h"
#include "config/ConfigData.h"
#include "config/ConfigDifferences.h"
#include "config/ConfigDocument.h"
#include "config/ToolSettings.h"
#include "registry/SqliteConnection.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;
using namespace std::chrono;

namespace {

// 14/12/2026 21:15:03 UTC; the window's times are shown in UTC here.
const system_clock::time_point kFirstDay =
    sys_days(year(2026) / 12 / 14) + hours(21) + minutes(15) + seconds(3);

std::tm Utc(system_clock::time_point time) {
  const std::time_t seconds = system_clock::to_time_t(time);
  std::tm broken{};
#ifdef _WIN32
  gmtime_s(&broken, &seconds);
#else
  gmtime_r(&seconds, &broken);
#endif
  return broken;
}

RegistryOptions FixedOptions(std::shared_ptr<system_clock::time_point> clock) {
  RegistryOptions options;
  options.machine = L"PC-UFFICIO";
  options.toolVersion = "1.11-test";
  options.now = [clock] { return *clock; };
  options.localTime = Utc;
  return options;
}

// The whole configuration of a POD with `numbers`, as the station sends it.
std::vector<FieldDifference> SentFields(const std::wstring& pod, const std::wstring& numbers) {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = pod;
  data.Callers = numbers;
  return Differences(ConfigData(), data);
}

constexpr wchar_t kPodOne[] = L"IT001E00000001";
constexpr wchar_t kPodTwo[] = L"IT001E00000002";
constexpr wchar_t kPodThree[] = L"IT001E00000003";

// A registry file with three PODs on two units over three days: POD 1 on unit
// A, provisioned, released and provisioned again with other numbers (its copy
// kept and its signal measured); POD 2 failed on unit B; POD 3 on unit B.
class RegistryFile {
 public:
  RegistryFile() { Fill(); }

  std::unique_ptr<Registry> Open() { return OpenSqliteRegistry(File(), FixedOptions(clock_)); }
  std::filesystem::path File() const { return ToPath(folder_.filePath("registro.sqlite")); }
  QString Folder() const { return folder_.path(); }
  RegistryOptions Options() const { return FixedOptions(clock_); }

  RegistryWindowHost Host() const {
    RegistryWindowHost host;
    host.location.kind = RegistryKind::Sqlite;
    host.location.file = File();
    host.options = Options();
    host.userName = L"lbianchi";
    return host;
  }

 private:
  UnitRecord Record(const RegistryClaim& claim, bool ok, std::wstring verdict) const {
    UnitRecord record;
    record.started = *clock_ - seconds(95);
    record.ended = *clock_;
    record.port = claim.bench.port;
    record.row = 2;
    record.podCode = claim.podCode;
    record.simNumber = claim.simNumber;
    record.firmwareVersion = L"TAVIO 01.11";
    record.stationOperator = L"mrossi";
    record.ok = ok;
    record.verdict = std::move(verdict);
    return record;
  }

  void Provision(Registry& registry, const std::wstring& pod, const std::wstring& sim,
                 const std::wstring& machine, bool ok, const std::wstring& numbers,
                 bool withCopy = false) {
    ClaimRequest request;
    request.podCode = pod;
    request.unit.simNumber = sim;
    request.bench = {machine, L"COM3"};
    request.stationOperator = L"mrossi";
    const ClaimResult claim = registry.Claim(request);
    QVERIFY2(claim.granted, qPrintable(ToQString(claim.reason)));
    UnitRecord record =
        Record(*claim.granted, ok, ok ? L"OK" : L"Invio configurazione: nessuna risposta");
    record.sent = SentFields(pod, numbers);
    if (withCopy) {
      const std::filesystem::path copy =
          ToPath(folder_.filePath("IT001E00000001_20261214-221503.txt"));
      std::ofstream(copy, std::ios::binary)
          << "codice POD =IT001E00000001\r\r\nnumeri =3330000000\r\r\n";
      record.backupFile = copy;
      SignalFigures signal;
      signal.readings = {{record.started, L"ALTO", L"PRESENTE", L"I TIM", 14, 0, -85}};
      signal.operatorName = L"I TIM";
      signal.csqMin = signal.csqMax = 14;
      signal.csqMean = 14.0;
      signal.dbmMin = signal.dbmMax = -85;
      signal.dbmMean = -85.0;
      record.signal = signal;
    }
    registry.Finish(*claim.granted, record);
  }

  void Fill() {
    const auto registry = Open();
    Provision(*registry, kPodOne, L"+393470000001", L"PC-LAB", true, L"3331234567", true);
    *clock_ += hours(1);
    registry->Release(L"+393470000001", L"riprogrammazione", L"mverdi");
    *clock_ += hours(1);
    Provision(*registry, kPodOne, L"+393470000001", L"PC-LAB", true, L"3479876543");
    *clock_ += hours(24);
    Provision(*registry, kPodTwo, L"+393470000002", L"PC-UFFICIO", false, L"3331111111");
    *clock_ += hours(24);
    Provision(*registry, kPodThree, L"+393470000002", L"PC-MAGAZZINO", true, L"3332222222");
    *clock_ += hours(1);
  }

  QTemporaryDir folder_;
  std::shared_ptr<system_clock::time_point> clock_ =
      std::make_shared<system_clock::time_point>(kFirstDay);
};

QStringList Pods(const std::vector<AssignmentView>& rows) {
  QStringList pods;
  for (const AssignmentView& row : rows) {
    pods << ToQString(row.podCode);
  }
  return pods;
}

QStringList Pods(Registry& registry, std::wstring_view text) {
  return Pods(registry.Find(text));
}

// The window's whole history tree as lines: "time | bench | event", then
// each detail line indented.
QStringList TreeLines(const QTreeWidget& tree) {
  QStringList lines;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = tree.topLevelItem(i);
    lines << item->text(0) + QStringLiteral(" | ") + item->text(1) + QStringLiteral(" | ") +
                 item->text(2);
    for (int c = 0; c < item->childCount(); ++c) {
      lines << QStringLiteral("    ") + item->child(c)->text(2);
    }
  }
  return lines;
}

int RowOf(const CRegistroImpianti& window, const std::wstring& pod, AssignmentState state) {
  for (std::size_t i = 0; i < window.Rows().size(); ++i) {
    if (window.Rows()[i].podCode == pod && window.Rows()[i].state == state) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Select(CRegistroImpianti& window, int row) {
  window.Table()->setCurrentIndex(window.Table()->model()->index(row, 0));
}

QTreeWidgetItem* EventItem(const QTreeWidget& tree, const QString& what) {
  for (int i = 0; i < tree.topLevelItemCount(); ++i) {
    if (tree.topLevelItem(i)->text(2) == what) {
      return tree.topLevelItem(i);
    }
  }
  return nullptr;
}

QString PdfText(const QString& file) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), file, QStringLiteral("-")});
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPages(const QString& file) {
  QProcess process;
  process.start(QStringLiteral("pdfinfo"), {file});
  process.waitForFinished(30000);
  const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
  const auto match = pages.match(QString::fromUtf8(process.readAllStandardOutput()));
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// A save dialog answered with `file`.
FileDialogFolder SaveTo(const QString& file) {
  return FileDialogFolder([file](QFileDialog& dialog) {
    dialog.selectFile(file);
    return static_cast<int>(QDialog::Accepted);
  });
}

// The mnemonic of a text ("Sfo&glia ..." gives G); none for a text without one.
std::optional<QChar> Mnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'&') {
      if (text[i + 1] != u'&') {
        return text[i + 1].toUpper();
      }
      ++i;
    }
  }
  return std::nullopt;
}

// Each access key of `window` once, and every control that takes the focus
// reached by one: its own, its label's, or (`ledOn`) its choice's.
void CheckAccessKeys(QWidget& window, const std::map<QWidget*, QWidget*>& ledOn = {}) {
  std::map<QChar, QString> keys;
  std::set<QWidget*> reached;
  for (QWidget* control : window.findChildren<QWidget*>()) {
    QString text;
    QWidget* target = control;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      text = label->text();
      target = label->buddy();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control);
               button != nullptr && !button->text().isEmpty()) {
      text = button->text();
    } else {  // a field, or a picture's button (a field's clear button)
      continue;
    }
    const std::optional<QChar> key = Mnemonic(text);
    if (!key) {
      QVERIFY2(qobject_cast<QLabel*>(control) != nullptr,
               qPrintable(QStringLiteral("no access key: \"%1\"").arg(text)));
      continue;
    }
    const auto [before, fresh] = keys.emplace(*key, text);
    QVERIFY2(fresh,
             qPrintable(
                 QStringLiteral("Alt+%1: \"%2\" and \"%3\"").arg(*key).arg(before->second, text)));
    reached.insert(target);
    if (const auto led = ledOn.find(target); led != ledOn.end()) {
      reached.insert(led->second);
    }
  }
  for (QWidget* control : window.findChildren<QWidget*>()) {
    if ((control->focusPolicy() & Qt::TabFocus) != 0 && control->focusProxy() == nullptr &&
        qobject_cast<QAbstractScrollArea*>(control->parentWidget()) == nullptr) {
      QVERIFY2(reached.contains(control),
               qPrintable(QStringLiteral("no access key reaches %1")
                              .arg(QString::fromLatin1(control->metaObject()->className()))));
    }
  }
}

#define WAIT_IDLE(window) QTRY_VERIFY_WITH_TIMEOUT((window).Idle(), 20000)

}  // namespace

class RegistroImpiantiTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UsePrivateSettings(); }

  void typingShowsTheRowsOfTheLatestTextOnly() {
    RegistryFile file;
    CRegistroImpianti window(file.Host());
    window.show();
    WAIT_IDLE(window);
    const auto reference = file.Open();
    // Opened, it lists the newest units.
    QCOMPARE(Pods(window.Rows()), Pods(*reference, L""));
    QCOMPARE(Pods(window.Rows()).front(), QStringLiteral("IT001E00000003"));

    // What the table shows, each time it changes.
    QList<QStringList> shown;
    connect(window.Table()->model(), &QAbstractItemModel::modelReset, &window,
            [&] { shown << Pods(window.Rows()); });
    // Typed as an operator types: a search once the keys pause, of the whole text.
    QTest::keyClicks(window.SearchEdit(), QStringLiteral("pc-lab"));
    WAIT_IDLE(window);
    QCOMPARE(shown, QList<QStringList>({Pods(*reference, L"pc-lab")}));
    QCOMPARE(Pods(window.Rows()),
             QStringList({QStringLiteral("IT001E00000001"), QStringLiteral("IT001E00000001")}));

    // Three searches asked at once: the earlier two are overtaken, never shown.
    shown.clear();
    for (const char* text : {"0002", "nessuna risposta", "16/12/2026"}) {
      window.SearchEdit()->setText(QString::fromUtf8(text));
      window.OnSearch();
    }
    WAIT_IDLE(window);
    QCOMPARE(shown, QList<QStringList>({Pods(*reference, L"16/12/2026")}));
    QCOMPARE(Pods(window.Rows()), QStringList({QStringLiteral("IT001E00000003")}));
    QCOMPARE(window.StatusLabel()->text(), QStringLiteral("1 unità trovata."));

    // A POD, a SIM's last digits, a verdict's words.
    for (const std::wstring text : {L"it001e00000002", L"0002", L"nessuna risposta", L"zzz"}) {
      window.SearchEdit()->setText(ToQString(text));
      WAIT_IDLE(window);
      QCOMPARE(Pods(window.Rows()), Pods(*reference, text));
    }
    QCOMPARE(window.StatusLabel()->text(), QStringLiteral("Nessuna unità trovata."));
  }

  void theHistoryIsNewestFirstWithWhatEachSendChanged() {
    RegistryFile file;
    CRegistroImpianti window(file.Host());
    window.SearchEdit()->setText(QStringLiteral("IT001E00000001"));
    window.OnSearch();
    WAIT_IDLE(window);
    Select(window, RowOf(window, kPodOne, AssignmentState::Current));
    WAIT_IDLE(window);
    QCOMPARE(ToQString(window.HistorySubject()), QStringLiteral("IT001E00000001"));

    // The release is an operation of its own as well as the assignment's end.
    const QStringList expected = {
        "14/12/2026 23:15:03 | PC-LAB, COM3 | Programmazione in serie: OK",
        "14/12/2026 23:15:03 | PC-LAB, COM3 | Configurazione inviata",
        "    numeri: 3331234567 → 3479876543",
        "14/12/2026 23:15:03 | PC-LAB, COM3 | Presa in carico",
        "    Operatore: mrossi",
        "14/12/2026 22:15:03 | PC-UFFICIO | Rilascio dal registro",
        "    riprogrammazione (mverdi)",
        "14/12/2026 22:15:03 | PC-LAB, COM3 | Rilascio: riprogrammazione",
        "    Rilasciato da mverdi",
        "14/12/2026 21:15:03 | PC-LAB, COM3 | Programmazione in serie: OK",
        "    Segnale: CSQ 14 / 14,0 / 14 (min / media / max), dBm -85 / -85,0 / -85, gestore I "
        "TIM, 1 letture",
        "14/12/2026 21:15:03 | PC-LAB, COM3 | Configurazione inviata",
        "14/12/2026 21:15:03 | PC-LAB, COM3 | Presa in carico",
        "    Operatore: mrossi",
        // The copy is kept when the unit first answers, before the send.
        "14/12/2026 21:13:28 | PC-LAB, COM3 | Copia di sicurezza",
        "    IT001E00000001_20261214-221503.txt",
    };
    QCOMPARE(TreeLines(*window.HistoryTree()), expected);
    // Every event no older than the one above it.
    for (std::size_t i = 1; i < window.History().size(); ++i) {
      QVERIFY(window.History()[i - 1].time >= window.History()[i].time);
    }
    // The history is the registry's, whole.
    QCOMPARE(window.History().size(), file.Open()->History(kPodOne).size());
  }

  void aConfigurationSentOpensAsANewDocument() {
    RegistryFile file;
    ConfigDocument document;
    RegistryWindowHost host = file.Host();
    host.openAsNewConfiguration = [&document](std::string_view bytes, std::wstring_view origin) {
      return document.OpenTextAsNew(bytes, origin);
    };
    CRegistroImpianti window(std::move(host));
    window.SearchEdit()->setText(QStringLiteral("IT001E00000001"));
    window.OnSearch();
    WAIT_IDLE(window);
    Select(window, RowOf(window, kPodOne, AssignmentState::Current));
    WAIT_IDLE(window);
    QTreeWidget& tree = *window.HistoryTree();
    // Not for what holds no configuration.
    tree.setCurrentItem(EventItem(tree, QStringLiteral("Presa in carico")));
    QVERIFY(!window.OpenAsNewButton()->isEnabled());
    tree.setCurrentItem(EventItem(tree, QStringLiteral("Configurazione inviata")));
    QVERIFY(window.OpenAsNewButton()->isEnabled());
    QTest::mouseClick(window.OpenAsNewButton(), Qt::LeftButton);
    QCOMPARE(document.Data.Callers, std::wstring(L"3479876543"));
    QCOMPARE(document.Data.PodCode, std::wstring(kPodOne));
    QVERIFY(!document.HasFileName());
    QCOMPARE(ToQString(document.Name()),
             QStringLiteral("Nuovo (da IT001E00000001 del 14/12/2026 23:15:03)"));
  }

  void theToolOpensAConfigurationSentAsItsNewDocument() {
    RegistryFile file;
    QVERIFY(WriteRegistrySetting(
        ToWString(QDir::toNativeSeparators(ToQString(PathToWide(file.File()))))));
    StartedApp started;
    started.Start();
    CMainFrame* frame = started.app->MainWindow();
    QVERIFY(frame->Action(kCmdRegistryWindow)->isEnabled());
    frame->Action(kCmdRegistryWindow)->trigger();
    CRegistroImpianti* window = started.app->RegistryWindow();
    QVERIFY(window != nullptr && window->isVisible());
    WAIT_IDLE(*window);
    Select(*window, RowOf(*window, kPodThree, AssignmentState::Current));
    WAIT_IDLE(*window);
    QTreeWidget& tree = *window->HistoryTree();
    tree.setCurrentItem(EventItem(tree, QStringLiteral("Configurazione inviata")));
    QTest::mouseClick(window->OpenAsNewButton(), Qt::LeftButton);
    QCOMPARE(started.app->Document().Data.Callers, std::wstring(L"3332222222"));
    // The tool shows the computer's own local time.
    const QString sent =
        Utf8ToQString(LocalTimeText(kFirstDay + hours(50), kItalianLocalTime, SystemLocalTime));
    QCOMPARE(frame->windowTitle(),
             QStringLiteral("Nuovo (da IT001E00000003 del %1) - Tavio").arg(sent));
    // Save asks for a name: the document holds no file.
    QVERIFY(!started.app->Document().HasFileName());
    QVERIFY(WriteRegistrySetting(L""));
  }

  void theCsvHoldsTheListShown() {
    RegistryFile file;
    const QString target = file.Folder() + QStringLiteral("/elenco.csv");
    FileDialogFolder dialogs = SaveTo(target);
    RegistryWindowHost host = file.Host();
    host.fileDialogs = &dialogs;
    CRegistroImpianti window(std::move(host));
    window.SearchEdit()->setText(QStringLiteral("0002"));
    window.OnSearch();
    WAIT_IDLE(window);
    QTest::mouseClick(window.ExportCsvButton(), Qt::LeftButton);
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QCOMPARE(bytes.toStdString(), RegistryExportCsv(file.Open()->Find(L"0002"), Utc));
    const QList<QByteArray> lines = bytes.split('\n');
    QVERIFY(
        lines[0].startsWith("\xEF\xBB\xBF"
                            "codice POD;numero SIM;"));
    QVERIFY(lines[1].startsWith("IT001E00000003;'+393470000002;"));
    QVERIFY(lines[2].startsWith("IT001E00000002;'+393470000002;"));
    QCOMPARE(lines.size(), 4);  // the header, two rows, nothing after the last CR LF
    QVERIFY(window.StatusLabel()->text().startsWith(QStringLiteral("2 unità esportate in <")));
  }

  void theHistoryPdfHoldsThePodOnAsManyPagesAsItNeeds() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
      QSKIP("pdftotext and pdfinfo are needed");
    }
    RegistryFile file;
    {
      // A unit serviced many times: its history takes more than a page.
      const auto registry = file.Open();
      for (int i = 0; i < 80; ++i) {
        JournalEntry entry;
        entry.time = kFirstDay + hours(100) + minutes(i);
        entry.port = L"COM7";
        entry.podCode = kPodOne;
        entry.simNumber = L"+393470000001";
        entry.operation = L"Lettura informazioni Tavio";
        entry.outcome = L"Eseguito " + std::to_wstring(i);
        registry->RecordOperation(entry, L"PC-ASSISTENZA");
      }
    }
    const QString target = file.Folder() + QStringLiteral("/storia.pdf");
    FileDialogFolder dialogs = SaveTo(target);
    RegistryWindowHost host = file.Host();
    host.fileDialogs = &dialogs;
    CRegistroImpianti window(std::move(host));
    window.SearchEdit()->setText(QStringLiteral("IT001E00000001"));
    window.OnSearch();
    WAIT_IDLE(window);
    QVERIFY(!window.ExportPdfButton()->isEnabled());  // no history yet
    Select(window, 0);
    WAIT_IDLE(window);
    QTest::mouseClick(window.ExportPdfButton(), Qt::LeftButton);
    QVERIFY(QFile::exists(target));
    const QString text = PdfText(target);
    QVERIFY2(text.contains(QStringLiteral("Storia di IT001E00000001")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("numeri: 3331234567 → 3479876543")));
    QVERIFY(text.contains(QStringLiteral("Eseguito 79")));
    QVERIFY(text.contains(QStringLiteral("Rilascio: riprogrammazione")));
    // Newest first: the last operation before the first.
    QVERIFY(text.indexOf(QStringLiteral("Eseguito 79")) <
            text.indexOf(QStringLiteral("Eseguito 0")));
    QVERIFY(PdfPages(target) >= 2);
  }

  void aReleaseAsksWhyAndTheHistoryShowsIt() {
    RegistryFile file;
    CRegistroImpianti window(file.Host());
    window.SearchEdit()->setText(QStringLiteral("IT001E00000003"));
    window.OnSearch();
    WAIT_IDLE(window);
    Select(window, 0);
    WAIT_IDLE(window);
    QVERIFY(window.ReleaseButton()->isEnabled());
    bool releaseWasOffWhileBlank = false;
    WhenModal<CRilascioUnita>([&](CRilascioUnita& dialog) {
      releaseWasOffWhileBlank = !dialog.ReleaseButton()->isEnabled();
      QTest::keyClicks(dialog.ReasonEdit(), QStringLiteral("   "));
      releaseWasOffWhileBlank = releaseWasOffWhileBlank && !dialog.ReleaseButton()->isEnabled();
      QTest::keyClicks(dialog.ReasonEdit(), QStringLiteral("contatore sostituito"));
      QTest::mouseClick(dialog.ReleaseButton(), Qt::LeftButton);
    });
    QTest::mouseClick(window.ReleaseButton(), Qt::LeftButton);
    QVERIFY(releaseWasOffWhileBlank);
    WAIT_IDLE(window);
    QCOMPARE(window.StatusLabel()->text(),
             QStringLiteral("L'unità con SIM +393470000002 non serve più il POD IT001E00000003."));
    QCOMPARE(window.Rows().front().state, AssignmentState::Released);
    QCOMPARE(window.Rows().front().releaseReason, std::wstring(L"contatore sostituito"));
    QCOMPARE(window.Rows().front().releasedBy, std::wstring(L"lbianchi"));
    QVERIFY(!window.ReleaseButton()->isEnabled());
    // The history, read again, begins with it: the operation and the assignment's end.
    const QStringList lines = TreeLines(*window.HistoryTree());
    QCOMPARE(lines.mid(0, 4),
             QStringList({
                 "17/12/2026 00:15:03 | PC-UFFICIO | Rilascio dal registro",
                 "    contatore sostituito (lbianchi)",
                 "17/12/2026 00:15:03 | PC-MAGAZZINO, COM3 | Rilascio: contatore sostituito",
                 "    Rilasciato da lbianchi",
             }));
  }

  void aReleaseCancelledChangesNothing() {
    RegistryFile file;
    CRegistroImpianti window(file.Host());
    window.SearchEdit()->setText(QStringLiteral("IT001E00000003"));
    window.OnSearch();
    WAIT_IDLE(window);
    Select(window, 0);
    WAIT_IDLE(window);
    WhenModal<CRilascioUnita>([](CRilascioUnita& dialog) {
      QTest::keyClicks(dialog.ReasonEdit(), QStringLiteral("per errore"));
      dialog.reject();
    });
    QTest::mouseClick(window.ReleaseButton(), Qt::LeftButton);
    WAIT_IDLE(window);
    QCOMPARE(file.Open()->Find(kPodThree).front().state, AssignmentState::Current);
  }

  void aFileThatIsNoRegistryIsSaidSoAndTheWindowGoesOn() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("registro.sqlite"));
    {
      QFile notARegistry(path);
      QVERIFY(notARegistry.open(QIODevice::WriteOnly));
      notARegistry.write(QByteArray(4096, 'x'));
    }
    RegistryWindowHost host;
    host.location.file = ToPath(path);
    CRegistroImpianti window(std::move(host));
    WAIT_IDLE(window);
    QVERIFY(window.Rows().empty());
    // The registry's own reason, in Italian.
    QVERIFY2(window.StatusLabel()->text().contains(QStringLiteral("il file non è un registro")),
             qPrintable(window.StatusLabel()->text()));
    QVERIFY(!window.ReleaseButton()->isEnabled());
    QVERIFY(!window.ExportCsvButton()->isEnabled());
    // Each search tries again, and says why again.
    window.StatusLabel()->clear();
    window.SearchEdit()->setText(QStringLiteral("IT001"));
    WAIT_IDLE(window);
    QVERIFY(window.StatusLabel()->text().contains(QStringLiteral("il file non è un registro")));
  }

  void withTheRegistryOffTheCommandIsDisabled() {
    QVERIFY(WriteRegistrySetting(L"no"));
    {
      StartedApp started;
      started.Start();
      QAction* command = started.app->MainWindow()->Action(kCmdRegistryWindow);
      QVERIFY(!command->isEnabled());
      QVERIFY(command->statusTip().contains(QStringLiteral("disattivato")));
      started.app->OnRegistryWindow();
      QVERIFY(started.app->RegistryWindow() == nullptr);
    }
    // The window itself, given none, says so and searches nothing.
    RegistryWindowHost host;
    host.location.kind = RegistryKind::Off;
    CRegistroImpianti window(std::move(host));
    QVERIFY(window.Idle());
    QVERIFY(!window.SearchEdit()->isEnabled());
    QVERIFY(!window.ReleaseButton()->isEnabled());
    QVERIFY(window.StatusLabel()->text().startsWith(
        QStringLiteral("Il registro impianti è disattivato")));
    QVERIFY(WriteRegistrySetting(L""));
  }

  void theParametersDialogStoresWhereTheRegistryIs_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");  // empty with `refused`: what stays
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("commandOn");
    QTest::newRow("off") << "off"
                         << ""
                         << "no" << false << false;
    QTest::newRow("a file") << "file"
                            << "/srv/tavio/registro.sqlite"
                            << "/srv/tavio/registro.sqlite" << false << true;
    QTest::newRow("a server") << "server"
                              << "host=registro.lan dbname=tavio user=mrossi"
                              << "host=registro.lan dbname=tavio user=mrossi" << false << true;
    QTest::newRow("a server by URI") << "server"
                                     << "postgresql://mrossi@registro.lan/tavio"
                                     << "postgresql://mrossi@registro.lan/tavio" << false << true;
    QTest::newRow("the default file") << "default"
                                      << ""
                                      << "" << false << true;
    QTest::newRow("no file named") << "file"
                                   << "  "
                                   << "" << true << true;
    QTest::newRow("a password written") << "server"
                                        << "host=registro.lan password=segreta"
                                        << "" << true << true;
    QTest::newRow("a password in a URI") << "server"
                                         << "postgresql://mrossi:segreta@registro.lan/tavio"
                                         << "" << true << true;
    QTest::newRow("no connection string") << "server"
                                          << "registro.sqlite"
                                          << "" << true << true;
  }

  void theParametersDialogStoresWhereTheRegistryIs() {
    QFETCH(QString, choice);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(bool, refused);
    QFETCH(bool, commandOn);
    QVERIFY(WriteRegistrySetting(L""));
    StartedApp started;
    started.Start();
    bool okWasOn = false;
    WhenModal<CParametriRegistro>([&](CParametriRegistro& dialog) {
      QRadioButton* button = choice == "off"      ? dialog.OffChoice()
                             : choice == "file"   ? dialog.FileChoice()
                             : choice == "server" ? dialog.ServerChoice()
                                                  : dialog.DefaultChoice();
      // Away from the default first, so that the default is a choice made too.
      dialog.OffChoice()->click();
      button->click();
      if (choice == "file") {
        dialog.FileEdit()->setText(text);
      } else if (choice == "server") {
        dialog.ServerEdit()->setText(text);
      }
      okWasOn = dialog.OkButton()->isEnabled();
      if (okWasOn) {
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
      } else {
        QVERIFY(!dialog.ProblemLabel()->text().isEmpty());
        dialog.reject();
      }
    });
    started.app->MainWindow()->Action(kCmdRegistrySettings)->trigger();
    QCOMPARE(okWasOn, !refused);
    QCOMPARE(ToQString(ReadRegistrySetting()), stored);
    QCOMPARE(started.app->MainWindow()->Action(kCmdRegistryWindow)->isEnabled(), commandOn);

    // Opened again, the dialog shows what is stored.
    WhenModal<CParametriRegistro>([&](CParametriRegistro& dialog) {
      QCOMPARE(ToQString(dialog.Location()), stored);
      dialog.reject();
    });
    started.app->MainWindow()->Action(kCmdRegistrySettings)->trigger();
    QVERIFY(WriteRegistrySetting(L""));
  }

  // Asked on the registry's thread, answered in a dialog of the window's
  // thread; a password given is not asked again this run, one refused is.
  void aServersPasswordIsAskedOnceARunAndNeverStored() {
    const RegistryPasswordPrompt prompt = DesktopRegistryPasswordPrompt();
    const auto askFromAThread = [&prompt](std::wstring server) {
      std::optional<std::string> answer;
      std::atomic<bool> done = false;
      std::thread registryThread([&] {
        answer = prompt(server);
        done = true;
      });
      // The dialog needs the window's thread served while the other waits.
      const bool answered = QTest::qWaitFor([&done] { return done.load(); }, 20000);
      registryThread.join();
      return answered ? answer : std::optional<std::string>("(no answer)");
    };
    QStringList questions;
    const auto answerWith = [&questions](std::optional<QString> password) {
      WhenModal<QInputDialog>([&questions, password](QInputDialog& dialog) {
        questions << dialog.labelText();
        QCOMPARE(dialog.textEchoMode(), QLineEdit::Password);
        if (password) {
          dialog.setTextValue(*password);
          dialog.accept();
        } else {
          dialog.reject();
        }
      });
    };
    answerWith(QStringLiteral("segreta"));
    QVERIFY(askFromAThread(L"registro.lan") == std::optional<std::string>("segreta"));
    QVERIFY(askFromAThread(L"registro.lan") == std::optional<std::string>("segreta"));
    answerWith(std::nullopt);
    QVERIFY(askFromAThread(L"altro.lan") == std::nullopt);
    answerWith(QStringLiteral("altra"));
    QVERIFY(askFromAThread(L"altro.lan") == std::optional<std::string>("altra"));
    QCOMPARE(questions, QStringList({QStringLiteral("Password per il registro su registro.lan:"),
                                     QStringLiteral("Password per il registro su altro.lan:"),
                                     QStringLiteral("Password per il registro su altro.lan:")}));
    // Nothing of it in the settings.
    QVERIFY(!ToQString(ReadRegistrySetting()).contains(QStringLiteral("segreta")));
  }

  void aSearchOverAHundredThousandUnitsLeavesTheWindowServed() {
    QTemporaryDir folder;
    const std::filesystem::path registryFile = ToPath(folder.filePath("registro.sqlite"));
    auto clock = std::make_shared<system_clock::time_point>(kFirstDay);
    {
      const auto registry = OpenSqliteRegistry(registryFile, FixedOptions(clock));
      RegistryConnection& connection = registry->Connection();
      RegistryTransaction transaction(connection, TransactionMode::Write);
      // A unit, a POD and an assignment each, one a minute from the first day
      // on; one in ten failed, the rest in service.
      const std::int64_t first = duration_cast<milliseconds>(kFirstDay.time_since_epoch()).count();
      connection.Execute(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
          "INSERT INTO units (id, sim_number, imei, imsi, firmware_version, first_seen_ms, "
          "last_seen_ms) SELECT i, printf('+39347%07d', i), NULL, NULL, 'TAVIO 01.11', ?, ? "
          "FROM n",
          {first, first});
      connection.Execute(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
          "INSERT INTO supply_points (id, pod_key, pod_code, first_seen_ms) "
          "SELECT i, printf('IT001E%08d', i), printf('IT001E%08d', i), ? FROM n",
          {first});
      connection.Execute(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
          "INSERT INTO assignments (id, unit_id, supply_point_id, state, claimed_ms, "
          "claimed_local, machine, port, operator_name, since_ms, verdict, until_ms, "
          "release_reason, released_by, open_unit_id, open_supply_point_id) "
          "SELECT i, i, i, CASE WHEN i % 10 = 0 THEN 'released' ELSE 'current' END, "
          "? + i * 60000, strftime('%Y-%m-%d %H:%M:%S', (? + i * 60000) / 1000, 'unixepoch'), "
          "printf('PC-%02d', i % 40), 'COM' || (1 + i % 8), 'mrossi', "
          "CASE WHEN i % 10 = 0 THEN NULL ELSE ? + i * 60000 END, "
          "CASE WHEN i % 10 = 0 THEN 'Invio configurazione: nessuna risposta' ELSE 'OK' END, "
          "CASE WHEN i % 10 = 0 THEN ? + i * 60000 END, "
          "CASE WHEN i % 10 = 0 THEN 'Invio configurazione: nessuna risposta' END, "
          "CASE WHEN i % 10 = 0 THEN 'mrossi' END, "
          "CASE WHEN i % 10 = 0 THEN NULL ELSE i END, CASE WHEN i % 10 = 0 THEN NULL ELSE i END "
          "FROM n",
          {first, first, first, first});
      connection.Execute(
          "UPDATE id_counters SET last_id = 100000 WHERE table_name IN "
          "('units', 'supply_points', 'assignments')");
      transaction.Commit();
    }

    RegistryWindowHost host;
    host.location.file = registryFile;
    host.options = FixedOptions(clock);
    CRegistroImpianti window(std::move(host));
    window.show();
    WAIT_IDLE(window);
    QCOMPARE(window.Rows().size(), kFindLimit);
    QCOMPARE(window.Rows().front().podCode, std::wstring(L"IT001E00100000"));
    QCOMPARE(
        window.StatusLabel()->text(),
        QStringLiteral("Le 200 unità più recenti trovate: precisare la ricerca per le altre."));

    // The window's own timer keeps firing while each search runs.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    connect(&heartbeat, &QTimer::timeout, &window,
            [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    struct Search {
      const char* text;
      const wchar_t* newest;
    };
    for (const Search search :
         {Search{"IT001E0009999", L"IT001E00099999"}, Search{"nessuna risposta", L"IT001E00100000"},
          Search{"+393470054321", L"IT001E00054321"}, Search{"pc-07", L"IT001E00099967"},
          Search{"", L"IT001E00100000"}}) {
      QElapsedTimer answered;
      answered.start();
      sinceTick.start();
      heartbeat.start();
      window.SearchEdit()->setText(QString::fromUtf8(search.text));
      window.OnSearch();
      WAIT_IDLE(window);
      heartbeat.stop();
      QVERIFY2(answered.elapsed() < 10000, search.text);
      QVERIFY(!window.Rows().empty());
      QCOMPARE(window.Rows().front().podCode, std::wstring(search.newest));
    }
    // On a busy two-core machine the window may wait for the processor, never for the registry.
    QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
  }

  void aSearchThatWaitsForTheRegistryLeavesTheWindowServed() {
    RegistryFile file;
    CRegistroImpianti window(file.Host());
    window.show();
    WAIT_IDLE(window);
    // Another tool holds the whole file (as in the middle of its commit):
    // the search waits for it, the window does not.
    const auto otherTool = OpenSqliteConnection(file.File());
    otherTool->Execute("BEGIN EXCLUSIVE");
    QElapsedTimer held;
    held.start();
    QTimer::singleShot(1500, &window, [&] { otherTool->Execute("COMMIT"); });
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    connect(&heartbeat, &QTimer::timeout, &window,
            [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    heartbeat.start();
    window.SearchEdit()->setText(QStringLiteral("IT001E00000002"));
    window.OnSearch();
    WAIT_IDLE(window);
    heartbeat.stop();
    QVERIFY2(held.elapsed() >= 1400, "the search did not wait for the lock");
    QCOMPARE(Pods(window.Rows()), QStringList({QStringLiteral("IT001E00000002")}));
    QVERIFY2(longestGap < 700, qPrintable(QString::number(longestGap)));
  }

  void everyControlHasAnAccessKeyOfItsOwn() {
    RegistryFile file;
    CRegistroImpianti window(file.Host());
    WAIT_IDLE(window);
    CheckAccessKeys(window);
    QCOMPARE(window.windowTitle(), QStringLiteral("Registro impianti"));
    CRilascioUnita release(QStringLiteral("+393470000001"), QStringLiteral("IT001E00000001"));
    CheckAccessKeys(release);
    QCOMPARE(release.windowTitle(), QStringLiteral("Libera unità"));
    CParametriRegistro parameters(L"");
    CheckAccessKeys(parameters, {{parameters.FileChoice(), parameters.FileEdit()},
                                 {parameters.ServerChoice(), parameters.ServerEdit()}});
    // A choice's access key goes on into its field.
    parameters.show();
    QVERIFY(QTest::qWaitForWindowActive(&parameters));
    QTest::keyClick(&parameters, Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(QApplication::focusWidget() == parameters.ServerEdit());
    QVERIFY(parameters.ServerChoice()->isChecked());
  }

  // The README's picture: a few units and one's history. Written to
  // $TAVIO_REGISTRY_SCREENSHOT when it is set (scripts/screenshots).
  void aPictureOfTheWindow() {
    RegistryFile file;
    CRegistroImpianti window(file.Host());
    window.resize(1100, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WAIT_IDLE(window);
    Select(window, RowOf(window, kPodOne, AssignmentState::Current));
    WAIT_IDLE(window);
    window.HistoryTree()->setCurrentItem(
        EventItem(*window.HistoryTree(), QStringLiteral("Configurazione inviata")));
    const QPixmap picture = window.grab();
    QVERIFY(!picture.isNull());
    const QByteArray target = qgetenv("TAVIO_REGISTRY_SCREENSHOT");
    if (!target.isEmpty()) {
      QVERIFY(picture.save(QString::fromLocal8Bit(target), "PNG"));
    }
  }
};

QTEST_MAIN(RegistroImpiantiTest)
#include "RegistroImpiantiTest.moc"
