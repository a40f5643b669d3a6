/*
 * Runs the window that programs a series of units: it loads a units file and a base configuration
 * into a queue of rows, checks the operator's choices and hands queue, links, modem and ledger to
 * a Station. The station's slots work on threads of their own, and their news comes back through
 * Relay as queued calls, so that widgets change on the window's thread. A timer polls until the
 * slots have ended; CheckFinished then gives back what OnStart took. The queue also feeds the
 * table, the tally and the labels, so it must not be replaced during a run.
 */
#include "app/ProgrammazioneSerie.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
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
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <array>
#include <tuple>

#include "app/FileDialogs.h"
#include "app/MessageBox.h"
#include "app/ParametriRegistro.h"
#include "app/ProvaSms.h"
#include "app/QtText.h"
#include "app/ScreenPlacement.h"
#include "base/CodePage.h"
#include "base/PathText.h"
#include "config/ToolSettings.h"
#include "link/Clock.h"
#include "operations/FrontEnd.h"
#include "registry/OpenRegistry.h"
#include "registry/RegistryStationLedger.h"
#include "report/Labels.h"
#include "report/UnitReport.h"
#include "res/StringTable.h"
#include "sms/SmsDefaults.h"
#include "sms/SmsModemOpening.h"
#include "sms/SmsStatusCheck.h"
#include "station/ReportLock.h"
#include "station/SmsStartCheck.h"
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
// The size the window opens at where the screen has room: a dozen rows and
// two rows of port panels without scrolling.
constexpr QSize kRoomyWindow(1200, 760);

// This text is also the slot's name and the key of panels_: 7 gives "COM7", and the progress of
// that slot finds its panel by the same "COM7".
QString PortName(int port) {
  return QStringLiteral("COM%1").arg(port);
}

