// The station window on its own, without a device: its controls, their
// access keys and Enter, where it opens and how small it goes, what its
// lines say of the files, and the labels it prints after an earlier run.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "app/ProgrammazioneSerie.h"
#include "app/QtText.h"
#include "base/CsvText.h"
#include "base/PathText.h"
#include "config/ConfigDocument.h"
#include "station/StationChoices.h"
#include "station/StationReport.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;
using namespace Qt::StringLiterals;

namespace {

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A units file of `rows` rows, IT001E00000001 on, as a spreadsheet saves it.
std::string UnitsCsv(int rows) {
  std::string csv = "codice POD;numeri\r\n";
  for (int row = 1; row <= rows; ++row) {
    csv += "IT001E0000000" + std::to_string(row) + ";335123456" + std::to_string(row % 10) + "\r\n";
  }
  return csv;
}

// An earlier run's report: the line of each unit, OK or not.
struct ReportedUnit {
  std::wstring pod;
  std::wstring sim;
  bool ok;
};
std::string ReportCsv(const std::vector<ReportedUnit>& units) {
  std::string report = std::string(kUtf8ByteOrderMark) + StationReportHeader() + "\r\n";
  for (const ReportedUnit& unit : units) {
    UnitRecord record;
    record.port = L"COM3";
    record.podCode = unit.pod;
    record.simNumber = unit.sim;
    record.ok = unit.ok;
    record.verdict = unit.ok ? L"OK" : L"Rilettura: il Tavio conserva valori diversi (numeri)";
    record.ended = std::chrono::system_clock::now();
    record.started = record.ended;
    report += FormatStationReportLine(record) + "\r\n";
  }
  return report;
}

// The mnemonic of a text ("Sfo&glia ..." gives G); none for a text without one.
// A combo box's own popup list, which the box's key reaches with the box.
bool InsideComboBox(const QWidget* control) {
  for (const QWidget* up = control->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (qobject_cast<const QComboBox*>(up) != nullptr) {
      return true;
    }
  }
  return false;
}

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

// What a text with an access key leads to: its buddy, or the button itself.
QWidget* Target(QWidget* textControl) {
  if (auto* label = qobject_cast<QLabel*>(textControl)) {
    return label->buddy();
  }
  return textControl;
}

QString TextOf(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    return label->text();
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
    return button->text();
  }
  return {};
}

// One text of the window, and the control its access key must lead to.
struct KeyedText {
  QString text;
  std::function<QWidget*(const CProgrammazioneSerie&)> control;  // null: the text's own button
};

}  // namespace

Q_DECLARE_METATYPE(KeyedText)

class StationWindowControlsTest : public QObject {
  Q_OBJECT

 private:
  // A window over the test's files: the base configuration, a units file of
  // `rows` rows and the report given.
  std::unique_ptr<CProgrammazioneSerie> Window(int rows, const std::string& report = {}) {
    ConfigDocument base;
    base.New();
    [&] { QVERIFY(!base.SaveAs(Folder() / "base.txt").has_value()); }();
    WriteFile(Folder() / "unità.csv", UnitsCsv(rows));
    if (!report.empty()) {
      WriteFile(Report(), report);
    }
    StationWindowHost host;
    host.portScan = system_->Environment().portScan;
    host.documentsFolder = Documents();
    host.runPrintDialog = [this](QPrintDialog& dialog) {
      return printDialog_ ? printDialog_(dialog) : static_cast<int>(QDialog::Rejected);
    };
    auto window = std::make_unique<CProgrammazioneSerie>(host);
    window->UnitsFileEdit()->setText(ToQString(PathToWide(Folder() / "unità.csv")));
    window->BaseFileEdit()->setText(ToQString(PathToWide(Folder() / "base.txt")));
    window->ReportFileEdit()->setText(ToQString(PathToWide(Report())));
    window->LoadFiles();
    return window;
  }
  std::filesystem::path Folder() const { return ToPath(files_->path()); }
  std::filesystem::path Report() const { return Folder() / "registro.csv"; }
  std::filesystem::path Documents() const { return ToPath(system_->documents.path()); }

