// "Programmazione in serie": the station window opened from its menu command,
// fed with files and ports, running units on tavio-sim's port (COM1, handed
// over by the main window) while the main window's device commands wait.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "app/CommandIds.h"
#include "app/DeviceCommands.h"
#include "app/MainFrame.h"
#include "app/ProgrammazioneSerie.h"
#include "app/QtText.h"
#include "base/PathText.h"
#include "config/ConfigDocument.h"
#include "operations/SafetyNet.h"
#include "registry/RegistryPlace.h"
#include "station/StationChoices.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/sms/ModemScript.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Lets the tool run until `done` holds or `seconds` have passed; whether it held.
bool RunUntil(const std::function<bool()>& done, double seconds) {
  return RunEventsUntil(done, seconds, 20);
}

// The files of a day's run in a folder of the test: the base configuration,
// a units file, and the simulator's own list of the units it plays.
class StationFiles {
 public:
  StationFiles() {
    ConfigDocument base;
    base.New();
    EXPECT_FALSE(base.SaveAs(Base()).has_value());
  }
  std::filesystem::path Base() const { return dir_.Path() / "base.txt"; }
  std::filesystem::path Units() const { return dir_.Path() / "unità.csv"; }
  std::filesystem::path SimUnits() const { return dir_.Path() / "sim-units.txt"; }
  std::filesystem::path Report() const { return dir_.Path() / "registro.csv"; }
  // Every command line the simulator took (its --received log).
  std::filesystem::path Received() const { return dir_.Path() / "ricevuti.txt"; }

  void WriteUnits(const std::string& csv) const { WriteFile(Units(), csv); }
  void WriteSimUnits(const std::string& lines) const { WriteFile(SimUnits(), lines); }

 private:
  TempDir dir_{"tavio-station"};
};

// Three rows, the first two as a spreadsheet set to Italian saves them.
constexpr const char* kThreeRows =
    "codice POD;numeri;note\r\n"
    "IT001E00000001;3351234567;banco 1\r\n"
    "IT001E00000002;3351234568;banco 1\r\n"
    "IT001E00000003;3351234569;banco 2\r\n";

// One row, for a unit whose read-back differs (it keeps its POD code), then
// a unit that ends OK.
constexpr const char* kOneRow = "codice POD;numeri\r\nIT001E00000001;3351234567\r\n";
// The second unit comes well after the station has seen the first go (two
// silent probes and their pauses), so the port is seen waiting between them.
constexpr const char* kFailedThenOk =
    "--number +393330000001 --keep-pod --unplug-after-vivo 2\n"
    "--number +393330000002 --unplug-after-vivo 2 --gap 8000\n";

// The station's registry (with the data folder it is in) of each test's
// own: one test's units are not known as done in the next (under Windows
// the tests share one process).
class OwnDataFolder {
 public:
  OwnDataFolder() : oldData_(Old("XDG_DATA_HOME")), oldLocal_(Old("LOCALAPPDATA")) {
    qputenv("XDG_DATA_HOME", folder_.Path().string().c_str());
    qputenv("LOCALAPPDATA", folder_.Path().string().c_str());
  }
  ~OwnDataFolder() {
    Restore("XDG_DATA_HOME", oldData_);
    Restore("LOCALAPPDATA", oldLocal_);
  }
  OwnDataFolder(const OwnDataFolder&) = delete;
  OwnDataFolder& operator=(const OwnDataFolder&) = delete;

 private:
  static std::optional<QByteArray> Old(const char* name) {
    return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                           : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<QByteArray>& value) {
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }

  std::optional<QByteArray> oldData_;
  std::optional<QByteArray> oldLocal_;
  TempDir folder_{"tavio-station-data"};
};

class StationWindowTest : public testing::Test {
 protected:
  // The tool on tavio-sim playing `simUnits`, its station window opened
  // from the menu with the test's files, COM1 listed and checked.
  // With `modemPort`, that port is listed too, for the GSM modem.
  void Open(const std::string& simUnits, const std::string& units, int modemPort = 0) {
    // The window starts from the choices stored last; each test from the
    // defaults (under Windows every case runs in one process, whose
    // settings the cases before it left).
    ASSERT_TRUE(WriteStationChoices(StationChoices{}));
    files_.WriteSimUnits(simUnits);
    files_.WriteUnits(units);
    tool_ = std::make_unique<ToolUnderTest>(std::vector<std::string>{
        "--units", files_.SimUnits().string(), "--received", files_.Received().string()});
    tool_->ListSimPort();
    if (modemPort != 0) {
      tool_->ListPort(modemPort, "/dev/tavio-test-modem");
    }
    tool_->Trigger(kCmdProvisioningStation);
    window_ = tool_->App().StationWindow();
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(window_->isVisible());
    window_->UnitsFileEdit()->setText(ToQString(PathToWide(files_.Units())));
    window_->BaseFileEdit()->setText(ToQString(PathToWide(files_.Base())));
    window_->ReportFileEdit()->setText(ToQString(PathToWide(files_.Report())));
    window_->SignalTimeBox()->setValue(2);
    window_->LoadFiles();
    // "Cerca" is disabled while the ports are being looked up.
    ASSERT_TRUE(RunUntil(
        [this] { return window_->SearchButton()->isEnabled() && window_->PortList()->count() > 0; },
        20))
        << "COM1 was not listed";
    QListWidgetItem* com1 = window_->PortList()->item(0);
    ASSERT_TRUE(com1->text().startsWith(QStringLiteral("COM1"))) << com1->text().toStdString();
    com1->setCheckState(Qt::Checked);
  }