QString Utf8Path(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The way back from Utf8Path for the settings, with outer blanks dropped; the firmware version
// goes through here too, though it is no path.
std::string PathUtf8(const QString& text) {
  return text.trimmed().toStdString();
}

// A label whose mnemonic moves the focus to `buddy`.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

// A label for texts of the station (plain, wrapped, selectable for a copy).
QLabel* TextLabel(const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  // Some status texts put a path between < and >, which must show as written and not be taken for
  // markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The steps during which a unit is on the port: its verdict before is no
// longer the port's news.
bool UnitOnPort(StationStep step) {
  // Record counts as "not on the port" so that the progress of that step does not hide the verdict
  // of the unit just ended. A step added later falls under the default and hides the last verdict
  // until it is listed here.
  switch (step) {
    case StationStep::WaitDevice:
    case StationStep::Record:
    case StationStep::WaitUnplug:
    case StationStep::Stopped:
      return false;
    default:
      return true;
  }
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
  // The switch has no default, so a compiler can warn of a refusal without a text; such a value
  // would leave the status line empty.
  return {};
}

}  // namespace

// Takes what the slots tell, on their threads, to the window's thread. The
// calls queued for a window that has gone are dropped with it.
class CProgrammazioneSerie::Relay final : public StationObserver {
 public:
  explicit Relay(CProgrammazioneSerie& window) : window_(&window) {}

  // Called on a slot's thread. The closure takes a copy of the progress, since the reference need
  // not outlast this call, and the window is the context object, which makes Qt run it on the
  // window's thread.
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
  // Not owned. The window outlives the calls made through here: its destructor and CheckFinished
  // both wait for the slots before relay_ goes.
  CProgrammazioneSerie* window_;
};

// The order counts: the controls must exist before the stored choices fill them, and LoadFiles
// reads the file names from the fields just filled. The port list comes later, from a thread, and
// until then searching_ keeps Start and "Cerca" disabled.
CProgrammazioneSerie::CProgrammazioneSerie(StationWindowHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(std::move(host)) {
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
  // The thread works on its own copy of the finder and touches no widget. Both searching_ and the
  // lists change in the queued closure, on the window's thread, so they need no lock.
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
  PlaceOnScreen();
}

CProgrammazioneSerie::~CProgrammazioneSerie() {
  // The controls go after the members their signals would reach (a line
  // edit losing the focus as the window goes would load the files again),
  // and so do the application's focus changes.
  for (QObject* control : findChildren<QObject*>()) {
    control->disconnect(this);
  }
  disconnect(qApp, nullptr, this, nullptr);
  // The slots tell this window what they do until they have ended.
  if (station_) {
    // This blocks the window's thread until the steps in progress are over. The station goes
    // before the ledger, because it was given a plain pointer to it, and the host is told last,
    // when the slots no longer use their ports.
    station_->RequestStop();
    station_->Wait();
    station_.reset();
    ledger_.reset();
    if (host_.stationEnded) {
      host_.stationEnded();
    }
  }
  // Joined while the window is still whole: the thread posts its result to this object, and a call
  // posted after the join would have no receiver.
  if (search_.joinable()) {
    search_.join();
  }
}

// Builds the controls once and connects their signals near the end, when the widgets that the
// handlers touch exist. Widgets that a run must lock are gathered in choiceControls_ on the way,
// among them the browse buttons, which no member keeps.
void CProgrammazioneSerie::CreateControls() {
  setWindowTitle(QStringLiteral("Programmazione in serie"));
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);  // its controls take the focus, not the area
  auto* content = new QWidget(scroll_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);

  const int charWidth = fontMetrics().averageCharWidth();
  const auto edit = [&] {
    auto* line = new QLineEdit(content);
    line->setMinimumWidth(28 * charWidth);
    return line;
  };
  const auto button = [&](const QString& text) {
    auto* pushButton = new QPushButton(text, content);
    // Enter on the button that has the focus presses it (the window is no
    // dialog, so no other button takes Enter).
    pushButton->setAutoDefault(true);
    return pushButton;
  };

  // Left: what a run starts from (the files, the ports, the measurement).
  auto* left = new QVBoxLayout;
  auto* files = new QGridLayout;
  unitsEdit_ = edit();
  QPushButton* unitsBrowse = button(QStringLiteral("Sfo&glia ..."));
  baseEdit_ = edit();
  QPushButton* baseBrowse = button(QStringLiteral("Sfogl&ia ..."));
  reportEdit_ = edit();
  QPushButton* reportBrowse = button(QStringLiteral("Sf&oglia ..."));
  const std::array<std::tuple<QString, QLineEdit*, QPushButton*>, 3> fileRows = {{
      {QStringLiteral("File delle &unità (CSV):"), unitsEdit_, unitsBrowse},
      {QStringLiteral("Configurazione di &base:"), baseEdit_, baseBrowse},
      {QStringLiteral("Registro della programma&zione:"), reportEdit_, reportBrowse},
  }};
  int fileRow = 0;
  for (const auto& [text, line, browse] : fileRows) {
    // Each file takes two grid rows: the first label spans row 0, its field and button share row 1
    // and fileRow stands at 2, so the labels fall on rows 0, 2 and 4.
    files->addWidget(BuddyLabel(text, line, content), fileRow++, 0, 1, 2);
    files->addWidget(line, fileRow, 0);
    files->addWidget(browse, fileRow++, 1);
    choiceControls_.push_back(browse);
  }
  files->setColumnStretch(0, 1);
  left->addLayout(files);

  const int lineHeight = fontMetrics().lineSpacing();
  faultList_ = new QListWidget(content);
  faultList_->setObjectName(QStringLiteral("faults"));
  faultList_->setWordWrap(true);
  faultList_->setMinimumHeight(2 * lineHeight);
  faultList_->setMaximumHeight(4 * lineHeight);
  left->addWidget(BuddyLabel(QStringLiteral("&Errori dei file:"), faultList_, content));
  left->addWidget(faultList_, 1);

  portList_ = new QListWidget(content);
  portList_->setObjectName(QStringLiteral("ports"));
  portList_->setMinimumHeight(3 * lineHeight);
  portList_->setMaximumHeight(6 * lineHeight);
  left->addWidget(
      BuddyLabel(QStringLiteral("Porte da usare (al massimo &8):"), portList_, content));
  left->addWidget(portList_, 1);
  searchButton_ = button(QStringLiteral("&Cerca"));
  searchButton_->setToolTip(
      QStringLiteral("Cerca di nuovo le porte e chiede a ognuna se il Tavio risponde (invia solo "
                     "\"vivo\")"));
  left->addWidget(searchButton_, 0, Qt::AlignLeft);

  auto* measureGroup = new QGroupBox(QStringLiteral("Misura e firmware"), content);
  auto* measure = new QFormLayout(measureGroup);
  signalBox_ = new QSpinBox(measureGroup);
  // The range must be set before RestoreChoices gives a value: a spin box pulls a value outside
  // its range to the nearest end, so a stored setting cannot bring in one that the station does
  // not take.
  signalBox_->setRange(kSignalSecondsRange.min, kSignalSecondsRange.max);
  signalBox_->setToolTip(QStringLiteral("Secondi di lettura del segnale per unità; 0: nessuna"));
  measure->addRow(BuddyLabel(QStringLiteral("&Tempo segnale (s):"), signalBox_, measureGroup),
                  signalBox_);
  minSignalBox_ = new QSpinBox(measureGroup);
  minSignalBox_->setRange(kMinSignalRange.min, kMinSignalRange.max);
  minSignalBox_->setToolTip(
      QStringLiteral("CSQ medio minimo perché un'unità superi la misura del segnale"));
  measure->addRow(BuddyLabel(QStringLiteral("Livello minimo (CS&Q):"), minSignalBox_, measureGroup),
                  minSignalBox_);
  firmwareEdit_ = new QLineEdit(measureGroup);
  firmwareEdit_->setPlaceholderText(QStringLiteral("nessun aggiornamento"));
  firmwareEdit_->setMinimumWidth(
      firmwareEdit_->fontMetrics().horizontalAdvance(firmwareEdit_->placeholderText()) +
      2 * charWidth);
  auto* firmwareBrowse = new QPushButton(QStringLiteral("Sfog&lia ..."), measureGroup);
  firmwareBrowse->setAutoDefault(true);
  firmwareBrowse->setToolTip(QStringLiteral("Sceglie la cartella dei file del firmware"));
  choiceControls_.push_back(firmwareBrowse);
  auto* firmwareFolder = new QHBoxLayout;
  firmwareFolder->addWidget(firmwareEdit_, 1);
  firmwareFolder->addWidget(firmwareBrowse);
  // The folder under its label, as the files are: a path needs the width.
  measure->addRow(BuddyLabel(QStringLiteral("Cartella firm&ware:"), firmwareEdit_, measureGroup));
  measure->addRow(firmwareFolder);
  versionEdit_ = new QLineEdit(measureGroup);
  measure->addRow(BuddyLabel(QStringLiteral("&Versione firmware:"), versionEdit_, measureGroup),
                  versionEdit_);
  left->addWidget(measureGroup);
  identifyModuleBox_ = new QCheckBox(QStringLiteral("Identifica il &modulo (IMEI)"), content);
  identifyModuleBox_->setToolTip(
      QStringLiteral("Durante l'invio chiede al modulo il suo IMEI e l'IMSI della SIM (AT+CGSN, "
                     "AT+CIMI): l'unità resta riconoscibile anche se la SIM viene cambiata"));
  left->addWidget(identifyModuleBox_);
  // "Prova SMS": the status command by SMS after the signal, from a GSM
  // modem on a port of its own.
  // Untitled: its check box names it.
  auto* smsGroup = new QGroupBox(content);
  auto* sms = new QFormLayout(smsGroup);
  smsTestBox_ = new QCheckBox(QStringLiteral("P&rova SMS"), smsGroup);
  smsTestBox_->setToolTip(
      QStringLiteral("Dopo il segnale invia a ogni unità il suo comando stato per SMS dal modem "
                     "e ne attende la risposta"));
  sms->addRow(smsTestBox_);
  smsModemList_ = new QComboBox(smsGroup);
  // The width follows the minimum length set below and not the longest entry, so a long adapter
  // name does not widen the whole left column.
  smsModemList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  smsModemList_->setMinimumContentsLength(12);
  sms->addRow(BuddyLabel(QStringLiteral("Porta &del modem:"), smsModemList_, smsGroup),
              smsModemList_);
  smsTimeoutBox_ = new QSpinBox(smsGroup);
  smsTimeoutBox_->setRange(kMinSmsTimeoutSeconds, kMaxSmsTimeoutSeconds);
  smsTimeoutBox_->setToolTip(QStringLiteral("Secondi di attesa della risposta di ogni unità"));
  sms->addRow(BuddyLabel(QStringLiteral("Attesa &SMS (s):"), smsTimeoutBox_, smsGroup),
              smsTimeoutBox_);
  left->addWidget(smsGroup);
  left->addStretch(1);

  // Right: what a run shows and takes (the rows of the units file, the
  // selected one whole, the commands, the scanned POD code, the tally, then
  // one panel per running port).
  auto* right = new QVBoxLayout;
  table_ = new QTableView(content);
  table_->setObjectName(QStringLiteral("rows"));
  rowsModel_ = new StationRowsModel(table_);
  table_->setModel(rowsModel_);
  table_->verticalHeader()->setVisible(false);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab leaves the table for the next control instead of walking through its cells, which would
  // hold the keyboard for the length of the file.
  table_->setTabKeyNavigation(false);
  // One line a row: a long verdict ends in "..." with the whole text under
  // the mouse and, for the selected row, in the line under the table.
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideRight);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setMinimumHeight(6 * lineHeight);
  // Each column as wide as its title and its longest usual text.
  const QFontMetrics cells = table_->fontMetrics();
  const QFontMetrics titles = table_->horizontalHeader()->fontMetrics();
  // Sample texts for the six fixed columns. The verdict is not among them: it is the last section,
  // which stretches over the width that remains.
  const std::array<std::pair<StationRowsModel::Column, QString>, 6> widest = {{
      {kColRow, QStringLiteral("9999")},
      {kColPod, QStringLiteral("IT001E00000000W")},
      {kColSim, QStringLiteral("+393330000000")},
      {kColState, QStringLiteral("Già programmata")},
      {kColPort, QStringLiteral("COM32")},
      {kColSignal, QStringLiteral("CSQ medio 31,0")},
  }};
  int columnsWidth = 0;
  for (const auto& [column, text] : widest) {
    const QString title = rowsModel_->headerData(column, Qt::Horizontal).toString();
    // The wider of sample and title decides, plus one character and 8 pixels of air: a sample of
    // 60 pixels under a title of 80, with characters of 7, gives 80 + 7 + 8 = 95.
    const int width =
        std::max(cells.horizontalAdvance(text), titles.horizontalAdvance(title)) + charWidth + 8;
    table_->setColumnWidth(column, width);
    columnsWidth += width;
  }
  // Room for the verdict's beginning beside the other columns.
  table_->setMinimumWidth(columnsWidth + 10 * charWidth + 2 * table_->frameWidth() +
                          table_->verticalScrollBar()->sizeHint().width());
  table_->verticalHeader()->setDefaultSectionSize(lineHeight + 6);
  right->addWidget(BuddyLabel(QStringLiteral("Righe &nel file delle unità:"), table_, content));
  right->addWidget(table_, 1);
  details_ = TextLabel(QStringLiteral("details"), content);
  right->addWidget(details_);

  auto* commands = new QHBoxLayout;
  startButton_ = button(QStringLiteral("&Avvia"));
  stopButton_ = button(QStringLiteral("&Ferma"));
  labelsButton_ = button(QStringLiteral("Stampa etic&hette"));
  commands->addWidget(startButton_);
  commands->addWidget(stopButton_);
  commands->addWidget(labelsButton_);
  commands->addSpacing(2 * charWidth);
  podEdit_ = new QLineEdit(content);
  podEdit_->setObjectName(QStringLiteral("pod"));
  podEdit_->setMinimumWidth(20 * charWidth);
  podEdit_->setToolTip(
      QStringLiteral("Il codice POD letto (lettore di codici a barre, poi Invio): la sua riga va "
                     "alla prossima unità collegata"));
  commands->addWidget(BuddyLabel(QStringLiteral("&POD letto:"), podEdit_, content));
  commands->addWidget(podEdit_, 1);
  right->addLayout(commands);
  podAnswer_ = TextLabel(QStringLiteral("podAnswer"), content);
  right->addWidget(podAnswer_);
  status_ = TextLabel(QStringLiteral("status"), content);
  right->addWidget(status_);
  tally_ = TextLabel(QStringLiteral("tally"), content);
  right->addWidget(tally_);
  // Enter in the scanner's field is the scanner's: the code given, no button pressed.
  podEdit_->installEventFilter(this);

  auto* panels = new QGridLayout;
  // One panel for each possible port is made now, hidden, and used again by each run; OnStart
  // shows as many as it has ports. Two stand side by side: index 5 goes to row 2, column 1.
  for (int i = 0; i < static_cast<int>(kMaxStationPorts); ++i) {
    QGroupBox* panel = CreatePortPanel(content);
    panels->addWidget(panel, i / 2, i % 2);
    panelSlots_.push_back(panel);
  }
  panels->setColumnStretch(0, 1);
  panels->setColumnStretch(1, 1);
  right->addLayout(panels);

  auto* columns = new QHBoxLayout(content);
  columns->addLayout(left, 0);
  columns->addLayout(right, 1);
  scroll_->setWidget(content);
  // A control reached by its access key or by Tab is brought into view.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The signal is the application's, so the new widget may be null, when the focus leaves the
    // program, or belong to another window; the scroll area is moved only for its own controls.
    if (now != nullptr && scroll_->widget()->isAncestorOf(now)) {
      scroll_->ensureWidgetVisible(now);
    }
  });

  // What a run must not see changed: UpdateButtons disables these while the station works. The
  // start, stop and label buttons, the POD field and the table stay out, since they follow rules
  // of their own or serve during the run.
  choiceControls_.insert(choiceControls_.end(),
                         {unitsEdit_, baseEdit_, reportEdit_, portList_, searchButton_, signalBox_,
                          minSignalBox_, firmwareEdit_, versionEdit_, identifyModuleBox_,
                          smsTestBox_, smsModemList_, smsTimeoutBox_});

  // The tab order: left column top to bottom, then the table.
  const QList<QWidget*> order = {
      unitsEdit_,     unitsBrowse,  baseEdit_,          baseBrowse,  reportEdit_,   reportBrowse,
      faultList_,     portList_,    searchButton_,      signalBox_,  minSignalBox_, firmwareEdit_,
      firmwareBrowse, versionEdit_, identifyModuleBox_, smsTestBox_, smsModemList_, smsTimeoutBox_,
      startButton_,   stopButton_,  labelsButton_,      podEdit_,    table_};
  // Each call puts one widget right after the one before it, so the pairs must run from the front
  // of the list; a control missing from the list keeps the place its creation gave it.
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
      // A run works on *queue_, which LoadFiles would destroy under the slots, so leaving a field
      // during a run must not load anything.
      if (!Running()) {
        LoadFiles();
      }
    });
  }
  connect(portList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // The tick is already set when the signal comes, so it is counted with the others: with a
    // limit of 8, the ninth gives 9 and is taken back. Taking it back sends the signal again, but
    // with the item unticked, so the nesting ends there.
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
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &CProgrammazioneSerie::UpdateDetails);
  connect(rowsModel_, &QAbstractItemModel::dataChanged, this, &CProgrammazioneSerie::UpdateDetails);
  connect(rowsModel_, &QAbstractItemModel::modelReset, this, &CProgrammazioneSerie::UpdateDetails);
  // Esc closes the window, as it closes a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  unitsEdit_->setFocus();
}