  std::unique_ptr<QTemporaryDir> files_;
  std::unique_ptr<FakeSystem> system_;
  std::function<int(QPrintDialog&)> printDialog_;

 private slots:
  void initTestCase() { UsePrivateSettings(); }
  void init() {
    files_ = std::make_unique<QTemporaryDir>();
    system_ = std::make_unique<FakeSystem>();
    printDialog_ = {};
  }
  void cleanup() {
    system_.reset();
    files_.reset();
  }

  // Every label and button of the window, with the access key it must have
  // and what the key must lead to; then no key twice and no control
  // without one (the panels' and the lines' texts take no focus).
  void everyControlHasAnAccessKeyOfItsOwn_data() {
    QTest::addColumn<KeyedText>("keyed");
    using W = const CProgrammazioneSerie&;
    const std::vector<std::pair<const char*, KeyedText>> rows = {
        {"units file", {u"File delle &unità (CSV):"_s, [](W w) { return w.UnitsFileEdit(); }}},
        {"units file's browse", {u"Sfo&glia ..."_s, {}}},
        {"base file", {u"Configurazione di &base:"_s, [](W w) { return w.BaseFileEdit(); }}},
        {"base file's browse", {u"Sfogl&ia ..."_s, {}}},
        {"report", {u"Registro della programma&zione:"_s, [](W w) { return w.ReportFileEdit(); }}},
        {"report's browse", {u"Sf&oglia ..."_s, {}}},
        {"faults", {u"&Errori dei file:"_s, [](W w) { return w.FaultList(); }}},
        {"ports", {u"Porte da usare (al massimo &8):"_s, [](W w) { return w.PortList(); }}},
        {"search", {u"&Cerca"_s, [](W w) { return w.SearchButton(); }}},
        {"signal time", {u"&Tempo segnale (s):"_s, [](W w) { return w.SignalTimeBox(); }}},
        {"least signal", {u"Livello minimo (CS&Q):"_s, [](W w) { return w.MinSignalBox(); }}},
        {"firmware folder", {u"Cartella firm&ware:"_s, [](W w) { return w.FirmwareFolderEdit(); }}},
        {"firmware folder's browse", {u"Sfog&lia ..."_s, {}}},
        {"firmware version",
         {u"&Versione firmware:"_s, [](W w) { return w.FirmwareVersionEdit(); }}},
        {"module identity",
         {u"Identifica il &modulo (IMEI)"_s, [](W w) { return w.IdentifyModuleBox(); }}},
        {"sms test", {u"P&rova SMS"_s, [](W w) { return w.SmsTestBox(); }}},
        {"sms modem", {u"Porta &del modem:"_s, [](W w) { return w.SmsModemList(); }}},
        {"sms wait", {u"Attesa &SMS (s):"_s, [](W w) { return w.SmsTimeoutBox(); }}},
        {"start", {u"&Avvia"_s, [](W w) { return w.StartButton(); }}},
        {"stop", {u"&Ferma"_s, [](W w) { return w.StopButton(); }}},
        {"labels", {u"Stampa etic&hette"_s, [](W w) { return w.LabelsButton(); }}},
        {"scanned POD", {u"&POD letto:"_s, [](W w) { return w.PodEdit(); }}},
        {"rows", {u"Righe &nel file delle unità:"_s, [](W w) { return w.RowTable(); }}},
    };
    for (const auto& [name, keyed] : rows) {
      QTest::newRow(name) << keyed;
    }
  }
  void everyControlHasAnAccessKeyOfItsOwn() {
    QFETCH(KeyedText, keyed);
    const auto window = Window(2);
    QWidget* found = nullptr;
    for (QWidget* control : window->findChildren<QWidget*>()) {
      if ((qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)) &&
          TextOf(control) == keyed.text) {
        QVERIFY2(found == nullptr, "the text is there twice");
        found = control;
      }
    }
    QVERIFY2(found != nullptr, "no label or button has the text");
    if (keyed.control) {
      QCOMPARE(Target(found), keyed.control(*window));
    } else {
      QVERIFY(qobject_cast<QPushButton*>(found) != nullptr);
    }
  }

  void noAccessKeyTwiceAndNoControlWithoutOne() {
    const auto window = Window(2);
    std::map<QChar, QString> keys;
    std::set<QWidget*> reached;
    for (QWidget* control : window->findChildren<QWidget*>()) {
      const QString text = TextOf(control);
      const std::optional<QChar> key = Mnemonic(text);
      if (!key) {
        continue;
      }
      const auto [before, fresh] = keys.emplace(*key, text);
      QVERIFY2(fresh, qPrintable(u"Alt+%1: \"%2\" and \"%3\""_s.arg(*key, before->second, text)));
      reached.insert(Target(control));
    }
    for (QWidget* control : window->findChildren<QWidget*>()) {
      const bool focusable = (control->focusPolicy() & Qt::TabFocus) != 0 &&
                             control->focusProxy() == nullptr &&
                             qobject_cast<QAbstractSpinBox*>(control->parentWidget()) == nullptr &&
                             !InsideComboBox(control);
      if (focusable) {
        QVERIFY2(
            reached.contains(control),
            qPrintable(u"no access key reaches %1 \"%2\""_s.arg(
                QString::fromLatin1(control->metaObject()->className()), control->objectName())));
      }
    }
    // The titles read as sentences.
    QCOMPARE(window->windowTitle(), u"Programmazione in serie"_s);
    QStringList groups;
    for (const QGroupBox* group : window->findChildren<QGroupBox*>()) {
      if (!group->title().isEmpty()) {
        groups << group->title();
      }
    }
    QCOMPARE(groups, QStringList{u"Misura e firmware"_s});
  }

  // Enter on the button that has the focus presses it, whichever it is; in
  // a field it presses none.
  void enterPressesTheFocusedButtonOnly() {
    const auto window = Window(2);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
      spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    }
    const auto pressed = [&] {
      QStringList texts;
      for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (!spies[static_cast<std::size_t>(i)]->isEmpty()) {
          texts << buttons[i]->text();
        }
        spies[static_cast<std::size_t>(i)]->clear();
      }
      return texts;
    };
    for (QWidget* field : std::initializer_list<QWidget*>{
             window->UnitsFileEdit(), window->FirmwareVersionEdit(), window->SignalTimeBox()}) {
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Return);
      QCOMPARE(pressed(), QStringList());
    }
    // "Cerca" stands for every button; the others open dialogs or start the station.
    window->SearchButton()->setFocus();
    QTRY_VERIFY(window->SearchButton()->isEnabled());
    QTest::keyClick(window->SearchButton(), Qt::Key_Return);
    QCOMPARE(pressed(), QStringList{u"&Cerca"_s});
    for (QPushButton* button : buttons) {
      QVERIFY2(button->autoDefault(), qPrintable(button->text()));
    }
  }

  // On a small screen it opens inside the area the screen leaves free; it
  // can be made as small as 1024 x 600, and every control can still be
  // reached, with no sideways scrolling.
  void opensInsideTheScreenAndEveryControlIsReachableAt1024x600() {
#ifdef _WIN32
    // Offscreen, Qt for Windows measures text with a fallback font far wider
    // than any Windows UI font; app.StationWindowFit runs this case on
    // Wine's own windows instead, with Windows' fonts.
    if (QGuiApplication::platformName() == u"offscreen"_s) {
      QSKIP("measured on the windows platform by app.StationWindowFit");
    }
#endif
    const auto window = Window(12);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect available = window->screen()->availableGeometry();
    QTRY_VERIFY2(
        available.contains(window->frameGeometry()),
        qPrintable(u"frame %1 x %2 at %3,%4 on %5 x %6"_s.arg(window->frameGeometry().width())
                       .arg(window->frameGeometry().height())
                       .arg(window->frameGeometry().x())
                       .arg(window->frameGeometry().y())
                       .arg(available.width())
                       .arg(available.height())));

    window->resize(1024, 600);
    QTRY_COMPARE(window->size(), QSize(1024, 600));
    QScrollArea* scroll = window->ScrollArea();
    QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    const QList<QWidget*> controls = {
        window->UnitsFileEdit(),       window->BaseFileEdit(), window->ReportFileEdit(),
        window->FaultList(),           window->PortList(),     window->SearchButton(),
        window->SignalTimeBox(),       window->MinSignalBox(), window->FirmwareFolderEdit(),
        window->FirmwareVersionEdit(), window->StartButton(),  window->StopButton(),
        window->LabelsButton(),        window->PodEdit(),      window->RowTable(),
        window->StatusLabel(),         window->TallyLabel(),   window->DetailsLabel()};
    for (QWidget* control : controls) {
      scroll->ensureWidgetVisible(control, 0, 0);
      QApplication::processEvents();
      const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
      QVERIFY2(scroll->viewport()->rect().contains(shown),
               qPrintable(control->objectName() + u" "_s + TextOf(control)));
      QVERIFY2(control->width() >= control->minimumSizeHint().width(),
               qPrintable(control->objectName()));
    }
  }

  // Each port's entry is shown whole: the list is as wide as its longest one.
  void portEntriesAreShownWhole() {
    system_->presentPorts = {3, 4};
    system_->adapters[3] = {"FT232R USB UART (FTDI), n. serie A10K3XYZ", "A10K3XYZ"};
    system_->adapters[4] = {"USB-SERIAL CH340 (QinHeng Electronics)", ""};
    const auto window = Window(2);
    window->show();
    QTRY_COMPARE(window->PortList()->count(), 2);
    QTRY_COMPARE(window->PortList()->horizontalScrollBar()->maximum(), 0);
    for (int i = 0; i < window->PortList()->count(); ++i) {
      const QListWidgetItem* item = window->PortList()->item(i);
      QVERIFY(window->PortList()->viewport()->rect().contains(
          window->PortList()->visualItemRect(item)));
    }
  }

  // What the line under the files says of them, each number with the word
  // that agrees with it.
  void theFilesLineSaysWhatTheRowsAre_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("okBefore");
    QTest::addColumn<QString>("status");
    QTest::newRow("one row") << 1 << 0 << u"1 riga nel file: 1 da programmare."_s;
    QTest::newRow("twelve rows, six done")
        << 12 << 6
        << u"12 righe nel file: 6 da programmare, 6 già programmate in questo rapporto."_s;
    QTest::newRow("two rows, one done")
        << 2 << 1 << u"2 righe nel file: 1 da programmare, 1 già programmata in questo rapporto."_s;
    QTest::newRow("every row done")
        << 2 << 2
        << u"2 righe nel file: nessuna da programmare, 2 già programmate in questo rapporto."_s;
  }
  void theFilesLineSaysWhatTheRowsAre() {
    QFETCH(int, rows);
    QFETCH(int, okBefore);
    QFETCH(QString, status);
    std::vector<ReportedUnit> reported;
    for (int row = 1; row <= okBefore; ++row) {
      reported.push_back(
          {L"IT001E0000000" + std::to_wstring(row), L"+3900" + std::to_wstring(row), true});
    }
    const auto window = Window(rows, okBefore > 0 ? ReportCsv(reported) : std::string());
    QCOMPARE(window->StatusLabel()->text(), status);
  }

  // After a restart the rows an earlier run did are done, and their labels
  // come from its report's lines: the OK units' POD and SIM, in the rows'
  // order; a unit that failed there gives none. The tally counts them; the
  // selected row is shown whole under the table.
  void labelsOfRowsDoneInAnEarlierRunComeFromTheReport() {
    const auto window = Window(3, ReportCsv({{L"IT001E00000003", L"+39003", true},
                                             {L"IT001E00000002", L"+39002", false},
                                             {L"IT001E00000001", L"+39001", true}}));
    QVERIFY(window->LabelsButton()->isEnabled());
    QStringList labels;
    for (const UnitRecord& unit : window->LabelUnits()) {
      labels << ToQString(unit.podCode) + u";"_s + ToQString(unit.simNumber);
    }
    QCOMPARE(labels, (QStringList{u"IT001E00000001;+39001"_s, u"IT001E00000003;+39003"_s}));
    QCOMPARE(window->TallyLabel()->text(), u"Righe: 2 fatte, 0 fallite, 1 da fare"_s);
    window->RowTable()->selectRow(1);
    QCOMPARE(window->DetailsLabel()->text(), u"Riga 3 · IT001E00000002 · In attesa"_s);
    window->RowTable()->selectRow(2);
    QCOMPARE(window->DetailsLabel()->text(), u"Riga 4 · IT001E00000003 · Già programmata · OK"_s);

    // A units file that is refused has no labels, whatever was shown before.
    WriteFile(Folder() / "unità.csv",
              "codice POD;numeri\r\nIT001E00000001;3351234561\r\nIT001E00000001;3351234562\r\n");
    window->LoadFiles();
    QVERIFY(window->FaultList()->count() > 0);
    QVERIFY(!window->LabelsButton()->isEnabled());
    QVERIFY(window->LabelUnits().empty());
    QCOMPARE(window->TallyLabel()->text(), QString());
  }

  // "Stampa etichette": Qt's print dialog offers to print into a PDF in
  // Documenti/Tavio; printed, the line says how many labels.
  void labelsPrintFromADialogStartingInTheToolsDocumentsFolder() {
    const auto window = Window(
        2, ReportCsv({{L"IT001E00000001", L"+39001", true}, {L"IT001E00000002", L"+39002", true}}));
    QString offered;
    const std::filesystem::path printed = Folder() / "etichette-stampate.pdf";
    printDialog_ = [&](QPrintDialog& dialog) {
      if (auto* file = dialog.findChild<QLineEdit*>(u"filename"_s)) {
        offered = file->text();
      }
      dialog.printer()->setOutputFileName(ToQString(PathToWide(printed)));
      return static_cast<int>(QDialog::Accepted);
    };
    window->LabelsButton()->click();
#ifndef _WIN32
    // Windows' own print dialog has no file field to start in a folder: its
    // PDF printer asks for the file itself.
    QCOMPARE(
        offered,
        ToQString(PathToWide((Documents() / "Tavio" / "Etichette Tavio.pdf").make_preferred())));
    QVERIFY(std::filesystem::is_directory(Documents() / "Tavio"));
#else
    (void)offered;
#endif
    QCOMPARE(window->StatusLabel()->text(), u"2 etichette stampate."_s);
    QVERIFY(std::filesystem::file_size(printed) > 0);
  }

  // The module is asked its IMEI unless the operator says not to, and the
  // choice is kept with the station's others.
  void theModuleIdentityIsAskedUnlessTurnedOffAndTheChoiceIsKept() {
    {
      const auto window = Window(2);
      QVERIFY(window->IdentifyModuleBox()->isChecked());
      window->IdentifyModuleBox()->setChecked(false);
      window->close();
    }
    QVERIFY(!ReadStationChoices().identifyModule);
    {
      const auto window = Window(2);
      QVERIFY(!window->IdentifyModuleBox()->isChecked());
      window->IdentifyModuleBox()->setChecked(true);
      window->close();
    }
    QVERIFY(ReadStationChoices().identifyModule);
    QVERIFY(Window(2)->IdentifyModuleBox()->isChecked());
  }

  // The hint of a scanned POD code is about the file it was given for.
  void theScannedPodHintGoesWithAnotherFile() {
    const auto window = Window(3);
    window->PodEdit()->setText(u"IT001E00000002"_s);
    window->OnPodScanned();
    QCOMPARE(window->PodAnswer()->text(), u"Riga 3 alla prossima unità."_s);
    WriteFile(Folder() / "unità.csv", UnitsCsv(2));
    window->LoadFiles();
    QCOMPARE(window->PodAnswer()->text(), QString());
  }
};

QTEST_MAIN(StationWindowControlsTest)
#include "StationWindowControlsTest.moc"