  // "Avvia": the station runs.
  void StartStation() {
    window_->StartButton()->click();
    ASSERT_TRUE(window_->Running()) << window_->StatusLabel()->text().toStdString();
  }

  // The lines of the list of the files' faults (and warnings), in order.
  QStringList FaultLines() const {
    QStringList lines;
    for (int i = 0; i < window_->FaultList()->count(); ++i) {
      lines << window_->FaultList()->item(i)->text();
    }
    return lines;
  }

  int RowCount() const { return window_->RowTable()->model()->rowCount(); }
  QString Cell(int row, int column) const {
    const QModelIndex cell = window_->RowTable()->model()->index(row, column);
    return cell.isValid() ? cell.data().toString() : QStringLiteral("<none>");
  }
  QColor Colour(int row) const {
    const QModelIndex cell =
        window_->RowTable()->model()->index(row, CProgrammazioneSerie::kColState);
    return qvariant_cast<QBrush>(cell.data(Qt::BackgroundRole)).color();
  }
  bool DeviceCommandsEnabled(bool enabled) const {
    for (unsigned id : kDeviceCommands) {
      if (tool_->CommandEnabled(id) != enabled) {
        return false;
      }
    }
    return true;
  }
  void WaitForTheEnd(double seconds) {
    ASSERT_TRUE(RunUntil([this] { return !window_->Running(); }, seconds))
        << "the station still runs; status: " << window_->StatusLabel()->text().toStdString();
  }

  OwnDataFolder dataFolder_;
  StationFiles files_;
  std::unique_ptr<ToolUnderTest> tool_;
  CProgrammazioneSerie* window_ = nullptr;
};

// A units file with a duplicate POD and a POD too long is listed fault by
// fault and cannot be started; the same file corrected can.
TEST_F(StationWindowTest, ARefusedUnitsFileListsItsFaultsAndStartStaysDisabled) {
  Open("--number +393330000001\n",
       "codice POD;numeri\r\n"
       "IT001E00000001;3351234567\r\n"
       "IT001E00000001;3351234568\r\n"
       "IT001E000000000099;3351234569\r\n");
  const QStringList faults = FaultLines();
  const std::string listed = faults.join('\n').toStdString();
  ASSERT_GE(faults.size(), 2) << listed;
  EXPECT_FALSE(faults.filter(QStringLiteral("Riga 3")).isEmpty()) << listed;
  EXPECT_FALSE(faults.filter(QStringLiteral("Riga 4, colonna")).isEmpty()) << listed;
  EXPECT_FALSE(window_->StartButton()->isEnabled());
  EXPECT_EQ(RowCount(), 0);

  files_.WriteUnits(kThreeRows);
  window_->LoadFiles();
  EXPECT_EQ(window_->FaultList()->count(), 0);
  EXPECT_TRUE(window_->StartButton()->isEnabled());
  EXPECT_EQ(RowCount(), 3);
  EXPECT_EQ(Cell(2, CProgrammazioneSerie::kColPod), QStringLiteral("IT001E00000003"));
}

// A row's text longer than one SMS is listed as a warning; the file is
// accepted and the station can start.
TEST_F(StationWindowTest, SmsLengthWarningsAreListedAndStartStaysEnabled) {
  Open("--number +393330000001\n",
       "codice POD;comando reset\r\n"
       "IT001E00000001;RESET UTENZA $POD ATTIVIT\xC3\x80\r\n"
       "IT001E00000002;\r\n");
  const QStringList listed = FaultLines();
  EXPECT_EQ(listed, QStringList{QStringLiteral(
                        "Avviso: Riga 2, colonna \"comando reset\": Il comando reset è in UCS-2 "
                        "per il carattere «À»: al massimo 70 caratteri per SMS (ora 37, 1 SMS)")})
      << listed.join('\n').toStdString();
  EXPECT_TRUE(window_->StartButton()->isEnabled());
  EXPECT_EQ(RowCount(), 2);
}