// The two labels have no members: OnStart, ShowProgress and ShowUnitEnded find them in the panel
// by the names "step" and "verdict" and use the result untested, so the names must stay the same
// in all these places.
QGroupBox* CProgrammazioneSerie::CreatePortPanel(QWidget* parent) {
  auto* panel = new QGroupBox(parent);
  auto* layout = new QVBoxLayout(panel);
  // The texts wrap: a long step or verdict is shown whole, the panel taller.
  QLabel* step = TextLabel(QStringLiteral("step"), panel);
  layout->addWidget(step);
  QLabel* verdict = TextLabel(QStringLiteral("verdict"), panel);
  // A label normally leaves its background to its parent; without this the colour that
  // ShowUnitEnded puts in the palette would not be painted.
  verdict->setAutoFillBackground(true);
  verdict->setMargin(3);
  QFont bold = verdict->font();
  bold.setBold(true);
  verdict->setFont(bold);
  verdict->hide();
  layout->addWidget(verdict);
  layout->addStretch(1);
  panel->hide();
  return panel;
}

void CProgrammazioneSerie::PlaceOnScreen() {
  QWidget* over = parentWidget() != nullptr ? parentWidget() : QApplication::activeWindow();
  const QRect available = AvailableArea(over);
  // What the controls ask for, and room for more rows where the screen has it.
  const QSize wanted = (scroll_->widget()->sizeHint() + QSize(4, 4)).expandedTo(kRoomyWindow);
  // expandedTo takes the larger figure of each dimension: controls that ask for 1100 x 800 give
  // 1104 x 804 with the spare pixels, and the window then wants 1200 x 804. PlaceWindow gets the
  // free area too, as the screen may be smaller than that.
  QRect frame(QPoint(), wanted);
  frame.moveCenter(available.isEmpty() ? QPoint(wanted.width() / 2, wanted.height() / 2)
                                       : available.center());
  PlaceWindow(*this, frame, available);
}

