#include "app/ProgrammazioneSerie.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

#include "app/DialogBuilder.h"
#include "app/FileDialogs.h"
#include "app/QtText.h"
#include "base/CodePage.h"
#include "base/PathText.h"
#include "report/Labels.h"
#include "report/UnitReport.h"
#include "res/StringTable.h"
#include "station/ReportLock.h"
#include "station/StationChoices.h"
#include "station/StationFiles.h"
#include "station/StationLinks.h"
#include "station/StationReport.h"
#include "station/StationStart.h"

namespace tavio {
namespace {

// Where a list item keeps its port's number.
constexpr int kPortRole = Qt::UserRole + 1;
// The identity of the port's adapter (NamesAnAdapter), UTF-8; empty when none.
constexpr int kAdapterRole = Qt::UserRole + 2;
// How often the window looks whether every slot has ended.
constexpr int kFinishPollMs = 100;
// Updates of the table are gathered: many steps of several ports cost one refresh.
constexpr int kRefreshDelayMs = 50;

const QString kCloseWhileRunning =
    QStringLiteral("Premere \"Ferma\" e attendere la fine della stazione prima di chiudere.");

QString PortName(int port) {
  return QStringLiteral("COM%1").arg(port);
}

QString Utf8Path(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string PathUtf8(const QString& text) {
  return text.trimmed().toStdString();
}

// A label whose mnemonic moves the focus to `buddy`.
QLabel* BuddyLabel(DialogBuilder& b, QDialog& dialog, const QString& text, QWidget* buddy, int x,
                   int y, int width) {
  auto* label = b.Place(new QLabel(text, &dialog), -1, x, y, width, 8);
  label->setBuddy(buddy);
  return label;
}

// Why the station does not start, as the status line says it.
QString RefusalText(StationRefusal refusal) {
  switch (refusal) {
    case StationRefusal::NothingLeft:
      return QStringLiteral("Ogni riga del file delle unità è già programmata.");
    case StationRefusal::FirmwareHalfGiven:
      return QStringLiteral(
          "Indicare sia la cartella sia la versione del firmware, o nessuna delle due.");
    case StationRefusal::NoDocumentsFolder:
      return ToQString(LoadResString(IDS_ERRORE_DOCUMENTI));
  }
  return {};
}

}  // namespace

// Takes what the slots tell, on their threads, to the window's thread. The
// calls queued for a window that has gone are dropped with it.
class CProgrammazioneSerie::Relay final : public StationObserver {
 public:
  explicit Relay(CProgrammazioneSerie& window) : window_(&window) {}

  void SlotChanged(const SlotProgress& progress) override {
    CProgrammazioneSerie* window = window_;
    QMetaObject::invokeMethod(
        window, [window, progress] { window->ShowProgress(progress); }, Qt::QueuedConnection);
  }
  void UnitEnded(const UnitRecord& record, bool reportWritten) override {
    CProgrammazioneSerie* window = window_;
    QMetaObject::invokeMethod(
        window, [window, record, reportWritten] { window->ShowUnitEnded(record, reportWritten); },
        Qt::QueuedConnection);
  }