// Two units plugged in one after the other on the main window's port: both
// rows end OK (green) in the table and in the report; meanwhile the main
// window's device commands are disabled and its port handed over, then both
// come back. The window's choices are remembered for the next opening.
TEST_F(StationWindowTest, TwoUnitsOnOnePortEndOkWhileTheMainWindowWaits) {
  Open(
      "--number +393330000001 --unplug-after-vivo 2\n"
      "--number +393330000002 --unplug-after-vivo 2 --gap 5000\n",
      "codice POD;numeri\r\n"
      "IT001E00000001;3351234567\r\n"
      "IT001E00000002;3351234568\r\n");
  ASSERT_TRUE(window_->StartButton()->isEnabled());
  ASSERT_TRUE(tool_->PortOpen());
  window_->StartButton()->click();
  ASSERT_TRUE(window_->Running()) << window_->StatusLabel()->text().toStdString();
  EXPECT_TRUE(DeviceCommandsEnabled(false));
  EXPECT_FALSE(tool_->PortOpen()) << "the main window kept COM1 while the station ran";
  EXPECT_FALSE(window_->StartButton()->isEnabled());
  EXPECT_TRUE(window_->StopButton()->isEnabled());
  ASSERT_NE(window_->PortPanel(QStringLiteral("COM1")), nullptr);
  EXPECT_TRUE(window_->PortPanel(QStringLiteral("COM1"))->isVisible());

  // While the first unit runs, its row is yellow.
  ASSERT_TRUE(RunUntil(
      [this] { return Cell(0, CProgrammazioneSerie::kColState) == QStringLiteral("In corso"); },
      30));
  EXPECT_EQ(Colour(0), QColor(255, 235, 156));
  EXPECT_TRUE(DeviceCommandsEnabled(false));

  WaitForTheEnd(120);
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(row, CProgrammazioneSerie::kColState), QStringLiteral("OK"));
    EXPECT_EQ(Cell(row, CProgrammazioneSerie::kColVerdict), QStringLiteral("OK"));
    EXPECT_EQ(Cell(row, CProgrammazioneSerie::kColPort), QStringLiteral("COM1"));
    EXPECT_TRUE(
        Cell(row, CProgrammazioneSerie::kColSignal).startsWith(QStringLiteral("CSQ medio 18")))
        << Cell(row, CProgrammazioneSerie::kColSignal).toStdString();
    EXPECT_EQ(Colour(row), QColor(198, 239, 206));
  }
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColSim), QStringLiteral("+393330000001"));
  EXPECT_EQ(Cell(1, CProgrammazioneSerie::kColSim), QStringLiteral("+393330000002"));
  ASSERT_EQ(window_->Units().size(), 2u);
  const std::string report = ReadAll(files_.Report());
  EXPECT_NE(report.find("IT001E00000001"), std::string::npos) << report;
  EXPECT_NE(report.find("IT001E00000002"), std::string::npos) << report;
  // Each unit's journal line names the POD sent and the unit's own SIM.
  const std::string journal = ReadAll(JournalFileIn(tool_->DocumentsFolder()));
  for (const char* unit :
       {"\"IT001E00000001\";\"'+393330000001\";\"Programmazione in serie\";\"OK\"",
        "\"IT001E00000002\";\"'+393330000002\";\"Programmazione in serie\";\"OK\""}) {
    EXPECT_NE(journal.find(unit), std::string::npos) << unit << "\n" << journal;
  }
  // Each unit's PDF report, written on a pool thread beside the window's work.
  for (const UnitRecord& unit : window_->Units()) {
    const std::filesystem::path pdf = window_->RapportiFolder() / window_->UnitReportName(unit);
    const auto start = [&pdf] {
      std::ifstream in(pdf, std::ios::binary);
      std::string bytes(5, '\0');
      in.read(bytes.data(), 5);
      return bytes;
    };
    EXPECT_TRUE(RunUntil([&] { return start() == "%PDF-"; }, 20)) << pdf;
  }
  EXPECT_TRUE(DeviceCommandsEnabled(true));
  EXPECT_TRUE(tool_->PortOpen()) << "the main window did not take COM1 back";
  EXPECT_FALSE(window_->StartButton()->isEnabled()) << "every row is done: nothing to start";

  // The next opening starts from the same choices.
  window_->close();
  EXPECT_FALSE(window_->isVisible());
  StationWindowHost host;
  host.documentsFolder = tool_->DocumentsFolder();
  CProgrammazioneSerie again(host);
  EXPECT_EQ(again.UnitsFileEdit()->text(), ToQString(PathToWide(files_.Units())));
  EXPECT_EQ(again.BaseFileEdit()->text(), ToQString(PathToWide(files_.Base())));
  EXPECT_EQ(again.ReportFileEdit()->text(), ToQString(PathToWide(files_.Report())));
  EXPECT_EQ(again.SignalTimeBox()->value(), 2);
  EXPECT_EQ(again.MinSignalBox()->value(), 10);
  ASSERT_EQ(again.PortList()->count(), 1);
  EXPECT_EQ(again.PortList()->item(0)->text(), QStringLiteral("COM1"));
  EXPECT_EQ(again.PortList()->item(0)->checkState(), Qt::Checked);
}