// Fills the controls from the settings. A report file that was never chosen comes as an empty text
// and shows as the default file under the documents folder; StoreChoices turns that default back
// into an empty text.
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
  identifyModuleBox_->setChecked(choices.identifyModule);
  smsTestBox_->setChecked(choices.smsTest);
  smsTimeoutBox_->setValue(choices.smsTimeout);
  storedSmsModem_ = choices.smsModemPort;
  // Checked once the ports are listed, where each one's adapter is then.
  for (std::size_t i = 0; i < choices.ports.size(); ++i) {
    // Provisional entries for the ports ticked last time: ShowPorts reads their ticks, numbers and
    // adapters, then replaces them. The two stored lists run in parallel, and a list of adapters
    // shorter than that of ports leaves the remaining entries without an adapter.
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

// Gathers the choices as they stand on the window. OnStart calls it once the host has agreed to
// the run, and closeEvent when the window goes.
void CProgrammazioneSerie::StoreChoices() const {
  StationChoices choices;
  choices.unitsFile = PathUtf8(unitsEdit_->text());
  choices.baseFile = PathUtf8(baseEdit_->text());
  const std::filesystem::path defaultReport =
      (host_.documentsFolder / "Tavio" / "registro-programmazione.csv").make_preferred();
  // The default is stored as an empty text and not as a path, so that it goes on following the
  // documents folder. Both sides are in the preferred separator form, or the same file written
  // with other slashes would look like a choice.
  if (ReportFile() != defaultReport) {
    choices.reportFile = PathUtf8(reportEdit_->text());
  }
  choices.ports = CheckedPorts();
  // Walks the list in the same order as CheckedPorts and adds an entry for each ticked port, even
  // an empty one, so that index i means the same port in both stored lists.
  for (int i = 0; i < portList_->count(); ++i) {
    if (const QListWidgetItem* item = portList_->item(i); item->checkState() == Qt::Checked) {
      choices.portAdapters.push_back(item->data(kAdapterRole).toString().toStdString());
    }
  }
  choices.signalSeconds = signalBox_->value();
  choices.minSignal = minSignalBox_->value();
  choices.firmwareFolder = PathUtf8(firmwareEdit_->text());
  choices.firmwareVersion = PathUtf8(versionEdit_->text());
  choices.identifyModule = identifyModuleBox_->isChecked();
  choices.smsTest = smsTestBox_->isChecked();
  choices.smsModemPort = SmsModemPort();
  choices.smsTimeout = smsTimeoutBox_->value();
  WriteStationChoices(choices);
}

// Puts the chosen path into `edit`; a cancelled dialog leaves it untouched. With file dialogs from
// the host, they set the starting folder and run the dialog; without them it runs by itself.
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
  // Setting the text from code does not send editingFinished, so the files are loaded here. The
  // firmware folder has no part in the queue and needs no new load.
  if (edit != firmwareEdit_) {
    LoadFiles();
  }
}

// One spelling of the path for the loading, the lock, the labels and the comparison with the
// default; an empty field gives an empty path.
std::filesystem::path CProgrammazioneSerie::ReportFile() const {
  return ToPath(reportEdit_->text().trimmed()).make_preferred();
}

// The SMS test is not among these choices: OnStart adds the modem and its timeout to the checked
// settings, once the modem is open.
StationStartChoices CProgrammazioneSerie::StartChoices() const {
  StationStartChoices choices;
  choices.reportFile = ReportFile();
  choices.signalSeconds = signalBox_->value();
  choices.minSignal = minSignalBox_->value();
  choices.firmwareFolder = ToPath(firmwareEdit_->text().trimmed());
  choices.firmwareVersion = ToWString(versionEdit_->text().trimmed());
  choices.identifyModule = identifyModuleBox_->isChecked();
  choices.documentsFolder = host_.documentsFolder;
  return choices;
}

// For a change of files by the operator. OnStart calls ReadFiles directly, because it carries a
// waiting POD code over to the new queue and its answer may stay.
void CProgrammazioneSerie::LoadFiles() {
  // A POD code given for the rows before is not one of these rows'.
  podAnswer_->clear();
  podHintShown_ = false;
  ReadFiles();
}

// Builds the queue anew and shows the outcome. On a refusal queue_ stays null and filesAccepted_
// false, which keeps Start and the labels disabled; the faults stay listed until the next reading.
void CProgrammazioneSerie::ReadFiles() {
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
    for (const std::wstring& warning : day.warnings) {
      faultList_->addItem(QStringLiteral("Avviso: ") + ToQString(warning));
    }
    if (day.reportFault) {
      faultList_->addItem(ToQString(*day.reportFault));
    }
    // A queue without rows is a refusal as well: it gets a line among the faults and is dropped
    // with `day`, so an accepted queue has at least one row.
    filesAccepted_ = day.queue != nullptr && day.queue->Size() > 0;
    if (day.queue != nullptr && !filesAccepted_) {
      faultList_->addItem(QStringLiteral("Il file delle unità non ha righe."));
    }
    if (filesAccepted_) {
      // The rows an earlier run of this report shows as OK are passed over.
      queue_ = std::move(day.queue);
      const auto statuses = queue_->Statuses();
      // With 12 rows of which 5 are Skipped, 7 are left to program. With all 12 skipped the file
      // is still accepted, for its labels can be printed, but Start stays disabled because the
      // queue is all done.
      const auto skipped = std::ranges::count(statuses, RowState::Skipped, &RowStatus::state);
      const auto left = static_cast<qsizetype>(statuses.size()) - skipped;
      QString text = CountText(static_cast<qsizetype>(statuses.size()), QStringLiteral("riga"),
                               QStringLiteral("righe")) +
                     QStringLiteral(" nel file: ") +
                     (left > 0 ? QStringLiteral("%1 da programmare").arg(left)
                               : QStringLiteral("nessuna da programmare"));
      if (skipped > 0) {
        text += QStringLiteral(", ") +
                CountText(skipped, QStringLiteral("già programmata"),
                          QStringLiteral("già programmate")) +
                QStringLiteral(" in questo rapporto");
      }
      ShowStatus(text + QStringLiteral("."));
    } else if (day.reportFault) {
      ShowStatus(QStringLiteral("Il rapporto è rifiutato: nulla viene inviato."));
    } else {
      ShowStatus(QStringLiteral("Il file delle unità è rifiutato: nulla viene inviato."));
    }
  }
  rowsModel_->ShowQueue(queue_.get());
  UpdateTally();
  UpdateButtons();
}

// The ports come in list order, which becomes the order of the slots and of their panels.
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