 private:
  CProgrammazioneSerie* window_;
};

CProgrammazioneSerie::CProgrammazioneSerie(StationWindowHost host, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      host_(std::move(host)) {
  CreateControls();
  RestoreChoices();
  LoadFiles();
  finishPoll_ = new QTimer(this);
  finishPoll_->setInterval(kFinishPollMs);
  connect(finishPoll_, &QTimer::timeout, this, &CProgrammazioneSerie::CheckFinished);
  // The ports as the system names them; asking each one waits for "Cerca".
  searching_ = true;
  UpdateButtons();
  PortFinder finder(host_.portScan);
  search_ = std::jthread([this, finder] {
    const tavio::PortList list = finder.List();
    QMetaObject::invokeMethod(
        this,
        [this, list] {
          searching_ = false;
          ShowPorts(list, {});
        },
        Qt::QueuedConnection);
  });
}

CProgrammazioneSerie::~CProgrammazioneSerie() {
  // The controls go after the members their signals would reach (a line
  // edit losing the focus as the window goes would load the files again).
  for (QObject* control : findChildren<QObject*>()) {
    control->disconnect(this);
  }
  // The slots tell this window what they do until they have ended.
  if (station_) {
    station_->RequestStop();
    station_->Wait();
    station_.reset();
    if (host_.stationEnded) {
      host_.stationEnded();
    }
  }
  if (search_.joinable()) {
    search_.join();
  }
}

void CProgrammazioneSerie::CreateControls() {
  DialogBuilder b(*this, QStringLiteral("Programmazione in serie"), 592, 300);
  const auto edit = [&](int x, int y, int width) {
    return b.Place(new QLineEdit(this), -1, x, y, width, 12);
  };
  const auto browse = [&](int y, const QString& text) {
    QPushButton* button = b.Button(-1, text, 191, y - 1, 56, 14);
    button->setAutoDefault(false);
    choiceControls_.push_back(button);
    return button;
  };

  // Left: the files, the ports, the measurement, the commands.
  unitsEdit_ = edit(7, 17, 180);
  BuddyLabel(b, *this, QStringLiteral("File delle &unità (CSV):"), unitsEdit_, 7, 7, 180);
  QPushButton* unitsBrowse = browse(17, QStringLiteral("Sfo&glia ..."));
  baseEdit_ = edit(7, 43, 180);
  BuddyLabel(b, *this, QStringLiteral("Configurazione di &base:"), baseEdit_, 7, 33, 180);
  QPushButton* baseBrowse = browse(43, QStringLiteral("Sfogl&ia ..."));
  reportEdit_ = edit(7, 69, 180);
  BuddyLabel(b, *this, QStringLiteral("&Registro della programmazione:"), reportEdit_, 7, 59, 180);
  QPushButton* reportBrowse = browse(69, QStringLiteral("Sfoglia ..."));
  faultList_ = b.Place(new QListWidget(this), -1, 7, 95, 240, 38);
  faultList_->setObjectName(QStringLiteral("faults"));
  faultList_->setWordWrap(true);
  BuddyLabel(b, *this, QStringLiteral("&Errori dei file:"), faultList_, 7, 85, 180);

  b.Group(QStringLiteral("Porte (al massimo 8)"), 7, 137, 120, 100);
  portList_ = b.Place(new QListWidget(this), -1, 13, 148, 108, 66);
  portList_->setObjectName(QStringLiteral("ports"));
  searchButton_ = b.Button(-1, QStringLiteral("&Cerca"), 13, 218, 50, 14);
  searchButton_->setAutoDefault(false);
  searchButton_->setToolTip(
      QStringLiteral("Cerca di nuovo le porte e chiede a ognuna se il Tavio risponde (invia solo "
                     "\"vivo\")"));

  b.Group(QStringLiteral("Misura e firmware"), 133, 137, 114, 100);
  signalBox_ = b.Place(new QSpinBox(this), -1, 215, 147, 26, 12);
  signalBox_->setRange(kSignalSecondsRange.min, kSignalSecondsRange.max);
  signalBox_->setToolTip(QStringLiteral("Secondi di lettura del segnale per unità; 0: nessuna"));
  BuddyLabel(b, *this, QStringLiteral("&Tempo segnale (s):"), signalBox_, 139, 149, 75);
  minSignalBox_ = b.Place(new QSpinBox(this), -1, 215, 163, 26, 12);
  minSignalBox_->setRange(kMinSignalRange.min, kMinSignalRange.max);
  minSignalBox_->setToolTip(
      QStringLiteral("CSQ medio minimo perché un'unità superi la misura del segnale"));
  BuddyLabel(b, *this, QStringLiteral("Livello &minimo (CSQ):"), minSignalBox_, 139, 165, 75);
  firmwareEdit_ = edit(139, 190, 80);
  firmwareEdit_->setPlaceholderText(QStringLiteral("nessun aggiornamento"));
  BuddyLabel(b, *this, QStringLiteral("Cartella &firmware:"), firmwareEdit_, 139, 181, 100);
  QPushButton* firmwareBrowse = b.Button(-1, QStringLiteral("..."), 222, 189, 19, 14);
  firmwareBrowse->setAutoDefault(false);
  firmwareBrowse->setToolTip(QStringLiteral("Sceglie la cartella dei file del firmware"));
  choiceControls_.push_back(firmwareBrowse);
  versionEdit_ = edit(139, 215, 102);
  BuddyLabel(b, *this, QStringLiteral("&Versione firmware:"), versionEdit_, 139, 206, 100);

  startButton_ = b.Button(-1, QStringLiteral("&Avvia"), 7, 243, 56, 14);
  stopButton_ = b.Button(-1, QStringLiteral("&Ferma"), 67, 243, 56, 14);
  labelsButton_ = b.Button(-1, QStringLiteral("Stampa &etichette"), 127, 243, 72, 14);
  podEdit_ = edit(50, 263, 110);
  podEdit_->setObjectName(QStringLiteral("pod"));
  podEdit_->setToolTip(
      QStringLiteral("Il codice POD letto (lettore di codici a barre, poi Invio): la sua riga va "
                     "alla prossima unità collegata"));
  BuddyLabel(b, *this, QStringLiteral("&POD letto:"), podEdit_, 7, 265, 42);
  podAnswer_ = b.Place(new QLabel(this), -1, 164, 263, 83, 24);
  podAnswer_->setObjectName(QStringLiteral("podAnswer"));
  status_ = b.Place(new QLabel(this), -1, 7, 279, 240, 18);
  status_->setObjectName(QStringLiteral("status"));
  for (QLabel* label : {podAnswer_, status_}) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  // Enter belongs to the scanner's field, never to a default button.
  for (QPushButton* button : {startButton_, stopButton_, labelsButton_}) {
    button->setAutoDefault(false);
  }
  podEdit_->installEventFilter(this);

  // Right: the rows of the units file, then one panel per running port.
  table_ = b.Place(new QTableView(this), -1, 255, 7, 330, 170);
  table_->setObjectName(QStringLiteral("rows"));
  rowsModel_ = new StationRowsModel(table_);
  table_->setModel(rowsModel_);
  table_->verticalHeader()->setVisible(false);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setTabKeyNavigation(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  const DialogUnits& units = b.Units();
  const int widths[] = {18, 72, 62, 46, 28, 36};
  for (int column = 0; column < static_cast<int>(std::size(widths)); ++column) {
    table_->setColumnWidth(column, units.X(widths[column]));
  }
  table_->verticalHeader()->setDefaultSectionSize(units.Y(10));
  for (int i = 0; i < static_cast<int>(kMaxStationPorts); ++i) {
    QGroupBox* panel = b.Group(QString(), 255 + (i % 2) * 167, 181 + (i / 2) * 29, 163, 27);
    auto* text = new QLabel(panel);
    text->setObjectName(QStringLiteral("step"));
    text->setTextFormat(Qt::PlainText);
    text->setGeometry(units.Rect(5, 9, 153, 17));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panel->hide();
    panelSlots_.push_back(panel);
  }

  choiceControls_.insert(choiceControls_.end(),
                         {unitsEdit_, baseEdit_, reportEdit_, portList_, searchButton_, signalBox_,
                          minSignalBox_, firmwareEdit_, versionEdit_});

  // The tab order: left column top to bottom, then the table.
  const QList<QWidget*> order = {unitsEdit_,     unitsBrowse,  baseEdit_,     baseBrowse,
                                 reportEdit_,    reportBrowse, faultList_,    portList_,
                                 searchButton_,  signalBox_,   minSignalBox_, firmwareEdit_,
                                 firmwareBrowse, versionEdit_, startButton_,  stopButton_,
                                 labelsButton_,  podEdit_,     table_};
  for (qsizetype i = 1; i < order.size(); ++i) {
    setTabOrder(order[i - 1], order[i]);
  }

  connect(unitsBrowse, &QPushButton::clicked, this, [this] {
    Browse(unitsEdit_, QStringLiteral("File delle unità"),
           QStringLiteral("File CSV (*.csv *.txt);;Tutti i file (*)"), false, false);
  });
  connect(baseBrowse, &QPushButton::clicked, this, [this] {
    Browse(baseEdit_, QStringLiteral("Configurazione di base"),
           QStringLiteral("File TXT (*.txt);;Tutti i file (*)"), false, false);
  });
  connect(reportBrowse, &QPushButton::clicked, this, [this] {
    Browse(reportEdit_, QStringLiteral("Registro della programmazione"),
           QStringLiteral("File CSV (*.csv);;Tutti i file (*)"), false, true);
  });
  connect(firmwareBrowse, &QPushButton::clicked, this, [this] {
    Browse(firmwareEdit_, QStringLiteral("Cartella firmware"), QString(), true, false);
  });
  for (QLineEdit* file : {unitsEdit_, baseEdit_, reportEdit_}) {
    connect(file, &QLineEdit::editingFinished, this, [this] {
      if (!Running()) {
        LoadFiles();
      }
    });
  }
  connect(portList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (item->checkState() == Qt::Checked && CheckedPorts().size() > kMaxStationPorts) {
      item->setCheckState(Qt::Unchecked);
      ShowStatus(QStringLiteral("Al massimo %1 porte insieme.").arg(kMaxStationPorts));
    }
    UpdateButtons();
  });
  connect(searchButton_, &QPushButton::clicked, this, &CProgrammazioneSerie::OnSearch);
  connect(startButton_, &QPushButton::clicked, this, &CProgrammazioneSerie::OnStart);
  connect(stopButton_, &QPushButton::clicked, this, &CProgrammazioneSerie::OnStop);
  connect(labelsButton_, &QPushButton::clicked, this, &CProgrammazioneSerie::PrintLabels);
  unitsEdit_->setFocus();
}

void CProgrammazioneSerie::RestoreChoices() {
  const StationChoices choices = ReadStationChoices();
  unitsEdit_->setText(Utf8Path(choices.unitsFile));
  baseEdit_->setText(Utf8Path(choices.baseFile));
  reportEdit_->setText(
      choices.reportFile.empty()
          ? ToQString(PathToWide(
                (host_.documentsFolder / "Tavio" / "registro-programmazione.csv").make_preferred()))
          : Utf8Path(choices.reportFile));
  signalBox_->setValue(choices.signalSeconds);
  minSignalBox_->setValue(choices.minSignal);
  firmwareEdit_->setText(Utf8Path(choices.firmwareFolder));
  versionEdit_->setText(Utf8Path(choices.firmwareVersion));
  // Checked once the ports are listed, where each one's adapter is then.
  for (std::size_t i = 0; i < choices.ports.size(); ++i) {
    const int port = choices.ports[i];
    auto* item = new QListWidgetItem(PortName(port), portList_);
    item->setData(kPortRole, port);
    item->setData(
        kAdapterRole,
        Utf8ToQString(i < choices.portAdapters.size() ? choices.portAdapters[i] : std::string()));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
}

void CProgrammazioneSerie::StoreChoices() const {
  StationChoices choices;
  choices.unitsFile = PathUtf8(unitsEdit_->text());
  choices.baseFile = PathUtf8(baseEdit_->text());
  const std::filesystem::path defaultReport =
      (host_.documentsFolder / "Tavio" / "registro-programmazione.csv").make_preferred();
  if (ReportFile() != defaultReport) {
    choices.reportFile = PathUtf8(reportEdit_->text());
  }
  choices.ports = CheckedPorts();
  for (int i = 0; i < portList_->count(); ++i) {
    if (const QListWidgetItem* item = portList_->item(i); item->checkState() == Qt::Checked) {
      choices.portAdapters.push_back(item->data(kAdapterRole).toString().toStdString());
    }
  }
  choices.signalSeconds = signalBox_->value();
  choices.minSignal = minSignalBox_->value();
  choices.firmwareFolder = PathUtf8(firmwareEdit_->text());
  choices.firmwareVersion = PathUtf8(versionEdit_->text());
  WriteStationChoices(choices);
}

void CProgrammazioneSerie::Browse(QLineEdit* edit, const QString& title, const QString& filter,
                                  bool folder, bool forSaving) {
  QFileDialog dialog(this, title);
  if (host_.fileDialogs != nullptr) {
    host_.fileDialogs->StartIn(dialog);
  }
  if (folder) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog.setNameFilter(filter);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The report is appended to: choosing an existing one is no overwrite.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  }
  if (!edit->text().trimmed().isEmpty()) {
    dialog.selectFile(edit->text().trimmed());
  }
  const int result = host_.fileDialogs != nullptr ? host_.fileDialogs->Run(dialog) : dialog.exec();
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  edit->setText(QDir::toNativeSeparators(dialog.selectedFiles().front()));
  if (edit != firmwareEdit_) {
    LoadFiles();
  }
}

std::filesystem::path CProgrammazioneSerie::ReportFile() const {
  return ToPath(reportEdit_->text().trimmed()).make_preferred();
}

StationStartChoices CProgrammazioneSerie::StartChoices() const {
  StationStartChoices choices;
  choices.reportFile = ReportFile();
  choices.signalSeconds = signalBox_->value();
  choices.minSignal = minSignalBox_->value();
  choices.firmwareFolder = ToPath(firmwareEdit_->text().trimmed());
  choices.firmwareVersion = ToWString(versionEdit_->text().trimmed());
  choices.documentsFolder = host_.documentsFolder;
  return choices;
}

void CProgrammazioneSerie::LoadFiles() {
  filesAccepted_ = false;
  rowsModel_->ShowQueue(nullptr);  // before its queue goes
  queue_.reset();
  faultList_->clear();
  const QString units = unitsEdit_->text().trimmed();
  const QString base = baseEdit_->text().trimmed();
  if (units.isEmpty() || base.isEmpty()) {
    ShowStatus(QStringLiteral("Scegliere il file delle unità e la configurazione di base."));
  } else {
    StationUnits day = LoadStationUnits(ToPath(units), ToPath(base), ReportFile());
    for (const std::wstring& fault : day.faults) {
      faultList_->addItem(ToQString(fault));
    }
    if (day.reportFault) {
      faultList_->addItem(ToQString(*day.reportFault));
    }
    filesAccepted_ = day.queue != nullptr && day.queue->Size() > 0;
    if (day.queue != nullptr && !filesAccepted_) {
      faultList_->addItem(QStringLiteral("Il file delle unità non ha righe."));
    }
    if (filesAccepted_) {
      // The rows an earlier run of this report shows as OK are passed over.
      queue_ = std::move(day.queue);
      const auto statuses = queue_->Statuses();
      const auto skipped = std::ranges::count(statuses, RowState::Skipped, &RowStatus::state);
      ShowStatus(QStringLiteral("%1 righe pronte").arg(queue_->Size()) +
                 (skipped > 0 ? QStringLiteral(", %1 già programmate").arg(skipped) : QString()) +
                 QStringLiteral("."));
    } else if (day.reportFault) {
      ShowStatus(QStringLiteral("Il rapporto è rifiutato: nulla viene inviato."));
    } else {
      ShowStatus(QStringLiteral("Il file delle unità è rifiutato: nulla viene inviato."));
    }
  }
  rowsModel_->ShowQueue(queue_.get());
  UpdateButtons();
}

std::vector<int> CProgrammazioneSerie::CheckedPorts() const {
  std::vector<int> ports;
  for (int i = 0; i < portList_->count(); ++i) {
    const QListWidgetItem* item = portList_->item(i);
    if (item->checkState() == Qt::Checked) {
      ports.push_back(item->data(kPortRole).toInt());
    }
  }
  return ports;
}

void CProgrammazioneSerie::OnSearch() {
  if (searching_ || Running()) {
    return;
  }
  searching_ = true;
  UpdateButtons();
  ShowStatus(QStringLiteral("Ricerca del Tavio sulle porte, attendere ..."));
  if (search_.joinable()) {
    search_.join();
  }
  const int mainPort = host_.mainWindowPort ? host_.mainWindowPort() : 0;
  PortFinder finder(host_.portScan);
  search_ = std::jthread([this, finder, mainPort] {
    const tavio::PortList list = finder.List();
    std::vector<FoundPort> asked;
    for (const FoundPort& port : list.ports) {
      if (port.number != mainPort) {
        asked.push_back(port);
      }
    }
    const std::vector<PortProbe> answers =
        finder.CanAsk() && !asked.empty() ? finder.Ask(asked) : std::vector<PortProbe>();
    QMetaObject::invokeMethod(
        this,
        [this, list, answers] {
          searching_ = false;
          ShowPorts(list, answers);
          ShowStatus(list.ports.empty()
                         ? QStringLiteral("Nessuna porta seriale trovata.")
                         : QStringLiteral("Porte trovate: %1.").arg(list.ports.size()));
        },
        Qt::QueuedConnection);
  });
}

void CProgrammazioneSerie::ShowPorts(const tavio::PortList& list,
                                     const std::vector<PortProbe>& answers) {
  // A ticked port stays ticked where its adapter is now.
  std::vector<int> tickedPorts;
  std::vector<std::string> tickedAdapters;
  for (int i = 0; i < portList_->count(); ++i) {
    if (const QListWidgetItem* item = portList_->item(i); item->checkState() == Qt::Checked) {
      tickedPorts.push_back(item->data(kPortRole).toInt());
      tickedAdapters.push_back(item->data(kAdapterRole).toString().toStdString());
    }
  }
  const std::vector<int> checked = RememberedPortsNow(tickedPorts, tickedAdapters, list.adapters);
  const int mainPort = host_.mainWindowPort ? host_.mainWindowPort() : 0;
  QSignalBlocker quiet(portList_);
  portList_->clear();
  for (const FoundPort& port : list.ports) {
    QStringList details;
    details << Utf8ToQString(port.adapter.name.empty() ? port.device : port.adapter.name);
    if (const auto answer = std::ranges::find(answers, port.number, &PortProbe::port);
        answer != answers.end()) {
      details << Utf8ToQString(ProbeAnswerText(*answer));
    } else if (port.number == mainPort) {
      details << QStringLiteral("porta della finestra principale");
    }
    auto* item = new QListWidgetItem(
        PortName(port.number) + QStringLiteral("   ") + details.join(QStringLiteral(" - ")),
        portList_);
    item->setData(kPortRole, port.number);
    item->setData(kAdapterRole, NamesAnAdapter(port.adapter.identity)
                                    ? Utf8ToQString(port.adapter.identity)
                                    : QString());
    item->setToolTip(Utf8ToQString(port.device) + QStringLiteral("\n") +
                     details.join(QStringLiteral("\n")));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(std::ranges::find(checked, port.number) != checked.end() ? Qt::Checked
                                                                                 : Qt::Unchecked);
  }
  UpdateButtons();
}

void CProgrammazioneSerie::UpdateButtons() {
  const std::size_t ports = CheckedPorts().size();
  const bool running = Running();
  startButton_->setEnabled(!running && !searching_ && filesAccepted_ && queue_ != nullptr &&
                           !queue_->AllDone() && ports >= 1 && ports <= kMaxStationPorts);
  stopButton_->setEnabled(running && !station_->StopRequested());
  for (QWidget* control : choiceControls_) {
    control->setEnabled(!running);
  }
  searchButton_->setEnabled(!running && !searching_);
  labelsButton_->setEnabled(std::ranges::any_of(units_, [](const UnitRecord& u) { return u.ok; }));
}

void CProgrammazioneSerie::OnStart() {
  if (Running()) {
    return;
  }
  // The files as they are now, with the POD code already given, if any.
  const std::wstring given = queue_ ? queue_->GivenPodCode() : std::wstring();
  LoadFiles();
  if (!filesAccepted_ || !queue_) {
    return;
  }
  if (!given.empty()) {
    std::wstring refusal;
    queue_->GivePodCode(given, refusal);
  }
  const StationStart start = CheckStationStart(*queue_, StartChoices());
  if (const StationRefusal* refusal = std::get_if<StationRefusal>(&start)) {
    ShowStatus(RefusalText(*refusal));
    return;
  }
  const std::vector<int> ports = CheckedPorts();
  if (ports.empty() || ports.size() > kMaxStationPorts) {
    ShowStatus(QStringLiteral("Scegliere da 1 a %1 porte.").arg(kMaxStationPorts));
    return;
  }
  // One running station a report: a second would take the same rows.
  std::wstring portNames;
  for (const int port : ports) {
    portNames += (portNames.empty() ? L"" : L", ") + PortName(port).toStdWString();
  }
  auto lock = ReportLock::Take(ReportFile(), portNames);
  if (const auto* holder = std::get_if<ReportLock::Holder>(&lock)) {
    ShowStatus(ToQString(ReportLock::HeldText(*holder)) + QStringLiteral(": nulla viene inviato."));
    return;
  }
  if (host_.stationStarting && !host_.stationStarting(ports)) {
    ShowStatus(
        QStringLiteral("Un'operazione della finestra principale è in corso: riprovare alla "
                       "sua fine."));
    return;
  }
  StoreChoices();

  relay_ = std::make_unique<Relay>(*this);
  auto station = std::make_unique<Station>(*queue_, std::get<StationSettings>(start), *relay_);
  std::vector<StationPort> stationPorts;
  for (const int port : ports) {
    stationPorts.push_back({PortName(port).toStdWString(), port, {}});
  }
  StationLinks links = OpenStationLinks(stationPorts);
  if (links.failedPort) {
    QString why =
        QStringLiteral("Impossibile aprire la porta %1").arg(PortName(ports[*links.failedPort]));
    if (!links.failureDetail.empty()) {
      why += QStringLiteral(": ") + Utf8ToQString(links.failureDetail);
    }
    ShowStatus(why + QStringLiteral("; nulla è stato inviato."));
    station.reset();
    relay_.reset();
    if (host_.stationEnded) {
      host_.stationEnded();
    }
    return;
  }
  for (std::size_t i = 0; i < stationPorts.size(); ++i) {
    station->AddSlot(std::move(links.links[i]), stationPorts[i].name);
  }

  units_.clear();
  reportFailureTold_ = false;
  panels_.clear();
  for (std::size_t i = 0; i < panelSlots_.size(); ++i) {
    QGroupBox* panel = panelSlots_[i];
    if (i < ports.size()) {
      panel->setTitle(PortName(ports[i]));
      panel->findChild<QLabel*>(QStringLiteral("step"))
          ->setText(ToQString(StationStepName(StationStep::WaitDevice)));
      panels_[PortName(ports[i])] = panel;
      panel->show();
    } else {
      panel->hide();
    }
  }
  station_ = std::move(station);
  reportLock_.emplace(std::move(std::get<ReportLock>(lock)));
  station_->Start();
  finishPoll_->start();
  ShowStatus(QStringLiteral("Stazione avviata su %1 porte: collegare i Tavio.").arg(ports.size()));
  UpdateButtons();
  rowsModel_->Refresh();
  podEdit_->setFocus();
  emit RunningChanged(true);
}

void CProgrammazioneSerie::OnStop() {
  if (!station_ || station_->StopRequested()) {
    return;
  }
  station_->RequestStop();
  ShowStatus(
      QStringLiteral("Arresto: ogni porta termina il passo in corso, poi la stazione si ferma."));
  UpdateButtons();
}

void CProgrammazioneSerie::OnPodScanned() {
  const QString code = podEdit_->text().trimmed();
  if (code.isEmpty()) {
    return;
  }
  std::wstring refusal;
  if (!queue_) {
    podAnswer_->setText(QStringLiteral("Nessun file delle unità accettato."));
  } else if (!queue_->GivePodCode(ToWString(code), refusal)) {
    podAnswer_->setText(ToQString(refusal));
  } else {
    const std::optional<std::size_t> row = queue_->RowOfPod(ToWString(code));
    podAnswer_->setText(
        QStringLiteral("Riga %1 alla prossima unità.").arg(row ? queue_->Row(*row).row : 0));
    podEdit_->clear();  // ready for the next scan
    return;
  }
  podEdit_->selectAll();
}

bool CProgrammazioneSerie::eventFilter(QObject* watched, QEvent* event) {
  if (watched == podEdit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OnPodScanned();
      return true;  // taken here: no button is pressed by it
    }
  }
  return QDialog::eventFilter(watched, event);
}

QGroupBox* CProgrammazioneSerie::PortPanel(const QString& port) const {
  const auto found = panels_.find(port);
  return found == panels_.end() ? nullptr : found->second;
}

void CProgrammazioneSerie::ShowProgress(const SlotProgress& progress) {
  if (QGroupBox* panel = PortPanel(ToQString(progress.port))) {
    // The title names the port and its unit's row; the text its step and
    // what the step's operation says.
    QString title = ToQString(progress.port);
    if (progress.row > 0) {
      title += QStringLiteral(" - riga %1 - %2").arg(progress.row).arg(ToQString(progress.podCode));
    }
    panel->setTitle(title);
    QString text = ToQString(StationStepName(progress.step));
    if (!progress.detail.empty()) {
      text += QStringLiteral("\n") + ToQString(progress.detail);
    }
    auto* label = panel->findChild<QLabel*>(QStringLiteral("step"));
    label->setText(text);
    label->setToolTip(text);
  }
  if (progress.detail.empty()) {
    ScheduleRefresh();  // a step changed: the row's state may have
  }
}

void CProgrammazioneSerie::ShowUnitEnded(const UnitRecord& record, bool reportWritten) {
  units_.push_back(record);
  rowsModel_->UnitEnded(record);
  if (!reportWritten && !reportFailureTold_) {
    reportFailureTold_ = true;
    ShowStatus(QStringLiteral("Impossibile scrivere il registro <%1>.")
                   .arg(QDir::toNativeSeparators(reportEdit_->text().trimmed())));
  }
  std::error_code error;
  std::filesystem::create_directories(RapportiFolder(), error);
  WriteUnitReport(record, RapportiFolder() / UnitReportName(record));
  ScheduleRefresh();
  UpdateButtons();
}

void CProgrammazioneSerie::ScheduleRefresh() {
  if (refreshPending_) {
    return;
  }
  refreshPending_ = true;
  QTimer::singleShot(kRefreshDelayMs, this, [this] {
    refreshPending_ = false;
    rowsModel_->Refresh();
  });
}

void CProgrammazioneSerie::CheckFinished() {
  if (!station_ || !station_->Finished()) {
    return;
  }
  // What the slots told before they ended is shown before the end.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  finishPoll_->stop();
  station_->Wait();
  station_.reset();
  reportLock_.reset();
  relay_.reset();
  const auto ok = std::ranges::count_if(units_, [](const UnitRecord& u) { return u.ok; });
  if (!reportFailureTold_) {
    ShowStatus(QStringLiteral("Stazione ferma: %1 unità OK su %2.").arg(ok).arg(units_.size()));
  }
  if (host_.stationEnded) {
    host_.stationEnded();
  }
  rowsModel_->Refresh();
  UpdateButtons();
  emit RunningChanged(false);
}

void CProgrammazioneSerie::ShowStatus(const QString& text) {
  status_->setText(text);
  status_->setToolTip(text);
}

void CProgrammazioneSerie::closeEvent(QCloseEvent* event) {
  if (Running()) {
    ShowStatus(kCloseWhileRunning);
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);  // through reject()
}

void CProgrammazioneSerie::reject() {
  // Esc and the close box: the window stays while the station runs.
  if (Running()) {
    ShowStatus(kCloseWhileRunning);
    return;
  }
  if (filesAccepted_ || !CheckedPorts().empty()) {
    StoreChoices();
  }
  QDialog::reject();
}

std::filesystem::path CProgrammazioneSerie::RapportiFolder() const {
  return host_.documentsFolder / "Tavio" / "Rapporti";
}

std::filesystem::path CProgrammazioneSerie::UnitReportName(const UnitRecord& record) {
  return UnitReportFileName(record);
}

// ---- Paper ----------------------------------------------------------------
// The units' PDF reports and the labels come from the tool's shared renderer
// (report/), which tavio-cli uses too.

void CProgrammazioneSerie::WriteUnitReport(const UnitRecord& record,
                                           const std::filesystem::path& file) {
  // A report takes tens of milliseconds to lay out: written on a pool thread
  // (painting on a PDF writer needs no GUI thread), so that the window stays
  // served while the ports run; a failure comes back to the status line.
  QPointer<CProgrammazioneSerie> window(this);
  QThreadPool::globalInstance()->start([window, record, file] {
    std::error_code error;
    std::filesystem::path target = file;
    for (int number = 2; std::filesystem::exists(target, error); ++number) {
      target =
          file.parent_path() / (file.stem().wstring() + L"-" + std::to_wstring(number) + L".pdf");
    }
    if (WriteUnitReportPdf(record, target)) {
      return;
    }
    QMetaObject::invokeMethod(
        qApp,
        [window, target] {
          if (window) {
            window->ShowStatus(QStringLiteral("Impossibile scrivere il rapporto <%1>.")
                                   .arg(QDir::toNativeSeparators(ToQString(PathToWide(target)))));
          }
        },
        Qt::QueuedConnection);
  });
}

void CProgrammazioneSerie::PrintLabels() {
  std::vector<UnitRecord> ok;
  std::ranges::copy_if(units_, std::back_inserter(ok), [](const UnitRecord& u) { return u.ok; });
  if (ok.empty()) {
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Etichette Tavio"));
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Stampa etichette"));
  if (dialog.exec() != QDialog::Accepted) {
    return;
  }
  const int printed = PaintLabels(ok, printer);
  ShowStatus(printed > 0 ? QStringLiteral("Etichette stampate: %1.").arg(printed)
                         : QStringLiteral("Impossibile stampare le etichette."));
}

}  // namespace tavio