// A unit whose read-back differs fails and its row waits again (red, with the
// verdict); the next unit takes the row, which then shows that unit and not
// the failure before it, and ends OK.
TEST_F(StationWindowTest, ARowTakenAgainShowsItsNewUnitNotTheFailureBefore) {
  Open(kFailedThenOk, kOneRow);
  ASSERT_NO_FATAL_FAILURE(StartStation());

  ASSERT_TRUE(RunUntil(
      [this] { return Cell(0, CProgrammazioneSerie::kColState) == QStringLiteral("Da ripetere"); },
      60))
      << Cell(0, CProgrammazioneSerie::kColState).toStdString();
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColSim), QStringLiteral("+393330000001"));
  EXPECT_TRUE(Cell(0, CProgrammazioneSerie::kColVerdict).startsWith(QStringLiteral("Rilettura")))
      << Cell(0, CProgrammazioneSerie::kColVerdict).toStdString();

  ASSERT_TRUE(RunUntil(
      [this] { return Cell(0, CProgrammazioneSerie::kColState) == QStringLiteral("In corso"); },
      60));
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColSim), QStringLiteral("+393330000002"));
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColVerdict), QString());
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColSignal), QString());

  WaitForTheEnd(60);
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColState), QStringLiteral("OK"));
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColSim), QStringLiteral("+393330000002"));
  EXPECT_TRUE(Cell(0, CProgrammazioneSerie::kColSignal).startsWith(QStringLiteral("CSQ medio 18")))
      << Cell(0, CProgrammazioneSerie::kColSignal).toStdString();
}

// The window's "Identifica il modulo (IMEI)" is what the station runs with:
// ticked, each module is asked in AT mode right before the file; unticked,
// never.
class StationWindowModuleTest : public StationWindowTest,
                                public testing::WithParamInterface<bool> {};

TEST_P(StationWindowModuleTest, TheModuleIsAskedAsTheWindowSays) {
  const bool ticked = GetParam();
  Open("--number +393330000001 --unplug-after-vivo 2\n", kOneRow);
  window_->IdentifyModuleBox()->setChecked(ticked);
  ASSERT_NO_FATAL_FAILURE(StartStation());
  WaitForTheEnd(60);
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColState), QStringLiteral("OK"))
      << Cell(0, CProgrammazioneSerie::kColVerdict).toStdString();

  std::vector<std::string> received;
  std::istringstream lines(ReadAll(files_.Received()));
  for (std::string line; std::getline(lines, line);) {
    received.push_back(line);
  }
  const auto stop = std::find(received.begin(), received.end(), "stop");
  ASSERT_NE(stop, received.end()) << ReadAll(files_.Received());
  const auto write = std::find_if(stop, received.end(), [](const std::string& line) {
    return line.starts_with("AT#wscript=\"config.txt\"");
  });
  ASSERT_NE(write, received.end()) << ReadAll(files_.Received());
  const std::vector<std::string> queries = {"AT+CGSN", "AT+CIMI"};
  EXPECT_EQ(std::vector<std::string>(stop + 1, write),
            ticked ? queries : std::vector<std::string>())
      << ReadAll(files_.Received());
}

INSTANTIATE_TEST_SUITE_P(Station, StationWindowModuleTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Ticked" : "Unticked"; });

// "Ferma" while the station waits for a unit ends it within a few probes;
// the window is served meanwhile and the main window gets its port back.
// A registry that cannot be opened (here a file that is no registry in its
// default place) stops the start: nothing reaches the unit.
TEST_F(StationWindowTest, ARegistryThatCannotBeOpenedStopsTheStart) {
  const std::optional<std::filesystem::path> registry = DefaultRegistryPath();
  ASSERT_TRUE(registry);
  std::filesystem::create_directories(registry->parent_path());
  ASSERT_FALSE(std::filesystem::exists(*registry)) << "the tests' own data folder has a registry";
  std::ofstream(*registry, std::ios::binary) << "non è un registro\n";
  Open("--number +393330000001\n", kThreeRows);
  window_->StartButton()->click();
  const std::string status = window_->StatusLabel()->text().toStdString();
  std::filesystem::remove(*registry);
  EXPECT_FALSE(window_->Running());
  EXPECT_NE(status.find("registro non raggiungibile: "), std::string::npos) << status;
  EXPECT_NE(status.find("nulla viene inviato"), std::string::npos) << status;
  EXPECT_TRUE(window_->StartButton()->isEnabled());
}

TEST_F(StationWindowTest, StopEndsTheStationWhileTheWindowIsServed) {
  Open("--number +393330000001 --gap 60000\n", kThreeRows);
  window_->StartButton()->click();
  ASSERT_TRUE(window_->Running()) << window_->StatusLabel()->text().toStdString();
  ASSERT_TRUE(RunUntil(
      [this] {
        return window_->PortPanel(QStringLiteral("COM1"))
            ->findChild<QLabel*>()
            ->text()
            .startsWith(QStringLiteral("Attesa Tavio"));
      },
      10));
  QElapsedTimer sinceTick;
  qint64 longestStall = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout,
                   [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
  ticker.start(10);
  sinceTick.start();
  window_->StopButton()->click();
  EXPECT_FALSE(window_->StopButton()->isEnabled());
  EXPECT_TRUE(window_->Running()) << "the slot ends on its own thread, not in the click";
  WaitForTheEnd(15);
  EXPECT_LT(longestStall, 1000) << "the window was not served while the station stopped";
  EXPECT_TRUE(DeviceCommandsEnabled(true));
  EXPECT_TRUE(tool_->PortOpen());
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Cell(row, CProgrammazioneSerie::kColState), QStringLiteral("In attesa"));
  }
  EXPECT_TRUE(window_->StartButton()->isEnabled());
}