// Looks for the ports again and, unlike the first listing at opening, also asks them whether a
// unit answers. The work is done on a thread, since waiting for silent ports would freeze the
// window.
void CProgrammazioneSerie::OnSearch() {
  if (searching_ || Running()) {
    return;
  }
  searching_ = true;
  UpdateButtons();
  ShowStatus(QStringLiteral("Ricerca del Tavio sulle porte, attendere ..."));
  if (search_.joinable()) {
    // The earlier thread has already posted its result, since searching_ is cleared by that very
    // result, so this waits at most for its function to return.
    search_.join();
  }
  const int mainPort = host_.mainWindowPort ? host_.mainWindowPort() : 0;
  PortFinder finder(host_.portScan);
  search_ = std::jthread([this, finder, mainPort] {
    const tavio::PortList list = finder.List();
    std::vector<FoundPort> asked;
    for (const FoundPort& port : list.ports) {
      // The main window's own port is listed but not asked, as a probe would disturb the link that
      // window uses. Its number was read before the thread began, on the window's thread.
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
          ShowStatus(list.ports.empty() ? QStringLiteral("Nessuna porta seriale trovata.")
                                        : CountText(static_cast<qsizetype>(list.ports.size()),
                                                    QStringLiteral("porta trovata"),
                                                    QStringLiteral("porte trovate")) +
                                              QStringLiteral("."));
        },
        Qt::QueuedConnection);
  });
}

// Rebuilds both port lists from what a search found. `answers` is empty after the listing at
// opening, and the entries then carry no reply. A ticked port that is no longer in the system
// loses its entry and with it its tick.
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
  // The modem's choice: the ports the system names, each by its adapter.
  const int modem = SmsModemPort();
  // The chosen modem port had to be read before this, because SmsModemPort looks at the current
  // entry of the list that is emptied here.
  smsModemList_->clear();
  for (const FoundPort& port : list.ports) {
    smsModemList_->addItem(
        PortName(port.number) + QStringLiteral("   ") +
            Utf8ToQString(port.adapter.name.empty() ? port.device : port.adapter.name),
        port.number);
  }
  // An empty combo box makes its first added entry the current one, so this is needed even when
  // the modem is gone: findData then gives -1, nothing is chosen and SmsModemPort falls back on
  // the stored port.
  smsModemList_->setCurrentIndex(smsModemList_->findData(modem));
  // Each new entry and tick would otherwise run the itemChanged handler, which counts ticks and
  // updates the buttons, on a half-built list. UpdateButtons is called once at the end instead.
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
  // Wide enough for its longest entry (up to half the screen; beyond, the
  // list scrolls and the entry's tooltip has it whole).
  const int entries = portList_->sizeHintForColumn(0) + 2 * portList_->frameWidth() +
                      portList_->verticalScrollBar()->sizeHint().width();
  portList_->setMinimumWidth(std::min(entries, AvailableArea(this).width() / 2));
  UpdateButtons();
}

// The one place that decides what can be pressed; it must be called after a change of the files,
// the ticks, the search or the run. Stop is available until a stop has been asked for, after which
// only the end of the slots is awaited.
void CProgrammazioneSerie::UpdateButtons() {
  const std::size_t ports = CheckedPorts().size();
  const bool running = Running();
  startButton_->setEnabled(!running && !searching_ && filesAccepted_ && queue_ != nullptr &&
                           !queue_->AllDone() && ports >= 1 && ports <= kMaxStationPorts);
  stopButton_->setEnabled(running && !station_->StopRequested());
  for (QWidget* control : choiceControls_) {
    control->setEnabled(!running);
  }
  // Must come after the loop: the button is one of choiceControls_, and the loop alone would
  // enable it while a search is still going on.
  searchButton_->setEnabled(!running && !searching_);
  // The labels are those of the file shown: none while a file is refused.
  const std::vector<RowStatus> statuses = queue_ ? queue_->Statuses() : std::vector<RowStatus>();
  labelsButton_->setEnabled(std::ranges::any_of(statuses, [](const RowStatus& status) {
    return status.state == RowState::Done || status.state == RowState::Skipped;
  }));
}

// Keeps an open modem for the length of one run. `shared` is built from the modem and the clock,
// so it has to be declared after both: members are built in the order of declaration and destroyed
// in reverse.
struct CProgrammazioneSerie::StationModem {
  explicit StationModem(OpenedSmsModem modem)
      : opened(std::move(modem)), shared(*opened.modem, clock, kSmsPollInterval) {}

  // How often the modem's list is read while some unit's answer is awaited.
  OpenedSmsModem opened;
  SteadyClock clock;
  SharedSmsModem shared;
};

// The stored port serves until the list is filled, and again when the wanted port is not in it.
// OpenSmsModem reads 0 as no port chosen.
int CProgrammazioneSerie::SmsModemPort() const {
  return smsModemList_->currentIndex() >= 0 ? smsModemList_->currentData().toInt()
                                            : storedSmsModem_;
}

// Returns the modem ready for the run, or null after telling why. The clashes of ports are looked
// for first, since they need no opening: the modem must share its port neither with a unit nor
// with the main window.
std::unique_ptr<CProgrammazioneSerie::StationModem> CProgrammazioneSerie::OpenSmsModem(
    const std::vector<int>& unitPorts) {
  // The reasons are added in red below the faults and warnings of the files, and go when the files
  // are next read. The null pointer it returns lets each check below end in one line.
  const auto refuse = [this](const std::vector<std::wstring>& lines) {
    for (const std::wstring& line : lines) {
      auto* item = new QListWidgetItem(ToQString(line), faultList_);
      item->setForeground(Qt::red);
    }
    ShowStatus(QStringLiteral("Prova SMS: il modem non può servire; nulla viene inviato."));
    return std::unique_ptr<StationModem>();
  };
  const int port = SmsModemPort();
  if (port == 0) {
    return refuse({L"Prova SMS: scegliere la porta del modem."});
  }
  const std::wstring name = PortName(port).toStdWString();
  const int mainPort = host_.mainWindowPort ? host_.mainWindowPort() : 0;
  if (std::ranges::find(unitPorts, port) != unitPorts.end()) {
    return refuse({L"Il modem e un Tavio sono sulla stessa porta " + name + L"."});
  }
  if (port == mainPort) {
    return refuse({L"Il modem è sulla porta della finestra principale " + name + L"."});
  }
  // The modem's replies may take seconds each: off this thread, the window
  // served meanwhile.
  std::wstring failure;
  std::optional<OpenedSmsModem> opened;
  // The service centre and the modem's number for a SIM that holds neither:
  // those "Prova SMS ..." keeps for this computer's modem.
  const SmsModemSetting remembered = ReadSmsModemSetting();
  const SmsModemSettings settings{.serviceCentre = remembered.serviceCentre,
                                  .ownNumber = remembered.ownNumber};
  RunServingWindows([&] {
    if (std::unique_ptr<Link> link =
            host_.openModemLink ? host_.openModemLink(port, failure) : nullptr) {
      opened = PrepareSmsModem(name, std::move(link), settings);
    }
  });
  // Still empty when no link could be had, and also when the host gives no way to open one; in
  // that second case `failure` has no text to add.
  if (!opened) {
    std::vector<std::wstring> lines{ModemOpenFailureText(name)};
    if (!failure.empty()) {
      lines.push_back(failure);
    }
    return refuse(lines);
  }
  if (!opened->state.Ready()) {
    return refuse(ModemNotReadyLines(*opened));
  }
  // This check needs both the queue and the number found on the modem, so it can only be made
  // after the opening. An empty text means no objection.
  if (const std::wstring refusal = ModemCallerRefusal(*queue_, opened->state.ownNumber);
      !refusal.empty()) {
    return refuse({refusal});
  }
  return std::make_unique<StationModem>(std::move(*opened));
}