// A scanned POD code that no row has is refused beside the field, which keeps
// it for correction; a good one is taken and the field emptied.
TEST_F(StationWindowTest, AScannedPodCodeIsTakenOrRefusedBesideTheField) {
  Open("--number +393330000001 --gap 60000\n", kThreeRows);
  window_->PodEdit()->setText(QStringLiteral("IT999"));
  window_->OnPodScanned();
  EXPECT_FALSE(window_->PodAnswer()->text().isEmpty());
  EXPECT_EQ(window_->PodEdit()->text(), QStringLiteral("IT999"));
  window_->PodEdit()->setText(QStringLiteral("it001e00000003"));
  window_->OnPodScanned();
  EXPECT_EQ(window_->PodAnswer()->text(), QStringLiteral("Riga 4 alla prossima unità."));
  EXPECT_TRUE(window_->PodEdit()->text().isEmpty());
}

QLabel* PanelText(CProgrammazioneSerie& window, const char* which) {
  QGroupBox* panel = window.PortPanel(QStringLiteral("COM1"));
  return panel == nullptr ? nullptr : panel->findChild<QLabel*>(QString::fromLatin1(which));
}

// A text shown whole: not cut by its label's height.
bool ShownWhole(const QLabel* label) {
  return label->wordWrap() && label->height() >= label->heightForWidth(label->width());
}

// After a unit ends, its port's panel says what to do with it, in words and
// colour, until the next unit is on the port: a failed unit is set aside
// with its reason whole; the tally counts the rows meanwhile, and the
// selected row's verdict is shown whole under the table.
TEST_F(StationWindowTest, AnEndedUnitsVerdictStaysOnItsPortUntilTheNextUnit) {
  Open(kFailedThenOk, kOneRow);
  ASSERT_NO_FATAL_FAILURE(StartStation());
  ASSERT_NE(PanelText(*window_, "verdict"), nullptr);
  EXPECT_FALSE(PanelText(*window_, "verdict")->isVisible());

  ASSERT_TRUE(RunUntil(
      [this] {
        return PanelText(*window_, "verdict")->isVisible() &&
               !Cell(0, CProgrammazioneSerie::kColVerdict).isEmpty();
      },
      60));
  const QString verdict = Cell(0, CProgrammazioneSerie::kColVerdict);
  ASSERT_TRUE(verdict.startsWith(QStringLiteral("Rilettura: "))) << verdict.toStdString();
  QLabel* shown = PanelText(*window_, "verdict");
  EXPECT_EQ(shown->text(), QStringLiteral("FALLITO — mettere da parte: ") + verdict);
  EXPECT_EQ(shown->palette().color(QPalette::Window), kStationFailedColour);
  EXPECT_TRUE(shown->autoFillBackground());
  ASSERT_TRUE(RunUntil([&] { return ShownWhole(shown); }, 2)) << shown->height();
  const QModelIndex verdictCell =
      window_->RowTable()->model()->index(0, CProgrammazioneSerie::kColVerdict);
  EXPECT_EQ(verdictCell.data(Qt::ToolTipRole).toString(), verdict);
  window_->RowTable()->selectRow(0);
  EXPECT_EQ(window_->DetailsLabel()->text(),
            QStringLiteral("Riga 2 · IT001E00000001 · Da ripetere · ") + verdict);
  ASSERT_TRUE(RunUntil(
      [this] {
        return window_->TallyLabel()->text().startsWith(
            QStringLiteral("Righe: 0 fatte, 1 fallita, 0 da fare · "));
      },
      2))
      << window_->TallyLabel()->text().toStdString();
  EXPECT_TRUE(window_->TallyLabel()->text().endsWith(QStringLiteral(" unità/ora")));

  // While the port waits for the unit to go and the next one to come, the
  // verdict stays; the next unit on the port takes it away.
  ASSERT_TRUE(RunUntil(
      [this] {
        return PanelText(*window_, "step")->text().startsWith(QStringLiteral("Attesa Tavio"));
      },
      30))
      << PanelText(*window_, "step")->text().toStdString();
  EXPECT_TRUE(PanelText(*window_, "verdict")->isVisible());
  ASSERT_TRUE(RunUntil(
      [this] { return Cell(0, CProgrammazioneSerie::kColState) == QStringLiteral("In corso"); },
      60));
  EXPECT_FALSE(PanelText(*window_, "verdict")->isVisible());

  WaitForTheEnd(60);
  EXPECT_TRUE(PanelText(*window_, "verdict")->isVisible());
  EXPECT_EQ(PanelText(*window_, "verdict")->text(), QStringLiteral("OK — etichetta pronta"));
  EXPECT_EQ(PanelText(*window_, "verdict")->palette().color(QPalette::Window), kStationOkColour);
  EXPECT_TRUE(window_->TallyLabel()->text().startsWith(
      QStringLiteral("Righe: 1 fatta, 0 fallite, 0 da fare · ")))
      << window_->TallyLabel()->text().toStdString();
}

QStringList Labels(const CProgrammazioneSerie& window) {
  QStringList labels;
  for (const UnitRecord& unit : window.LabelUnits()) {
    labels << ToQString(unit.podCode) + QStringLiteral(";") + ToQString(unit.simNumber);
  }
  return labels;
}

// After a run the labels are those of the file shown: none while a refused
// file is loaded; the same file loaded again shows its done rows with the
// SIM, port and signal of their units, and their labels come from the report.
TEST_F(StationWindowTest, AfterARunTheRowsKeepTheirUnitsAndTheLabelsFollowTheFileShown) {
  Open("--number +393330000001 --unplug-after-vivo 2\n",
       "codice POD;numeri\r\n"
       "IT001E00000001;3351234567\r\n"
       "IT001E00000002;3351234568\r\n");
  ASSERT_NO_FATAL_FAILURE(StartStation());
  ASSERT_TRUE(RunUntil(
      [this] { return Cell(0, CProgrammazioneSerie::kColState) == QStringLiteral("OK"); }, 60));
  window_->StopButton()->click();
  WaitForTheEnd(30);
  EXPECT_TRUE(window_->LabelsButton()->isEnabled());
  EXPECT_EQ(Labels(*window_), QStringList{QStringLiteral("IT001E00000001;+393330000001")});

  const std::string good = ReadAll(files_.Units());
  files_.WriteUnits("codice POD;numeri\r\nIT001E00000001;3351234567\r\nIT001E00000001;33512\r\n");
  window_->LoadFiles();
  ASSERT_GT(window_->FaultList()->count(), 0);
  EXPECT_FALSE(window_->LabelsButton()->isEnabled());
  EXPECT_EQ(Labels(*window_), QStringList());

  files_.WriteUnits(good);
  window_->LoadFiles();
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColState), QStringLiteral("Già programmata"));
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColSim), QStringLiteral("+393330000001"));
  EXPECT_EQ(Cell(0, CProgrammazioneSerie::kColPort), QStringLiteral("COM1"));
  EXPECT_TRUE(Cell(0, CProgrammazioneSerie::kColSignal).startsWith(QStringLiteral("CSQ medio 18")))
      << Cell(0, CProgrammazioneSerie::kColSignal).toStdString();
  EXPECT_TRUE(window_->LabelsButton()->isEnabled());
  EXPECT_EQ(Labels(*window_), QStringList{QStringLiteral("IT001E00000001;+393330000001")});
}

// "Riga N alla prossima unità" stands while the row waits for a unit and
// goes once a unit has taken it.
TEST_F(StationWindowTest, TheScannedPodsHintGoesOnceItsRowIsTaken) {
  Open("--number +393330000001 --gap 4000 --unplug-after-vivo 2\n", kThreeRows);
  window_->PodEdit()->setText(QStringLiteral("IT001E00000003"));
  window_->OnPodScanned();
  const QString hint = QStringLiteral("Riga 4 alla prossima unità.");
  EXPECT_EQ(window_->PodAnswer()->text(), hint);
  ASSERT_NO_FATAL_FAILURE(StartStation());
  EXPECT_EQ(window_->PodAnswer()->text(), hint) << "the row is not taken yet";
  ASSERT_TRUE(RunUntil(
      [this] { return Cell(2, CProgrammazioneSerie::kColState) == QStringLiteral("In corso"); },
      30));
  EXPECT_TRUE(RunUntil([this] { return window_->PodAnswer()->text().isEmpty(); }, 2))
      << window_->PodAnswer()->text().toStdString();
  window_->StopButton()->click();
  WaitForTheEnd(60);
}

// Waits until the unit on COM1 is being measured.
void WaitForTheSignalStep(CProgrammazioneSerie& window) {
  ASSERT_TRUE(RunUntil(
      [&window] {
        QLabel* step = PanelText(window, "step");
        return step != nullptr && step->text().startsWith(QStringLiteral("Misura segnale"));
      },
      60));
}

// The line of the report for IT001E00000001, or empty.
std::string ReportLine(const std::filesystem::path& report) {
  std::istringstream lines(ReadAll(report));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("IT001E00000001") != std::string::npos) {
      return line;
    }
  }
  return {};
}

bool AskedWithNoByDefault(const MessageBoxRequest& request, std::wstring_view question) {
  return Seen(request) == Question(std::wstring(question)) && (request.flags & kMbDefButton2) != 0;
}