// Takes what a run needs step by step: files, choices, modem, report lock, registry, the main
// window's consent, then the links. Until the consent a refusal just returns, and the local
// variables let go of what they hold. After it, a way out must also call stationEnded. The members
// that mark a run are set last, so a failed start leaves no station behind.
void CProgrammazioneSerie::OnStart() {
  if (Running()) {
    return;
  }
  // The files as they are now, with the POD code already given, if any.
  const std::wstring given = queue_ ? queue_->GivenPodCode() : std::wstring();
  // Destroys the queue, which is why the waiting POD code was copied out just before.
  ReadFiles();
  if (!filesAccepted_ || !queue_) {
    return;
  }
  if (!given.empty()) {
    std::wstring refusal;
    // The refusal is not shown: if the files changed and no longer take this code, the new queue
    // is left without one and UpdatePodHint removes the answer that promised it to the next unit.
    queue_->GivePodCode(given, refusal);
  }
  UpdatePodHint();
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
    // Ports 3 and 5 give "COM3, COM5", the text under which the report is locked.
    portNames += (portNames.empty() ? L"" : L", ") + PortName(port).toStdWString();
  }
  // The modem before anything else is taken: one that cannot serve is
  // told, reason by reason, with the files' faults, and nothing is sent.
  std::unique_ptr<StationModem> modem;
  if (smsTestBox_->isChecked()) {
    modem = OpenSmsModem(ports);
    if (!modem) {
      return;
    }
  }
  auto lock = ReportLock::Take(ReportFile(), portNames);
  if (const auto* holder = std::get_if<ReportLock::Holder>(&lock)) {
    ShowStatus(ToQString(ReportLock::HeldText(*holder)) + QStringLiteral(": nulla viene inviato."));
    return;
  }
  // The registry of this computer: a station whose rows it cannot claim does not start.
  std::wstring registryRefusal;
  std::unique_ptr<StationLedger> ledger =
      OpenRegistryStationLedger(ParseRegistryLocation(ReadRegistrySetting()), registryRefusal,
                                DesktopRegistryPasswordPrompt());
  // The text decides and not the pointer: a null ledger without a refusal is accepted, and the
  // station then gets a null pointer for it.
  if (!registryRefusal.empty()) {
    ShowStatus(ToQString(registryRefusal) + QStringLiteral("; nulla viene inviato."));
    return;
  }
  // Asked after the other checks, so that the main window is not disturbed for a run that would be
  // refused anyway. A host without this function counts as consent.
  if (host_.stationStarting && !host_.stationStarting(ports)) {
    ShowStatus(
        QStringLiteral("Un'operazione della finestra principale è in corso: riprovare alla "
                       "sua fine."));
    return;
  }
  StoreChoices();

  // The station receives the relay by reference and the ledger and the modem by pointer, so all
  // three must exist before it and outlast it. Moving the owners into members does not move the
  // objects, and the addresses stay valid.
  relay_ = std::make_unique<Relay>(*this);
  ledger_ = std::move(ledger);
  StationSettings settings = std::get<StationSettings>(start);
  if (modem) {
    settings.smsModem = &modem->shared;
    settings.smsTimeout = std::chrono::seconds(smsTimeoutBox_->value());
  }
  smsModem_ = std::move(modem);
  // Kept in a local variable until each port is open; only then does it become station_, which the
  // timer, Stop and closing look at.
  auto station = std::make_unique<Station>(*queue_, settings, *relay_, ledger_.get());
  std::vector<StationPort> stationPorts;
  for (const int port : ports) {
    stationPorts.push_back({PortName(port).toStdWString(), port, {}});
  }
  StationLinks links = OpenStationLinks(stationPorts);
  if (links.failedPort) {
    // failedPort is an index into the ports asked for and not a COM number: with ports 3 and 5,
    // index 1 names COM5.
    QString why =
        QStringLiteral("Impossibile aprire la porta %1").arg(PortName(ports[*links.failedPort]));
    if (!links.failureDetail.empty()) {
      why += QStringLiteral(": ") + Utf8ToQString(links.failureDetail);
    }
    ShowStatus(why + QStringLiteral("; nulla è stato inviato."));
    // Undone in this order because the station refers to the other three. The host is then told
    // that the run is over, as it had already agreed to it.
    station.reset();
    smsModem_.reset();
    ledger_.reset();
    relay_.reset();
    if (host_.stationEnded) {
      host_.stationEnded();
    }
    return;
  }
  for (std::size_t i = 0; i < stationPorts.size(); ++i) {
    // Links and names share an index, so each slot gets the link that was opened under its own
    // name.
    station->AddSlot(std::move(links.links[i]), stationPorts[i].name);
  }

  // State of the run before goes here: its records, the mark that a report failure was told, a
  // pending close and the end time. Without the reset of runEnd_ the pace would be reckoned up to
  // the end of the old run.
  units_.clear();
  reportFailureTold_ = false;
  closeWhenStopped_ = false;
  runStart_ = std::chrono::steady_clock::now();
  runEnd_.reset();
  panels_.clear();
  for (std::size_t i = 0; i < panelSlots_.size(); ++i) {
    QGroupBox* panel = panelSlots_[i];
    // With 3 ports the first three panels are titled and shown and the rest hidden. A verdict from
    // the run before is hidden too, so that it is not taken for one of this run.
    if (i < ports.size()) {
      panel->setTitle(PortName(ports[i]));
      panel->findChild<QLabel*>(QStringLiteral("step"))
          ->setText(ToQString(StationStepName(StationStep::WaitDevice)));
      panel->findChild<QLabel*>(QStringLiteral("verdict"))->hide();
      panels_[PortName(ports[i])] = panel;
      panel->show();
    } else {
      panel->hide();
    }
  }
  station_ = std::move(station);
  // Held as a member until CheckFinished, so that another station cannot take the same report
  // while this one runs.
  reportLock_.emplace(std::move(std::get<ReportLock>(lock)));
  // From here the slots tell their progress, but the calls are queued: the first is handled after
  // this method has returned, with panels and members already in place.
  station_->Start();
  finishPoll_->start();
  ShowStatus(QStringLiteral("Stazione avviata su ") +
             CountText(static_cast<qsizetype>(ports.size()), QStringLiteral("porta"),
                       QStringLiteral("porte")) +
             QStringLiteral(": collegare i Tavio."));
  UpdateButtons();
  rowsModel_->Refresh();
  UpdateTally();
  podEdit_->setFocus();
  emit RunningChanged(true);
}

// Only asks for the stop and returns at once. The end is noticed by the timer, through
// CheckFinished, so the window stays served while the slots finish their steps.
void CProgrammazioneSerie::OnStop() {
  if (!station_ || station_->StopRequested()) {
    return;
  }
  station_->RequestStop();
  ShowStatus(
      QStringLiteral("Arresto: ogni porta termina il passo in corso, poi la stazione si ferma."));
  UpdateButtons();
}