// Closing the main window while units are being measured asks first; No
// changes nothing, Yes lets the running unit end its step and be recorded,
// then the program ends.
TEST_F(StationWindowTest, ClosingTheMainWindowWhileTheStationRunsAsksFirst) {
  Open("--number +393330000001 --unplug-after-vivo 2\n", kThreeRows);
  window_->SignalTimeBox()->setValue(60);
  ASSERT_NO_FATAL_FAILURE(StartStation());
  WaitForTheSignalStep(*window_);
  CMainFrame* frame = tool_->App().MainWindow();

  tool_->AnswerNext(kIdNo);
  QCoreApplication::postEvent(frame->windowHandle(), new QCloseEvent);
  ASSERT_TRUE(RunUntil([this] { return !tool_->Messages().empty(); }, 5)) << "closing did not ask";
  EXPECT_TRUE(AskedWithNoByDefault(tool_->Messages().back(), kExitDuringStationQuestion))
      << testing::PrintToString(Seen(tool_->Messages().back()));
  RunUntil([] { return false; }, 1);  // a second for a stop that should not come
  EXPECT_TRUE(window_->Running());
  EXPECT_TRUE(window_->StopButton()->isEnabled()) << "No stopped the station";
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(ReportLine(files_.Report()), "");

  tool_->AnswerNext(kIdYes);
  QTimer::singleShot(0, [frame] { frame->Action(kCmdAppExit)->trigger(); });
  EXPECT_EQ(RunProgram(std::chrono::seconds(30)), 0) << "the program did not end";
  ASSERT_EQ(tool_->Messages().size(), 2u);
  EXPECT_TRUE(AskedWithNoByDefault(tool_->Messages().back(), kExitDuringStationQuestion));
  EXPECT_NE(ReportLine(files_.Report())
                .find(";Misura segnale: fermato dall'operatore durante la misura;"),
            std::string::npos)
      << ReportLine(files_.Report());
  EXPECT_FALSE(frame->isVisible());
}

// Closing the station window while it runs asks too: No changes nothing,
// Yes stops the station and the window goes once it has ended; the program
// goes on.
TEST_F(StationWindowTest, ClosingTheStationWindowWhileItRunsAsksFirst) {
  Open("--number +393330000001 --unplug-after-vivo 2\n", kThreeRows);
  window_->SignalTimeBox()->setValue(60);
  ASSERT_NO_FATAL_FAILURE(StartStation());
  WaitForTheSignalStep(*window_);

  tool_->AnswerNext(kIdNo);
  window_->close();
  ASSERT_EQ(tool_->Messages().size(), 1u);
  EXPECT_TRUE(AskedWithNoByDefault(tool_->Messages().back(), kCloseStationWindowQuestion))
      << testing::PrintToString(Seen(tool_->Messages().back()));
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->Running());
  EXPECT_TRUE(window_->StopButton()->isEnabled());

  tool_->AnswerNext(kIdYes);
  window_->close();
  EXPECT_TRUE(window_->isVisible()) << "the window goes once the station has ended";
  WaitForTheEnd(30);
  EXPECT_TRUE(RunUntil([this] { return !window_->isVisible(); }, 2));
  EXPECT_TRUE(tool_->App().MainWindow()->isVisible());
  EXPECT_TRUE(DeviceCommandsEnabled(true));
  EXPECT_NE(ReportLine(files_.Report())
                .find(";Misura segnale: fermato dall'operatore durante la misura;"),
            std::string::npos)
      << ReportLine(files_.Report());
}

std::vector<std::pair<int, std::string>> ReadyModem() {
  return {{kLinkDone, "ATE0\r" + ModemOk()},
          {kLinkDone, ModemOk()},
          {kLinkDone, ModemOk()},
          {kLinkDone, ModemOk("+CPIN: READY")},
          {kLinkDone, ModemOk("+CREG: 0,1")},
          {kLinkDone, ModemOk("+CSCA: \"+393359609600\",145")},
          {kLinkDone, ModemOk("+CNUM: \"\",\"+393401234567\",145")}};
}

// "Prova SMS": the modem on COM5, a scripted link of the test's own. A
// modem that cannot serve refuses the start, each reason in the faults'
// list, before any unit is sent anything; the choices are kept.
struct SmsStartCase {
  const char* name;
  int modemPort;
  // The modem's replies, in order; none: its link is not even opened.
  std::vector<std::pair<int, std::string>> replies;
  QStringList faults;
  // The modem's number "Prova SMS ..." keeps for a SIM that does not know its own.
  std::wstring rememberedNumber = {};
};

void PrintTo(const SmsStartCase& c, std::ostream* out) {
  *out << c.name;
}

class StationSmsStartTest : public StationWindowTest,
                            public testing::WithParamInterface<SmsStartCase> {};

TEST_P(StationSmsStartTest, AModemThatCannotServeRefusesTheStart) {
  const SmsStartCase& c = GetParam();
  if (!c.rememberedNumber.empty()) {
    ASSERT_TRUE(WriteSmsModemSetting({.port = c.modemPort,
                                      .timeoutSeconds = 120,
                                      .serviceCentre = {},
                                      .ownNumber = c.rememberedNumber}));
  }
  Open("--number +39001\n", kThreeRows, 5);
  Timeline timeline;
  auto modem = std::make_unique<FakeLink>(timeline);
  for (const auto& [result, reply] : c.replies) {
    modem->Answer(result, reply);
  }
  std::vector<int> opened;
  tool_->App().SetModemLinkOpener([&](int port, std::wstring&) -> std::unique_ptr<Link> {
    opened.push_back(port);
    return std::move(modem);
  });
  window_->SmsTestBox()->setChecked(true);
  window_->SmsModemList()->setCurrentIndex(window_->SmsModemList()->findData(c.modemPort));
  ASSERT_GE(window_->SmsModemList()->currentIndex(), 0);
  window_->SmsTimeoutBox()->setValue(33);

  window_->StartButton()->click();

  EXPECT_FALSE(window_->Running());
  EXPECT_EQ(FaultLines(), c.faults) << FaultLines().join('\n').toStdString();
  EXPECT_EQ(opened, c.replies.empty() ? std::vector<int>{} : std::vector<int>{5});
  EXPECT_TRUE(DeviceCommandsEnabled(true));
  EXPECT_TRUE(tool_->PortOpen()) << "the main window's port was handed over";
  std::error_code error;
  EXPECT_EQ(std::filesystem::file_size(files_.Received(), error), error ? -1 : 0u)
      << "the unit was sent something";

  window_->close();
  const StationChoices stored = ReadStationChoices();
  EXPECT_TRUE(stored.smsTest);
  EXPECT_EQ(stored.smsModemPort, c.modemPort);
  EXPECT_EQ(stored.smsTimeout, 33);
}

INSTANTIATE_TEST_SUITE_P(
    Modems, StationSmsStartTest,
    testing::Values(
        SmsStartCase{"NotReady",
                     5,
                     {{kLinkDone, ModemOk()},
                      {kLinkDone, ModemOk()},
                      {kLinkDone, ModemOk()},
                      {kLinkDone, ModemOk("+CPIN: SIM PIN")}},
                     {QStringLiteral("Modem su COM5 non pronto:"),
                      QStringLiteral("SIM del modem non pronta: la SIM chiede il PIN")}},
        SmsStartCase{"NotAmongTheCallers",
                     5,
                     ReadyModem(),
                     {QStringLiteral("Il numero del modem +393401234567 non è tra i chiamanti "
                                     "abilitati (numeri) delle righe 2, 3 e 4: i Tavio "
                                     "ignorerebbero il comando della prova SMS")}},
        SmsStartCase{"ANumberTheSimDoesNotKnowIsTheOneKeptForTheModem",
                     5,
                     [] {
                       auto replies = ReadyModem();
                       replies.back() = {kLinkDone, ModemOk()};  // +CNUM: nothing
                       return replies;
                     }(),
                     {QStringLiteral("Il numero del modem +393409999999 non è tra i chiamanti "
                                     "abilitati (numeri) delle righe 2, 3 e 4: i Tavio "
                                     "ignorerebbero il comando della prova SMS")},
                     L"+393409999999"},
        SmsStartCase{"OnTheUnitsPort",
                     1,
                     {},
                     {QStringLiteral("Il modem e un Tavio sono sulla stessa porta COM1.")}}),
    [](const auto& info) { return std::string(info.param.name); });

// With the modem ready and its number among the row's callers, the station
// runs "Prova SMS" through it after the signal: the status command goes to
// the unit's SIM, and a unit whose answer does not come fails with the
// step's reason, which the report's columns say.
TEST_F(StationWindowTest, AReadyModemRunsTheCheckAfterTheSignal) {
  Open("--number +393331234567 --unplug-after-vivo 2\n",
       "codice POD;numeri\r\nIT001E00000001;3401234567\r\n", 5);
  Timeline timeline;
  auto modem = std::make_unique<FakeLink>(timeline);
  for (const auto& [result, reply] : ReadyModem()) {
    modem->Answer(result, reply);
  }
  modem->Answer(kLinkDone, CmglReply({})).Answer(kLinkDone, ModemOk("+CMGS: 7"));
  for (int poll = 0; poll < 8; ++poll) {
    modem->Answer(kLinkDone, CmglReply({}));
  }
  tool_->App().SetModemLinkOpener(
      [&](int, std::wstring&) -> std::unique_ptr<Link> { return std::move(modem); });
  window_->SmsTestBox()->setChecked(true);
  window_->SmsModemList()->setCurrentIndex(window_->SmsModemList()->findData(5));
  window_->SmsTimeoutBox()->setValue(2);

  StartStation();
  // The row failed waits for another unit: the station is stopped.
  EXPECT_TRUE(RunUntil(
      [this] {
        return ReadAll(files_.Report()).find("Prova SMS: nessuna risposta entro 2 s") !=
               std::string::npos;
      },
      60))
      << ReadAll(files_.Report());
  window_->StopButton()->click();
  WaitForTheEnd(30);

  const std::string report = ReadAll(files_.Report());
  EXPECT_NE(report.find("prova SMS;secondi SMS"), std::string::npos) << report;
  EXPECT_TRUE(std::ranges::any_of(timeline, [](const std::string& call) {
    return call.starts_with("InviaFile AT+CMGS=");
  })) << "nothing was sent by SMS";
  EXPECT_EQ(modem, nullptr);
}

}  // namespace
}  // namespace tavio::test