// Gives the scanned code to the queue, which keeps it for the next unit. An empty field is passed
// over, so a stray Enter does not wipe the answer on show.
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
    // RowOfPod gives an index into the queue, while the operator is told the row's own number in
    // the file; 0 stands for a code that the lookup does not find.
    podAnswer_->setText(
        QStringLiteral("Riga %1 alla prossima unità.").arg(row ? queue_->Row(*row).row : 0));
    podHintShown_ = true;
    podEdit_->clear();  // ready for the next scan
    return;
  }
  podHintShown_ = false;
  // The refused code stays readable but selected, so the next scan replaces it instead of being
  // added to its end.
  podEdit_->selectAll();
}

void CProgrammazioneSerie::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The frame the window system draws around it stays on the screen too.
  KeepInsideOnceFramed(*this);
}

bool CProgrammazioneSerie::eventFilter(QObject* watched, QEvent* event) {
  if (watched == podEdit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OnPodScanned();
      return true;  // taken here: no button is pressed by it
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Null for a port without a panel in the latest run, which callers must allow for.
QGroupBox* CProgrammazioneSerie::PortPanel(const QString& port) const {
  const auto found = panels_.find(port);
  return found == panels_.end() ? nullptr : found->second;
}

// Runs on the window's thread for each message of a slot. It updates the panel at once but leaves
// the table to ScheduleRefresh, and only when the message has no detail, since details may come
// often within one step.
void CProgrammazioneSerie::ShowProgress(const SlotProgress& progress) {
  if (QGroupBox* panel = PortPanel(ToQString(progress.port))) {
    // The title names the port and its unit's row; the text its step and
    // what the step's operation says.
    QString title = ToQString(progress.port);
    // Row 0 means that the port has no unit's row yet, and the title is the port alone; with row
    // 12 it reads like "COM5 - riga 12 - IT001E00000000W".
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
    // The port's last verdict stays until the next unit is on the port.
    if (UnitOnPort(progress.step)) {
      panel->findChild<QLabel*>(QStringLiteral("verdict"))->hide();
    }
  }
  if (progress.detail.empty()) {
    ScheduleRefresh();  // a step changed: the row's state may have
  }
  UpdatePodHint();
}

// Removes the promise "alla prossima unità" once the queue no longer holds the code, for instance
// because a slot has taken it. A refusal stays on show, because OnPodScanned leaves podHintShown_
// false for it.
void CProgrammazioneSerie::UpdatePodHint() {
  if (podHintShown_ && (!queue_ || queue_->GivenPodCode().empty())) {
    podAnswer_->clear();
    podHintShown_ = false;
  }
}

// Keeps the record first, since the pace, the final count and the labels are drawn from units_,
// then shows the verdict and starts the unit's PDF. Failed units are kept and get a PDF as well.
void CProgrammazioneSerie::ShowUnitEnded(const UnitRecord& record, bool reportWritten) {
  units_.push_back(record);
  rowsModel_->UnitEnded(record);
  if (QGroupBox* panel = PortPanel(ToQString(record.port))) {
    // What the operator does with the unit in hand: label it or set it aside.
    auto* verdict = panel->findChild<QLabel*>(QStringLiteral("verdict"));
    const QString text =
        record.ok ? QStringLiteral("OK — etichetta pronta")
                  : QStringLiteral("FALLITO — mettere da parte: ") + ToQString(record.verdict);
    verdict->setText(text);
    verdict->setToolTip(text);
    QPalette colours = verdict->palette();
    colours.setColor(QPalette::Window, record.ok ? kStationOkColour : kStationFailedColour);
    // The text colour is set together with the background: the text colour of a dark theme might
    // not be readable on it.
    colours.setColor(QPalette::WindowText, Qt::black);
    verdict->setPalette(colours);
    verdict->show();
  }
  // Told once a run, so that later failures do not keep overwriting the status line; the number of
  // lines not written is given at the end by CheckFinished.
  if (!reportWritten && !reportFailureTold_) {
    reportFailureTold_ = true;
    ShowStatus(QStringLiteral("Impossibile scrivere il registro <%1>.")
                   .arg(QDir::toNativeSeparators(reportEdit_->text().trimmed())));
  }
  std::error_code error;
  // The error is not looked at here: without the folder the PDF cannot be written, and
  // WriteUnitReport tells that failure with the file's name.
  std::filesystem::create_directories(RapportiFolder(), error);
  WriteUnitReport(record, RapportiFolder() / UnitReportName(record));
  ScheduleRefresh();
  // The first unit that ends well can make the label button available while the run goes on.
  UpdateButtons();
  UpdateTally();
}

// The first call starts the timer and those that follow are absorbed: calls at 0, 20 and 40 ms
// give one refresh at about 50 ms. The timer is not started anew, so a steady stream of steps
// cannot put the refresh off.
void CProgrammazioneSerie::ScheduleRefresh() {
  if (refreshPending_) {
    return;
  }
  refreshPending_ = true;
  QTimer::singleShot(kRefreshDelayMs, this, [this] {
    refreshPending_ = false;
    rowsModel_->Refresh();
    UpdateTally();
    UpdatePodHint();
  });
}

// The pace appears once a run has started and counts the failed units too. It is reckoned up to
// now while the run lasts and up to runEnd_ afterwards, so that it stands still once the station
// has stopped.
void CProgrammazioneSerie::UpdateTally() {
  if (!queue_) {
    tally_->clear();
    return;
  }
  std::optional<double> pace;
  if (runStart_) {
    const auto until = runEnd_.value_or(std::chrono::steady_clock::now());
    pace = UnitsPerHour(units_.size(), until - *runStart_);
  }
  const QString text = TallyText(TallyRows(queue_->Statuses()), pace);
  // The timer comes here ten times a second, so the label is touched only when its text differs.
  if (tally_->text() != text) {
    tally_->setText(text);
  }
}

// Called when another row is chosen and when the model changes, so the line follows the selected
// row's state during a run; with no current row it is emptied.
void CProgrammazioneSerie::UpdateDetails() {
  const QModelIndex current = table_->selectionModel()->currentIndex();
  const QString text = current.isValid() ? rowsModel_->RowDetails(current.row()) : QString();
  details_->setText(text);
}

// Polled by the timer, it ends the run on the window's thread. What must stay in order: deliver
// the last messages, wait for the threads, read the figures, release the objects, tell the host,
// and only then close if that was asked.
void CProgrammazioneSerie::CheckFinished() {
  if (!station_) {
    return;
  }
  if (!station_->Finished()) {
    UpdateTally();  // the units per hour go on falling between units
    return;
  }
  // What the slots told before they ended is shown before the end.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  // By now the last queued calls have been handled, so units_ is complete; a record arriving later
  // would be missing from the count in the status line.
  finishPoll_->stop();
  station_->Wait();
  // Read before the reset, as the figure goes with the station.
  const std::size_t unwritten = station_->UnwrittenReportLines();
  // The station goes first because it refers to the modem, the ledger and the relay; the report
  // lock is held until its slots have written their last lines.
  station_.reset();
  smsModem_.reset();  // the modem's port closed once every slot has ended
  ledger_.reset();
  reportLock_.reset();
  relay_.reset();
  const auto ok = std::ranges::count_if(units_, [](const UnitRecord& u) { return u.ok; });
  if (unwritten > 0) {
    ShowStatus(QStringLiteral("Stazione ferma: %1 unità OK su %2. %3 del registro non scritte "
                              "in <%4>.")
                   .arg(ok)
                   .arg(units_.size())
                   .arg(unwritten == 1 ? QStringLiteral("1 riga")
                                       : QStringLiteral("%1 righe").arg(unwritten))
                   .arg(QDir::toNativeSeparators(reportEdit_->text().trimmed())));
  } else {
    ShowStatus(QStringLiteral("Stazione ferma: %1 unità OK su %2.").arg(ok).arg(units_.size()));
  }
  // Set before UpdateTally below, so that the pace shown there is already the final one.
  runEnd_ = std::chrono::steady_clock::now();
  if (host_.stationEnded) {
    host_.stationEnded();
  }
  rowsModel_->Refresh();
  UpdateTally();
  UpdateButtons();
  emit RunningChanged(false);
  if (closeWhenStopped_) {
    // The flag is cleared first and the close comes last: with the station gone closeEvent lets
    // the window go, and RunningChanged(false) has already been sent.
    closeWhenStopped_ = false;
    close();
  }
}

void CProgrammazioneSerie::ShowStatus(const QString& text) {
  status_->setText(text);
  status_->setToolTip(text);
}

// During a run the event is refused in every case. If a stop is already under way the wish is only
// noted; otherwise the operator is asked, and a yes asks for the stop too. CheckFinished then
// closes the window.
void CProgrammazioneSerie::closeEvent(QCloseEvent* event) {
  if (Running()) {
    // The window goes once every slot has ended, its units recorded.
    event->ignore();
    if (station_->StopRequested()) {
      closeWhenStopped_ = true;
      ShowStatus(QStringLiteral("La finestra si chiude alla fine della stazione."));
    } else if (Ask(kCloseStationWindowQuestion)) {
      // The message box serves events while it is open, so CheckFinished may have ended the run
      // meanwhile. Setting the flag then would have no effect, as the timer that acts on it has
      // stopped.
      if (Running()) {
        closeWhenStopped_ = true;
        OnStop();
      } else {
        close();  // the station ended while the question was asked
      }
    }
    return;
  }
  // A window left without accepted files and without a ticked port does not overwrite the choices
  // of an earlier time.
  if (filesAccepted_ || !CheckedPorts().empty()) {
    StoreChoices();
  }
  QWidget::closeEvent(event);
}

bool CProgrammazioneSerie::Ask(std::wstring_view question) const {
  if (host_.askYesNo) {
    return host_.askYesNo(question);
  }
  // The second button, No, is the default, so an Enter pressed by chance does not stop the
  // station.
  return RunMessageBox(question, L"Tavio", kMbIconQuestion | kMbYesNo | kMbDefButton2) == kIdYes;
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
  // The closure owns copies of the record and the path, since both may be gone when a pool thread
  // gets to it, and the window is held by a QPointer, as it can be closed in the meantime.
  QThreadPool::globalInstance()->start([window, record, file] {
    std::error_code error;
    std::filesystem::path target = file;
    // An existing report is kept: if "a.pdf" is there, "a-2.pdf" is tried, then "a-3.pdf". With
    // the error code given, exists answers false on a failure instead of throwing, which ends the
    // loop and leaves the failure to the writing.
    for (int number = 2; std::filesystem::exists(target, error); ++number) {
      target =
          file.parent_path() / (file.stem().wstring() + L"-" + std::to_wstring(number) + L".pdf");
    }
    if (WriteUnitReportPdf(record, target)) {
      return;
    }
    // Sent to the application, which is still there when the window is not. The pointer is tested
    // on the thread that destroys windows, so the window cannot vanish between the test and its
    // use.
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

// Collects one record for each row that was programmed, in file order and not in the order of
// ending. Rows done in this run come from units_, rows passed over from the report file; a row
// found in neither gets no label.
std::vector<UnitRecord> CProgrammazioneSerie::LabelUnits() const {
  std::vector<UnitRecord> labels;
  if (!queue_) {
    return labels;
  }
  const std::vector<RowStatus> statuses = queue_->Statuses();
  std::vector<ProvisionedUnit> reported;
  if (std::ranges::any_of(
          statuses, [](const RowStatus& status) { return status.state == RowState::Skipped; })) {
    // The report is read only when some row is Skipped, as the others do not need it.
    reported = LoadProvisionedUnits(ReportFile());
  }
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const std::wstring pod = PodKey(queue_->Row(i).PodCode());
    const auto samePod = [&pod](const auto& unit) { return PodKey(unit.podCode) == pod; };
    if (statuses[i].state == RowState::Done) {
      // Searched from the end, so that a unit recorded more than once gives its latest good
      // record. Both codes go through PodKey, so that they are compared in the same form.
      const auto ended = std::ranges::find_if(
          units_.rbegin(), units_.rend(), [&](const UnitRecord& u) { return u.ok && samePod(u); });
      if (ended != units_.rend()) {
        labels.push_back(*ended);
      }
    } else if (statuses[i].state == RowState::Skipped) {
      if (const auto line = std::ranges::find_if(reported, samePod); line != reported.end()) {
        UnitRecord unit;
        unit.podCode = line->podCode;
        unit.simNumber = line->simNumber;
        // A report line without a readable time gets the present one, since a record needs some
        // time of ending. Fields that the line does not supply keep their defaults.
        unit.ended = line->ended.value_or(std::chrono::system_clock::now());
        unit.ok = true;
        unit.verdict = L"OK";
        labels.push_back(std::move(unit));
      }
    }
  }
  return labels;
}

// Prints the labels of the rows done so far, during a run as well. The list is taken before the
// dialog opens, so units that end while the dialog is open are not on the paper.
void CProgrammazioneSerie::PrintLabels() {
  const std::vector<UnitRecord> labels = LabelUnits();
  if (labels.empty()) {
    ShowStatus(QStringLiteral("Nessuna etichetta da stampare."));
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Etichette Tavio"));
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Stampa etichette"));
  // Qt's own print dialog names the PDF file it prints to in a field of its
  // own: it starts in Documenti/Tavio, beside the report. (The system's
  // dialog on Windows has no such field: its PDF printer asks.)
  if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) {
    // Only a proposal in the field, which the operator can change. A folder that cannot be made is
    // not told here; it shows as a failed print.
    const std::filesystem::path folder = host_.documentsFolder / "Tavio";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    file->setText(ToQString(PathToWide((folder / "Etichette Tavio.pdf").make_preferred())));
  }
  const int answer = host_.runPrintDialog ? host_.runPrintDialog(dialog) : dialog.exec();
  if (answer != QDialog::Accepted) {
    return;
  }
  // The count that comes back decides the message: 0 or less is told as a failure, since the list
  // was not empty.
  const int printed = PaintLabels(labels, printer);
  ShowStatus(printed > 0 ? CountText(printed, QStringLiteral("etichetta stampata"),
                                     QStringLiteral("etichette stampate")) +
                               QStringLiteral(".")
                         : QStringLiteral("Impossibile stampare le etichette."));
}

}  // namespace tavio
