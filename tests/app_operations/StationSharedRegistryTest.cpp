// Two stations on one fleet registry: the desktop's station window (COM1,
// handed over by the main window, and COM2) and a `tavio-cli provision` in
// the background (two ports of its own), on the same units file, units
// plugged in turn on each of the four ports and one on each station pulled
// during the send. Every row ends OK once, at one station, and what the two
// reports show OK is what the registry says serves each POD.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/ProgrammazioneSerie.h"
#include "app/QtText.h"
#include "base/CodePage.h"
#include "base/PathText.h"
#include "config/ConfigDocument.h"
#include "config/ToolSettings.h"
#include "registry/OpenRegistry.h"
#include "registry/RegistryImport.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/support/BackgroundProcess.h"
#include "tests/support/FileText.h"
#ifdef TAVIO_TEST_POSTGRES_BACK_END
#include "tests/support/PostgresCluster.h"
#endif
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRows = 10;

std::string Pod(int i) {
  return "IT004E000000" + std::to_string(10 + i);
}

fs::path Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

// Lets the tool run until `done` holds or `seconds` have passed; whether it held.
bool RunUntil(const std::function<bool()>& done, double seconds) {
  return RunEventsUntil(done, seconds, 50);
}

// tavio-cli provision in the background, with its own Documents and data
// folders (so that nothing but --registry joins it to the desktop).
class CliStation {
 public:
  CliStation(const fs::path& folder, std::vector<std::string> args)
      : folder_(folder), process_(Settings(folder, std::move(args))) {}

  // Whether it still runs (reaping it once it has ended).
  bool Running() { return process_.Running(); }
  // Ctrl-C: it ends after each unit's running step.
  void Interrupt() const { process_.Signal(SIGINT); }
  std::optional<int> ExitCode() const { return process_.ExitCode(); }
  std::string Err() const { return ReadAll(folder_ / "err"); }
  std::string Out() const { return ReadAll(folder_ / "out"); }

 private:
  static BackgroundProcess::Settings Settings(const fs::path& folder,
                                              std::vector<std::string> args) {
    fs::create_directories(folder);
    args.insert(args.begin(), TAVIO_CLI_PATH);
    return {.argv = std::move(args),
            .env = {"XDG_DOCUMENTS_DIR=" + (folder / "Documenti").string(),
                    "XDG_DATA_HOME=" + (folder / "dati").string()},
            .out = folder / "out",
            .err = folder / "err"};
  }

  fs::path folder_;
  BackgroundProcess process_;
};

// The desktop's "registro" setting for the test, the one before it afterwards.
class RegistrySetting {
 public:
  explicit RegistrySetting(const std::wstring& location) : old_(ReadRegistrySetting()) {
    EXPECT_TRUE(WriteRegistrySetting(location));
  }
  ~RegistrySetting() { WriteRegistrySetting(old_); }
  RegistrySetting(const RegistrySetting&) = delete;
  RegistrySetting& operator=(const RegistrySetting&) = delete;

 private:
  std::wstring old_;
};

std::vector<ReportLine> ReportOf(const fs::path& file) {
  if (!fs::exists(file)) {
    return {};
  }
  const LinesRead<ReportLine> read = ReadReportLines(ReadAll(file));
  EXPECT_FALSE(read.fault) << file;
  return read.lines;
}

int OkLines(const fs::path& report) {
  int ok = 0;
  for (const ReportLine& line : ReportOf(report)) {
    ok += line.ok ? 1 : 0;
  }
  return ok;
}

enum class BackEnd { SqliteFile, PostgresServer };

std::string NameOf(BackEnd backEnd) {
  return backEnd == BackEnd::SqliteFile ? "SqliteFile" : "PostgresServer";
}
void PrintTo(BackEnd backEnd, std::ostream* out) {
  *out << NameOf(backEnd);
}

// The shared registry: a SQLite file in a folder of the test's, or a
// database of its own on the tests' PostgreSQL server.
class StationSharedRegistryTest : public testing::TestWithParam<BackEnd> {
 protected:
  // The place both stations are given: the desktop as its "registro"
  // setting, the cli as --registry.
  std::string Location() {
#ifdef TAVIO_TEST_POSTGRES_BACK_END
    if (GetParam() == BackEnd::PostgresServer) {
      database_.emplace();
      return database_->Connection();
    }
#endif
    fs::create_directories(RegistryFile().parent_path());
    return RegistryFile().string();
  }

  // Three units one after the other on a port, numbered from `first`; the
  // first pulled during the send when `pulledFirst`.
  std::string PortUnits(int first, bool pulledFirst) const {
    std::string lines;
    for (int unit = first; unit < first + 3; ++unit) {
      lines += "--number +3933391" + std::to_string(10000 + unit) + " --unplug-after-vivo 2";
      if (unit == first && pulledFirst) {
        lines += " --unplug-after 200";
      }
      if (unit != first) {
        lines += " --gap 3000";
      }
      lines += "\n";
    }
    return lines;
  }
  fs::path Units() const {
    std::string text = "codice POD;note\r\n";
    for (int i = 1; i <= kRows; ++i) {
      text += Pod(i) + ";riga " + std::to_string(i + 1) + "\r\n";
    }
    return Write(dir_.Path() / "unità.csv", text);
  }
  fs::path Base() const {
    ConfigDocument base;
    base.New();
    EXPECT_FALSE(base.SaveAs(dir_.Path() / "base.txt").has_value());
    return dir_.Path() / "base.txt";
  }
  fs::path DesktopReport() const {
    return dir_.Path() / "banco-desktop" / "registro.csv";
  }
  fs::path CliReport() const {
    return dir_.Path() / "banco-cli" / "report.csv";
  }
  fs::path RegistryFile() const {
    return dir_.Path() / "condiviso" / "registro.sqlite";
  }

  TempDir dir_{"tavio-shared-registry"};
  // The desktop's data folder (its default registry) is the test's own.
  TempDir dataFolder_{"tavio-shared-registry-data"};
  ScopedEnv dataHome_{"XDG_DATA_HOME", dataFolder_.Path().string().c_str()};
  ScopedEnv localAppData_{"LOCALAPPDATA", dataFolder_.Path().string().c_str()};
#ifdef TAVIO_TEST_POSTGRES_BACK_END
  std::optional<PostgresDatabase> database_;
#endif
};

TEST_P(StationSharedRegistryTest, ADesktopAndACliStationOnOneRegistryGiveEveryRowOnce) {
#ifndef TAVIO_TEST_POSTGRES_BACK_END
  if (GetParam() == BackEnd::PostgresServer) {
    GTEST_SKIP() << "built without the PostgreSQL back end";
  }
#endif
  const std::string where = Location();
  const std::wstring location = Utf8ToWide(where);
  RegistrySetting setting(location);
  const fs::path units = Units();
  const fs::path base = Base();

  // The desktop: COM1 (the main window's) and COM2.
  auto tool = std::make_unique<ToolUnderTest>(std::vector<std::string>{
      "--units", Write(dir_.Path() / "com1.txt", PortUnits(1, true)).string(), "--fast"});
  tool->AddSimPort(
      2, {"--units", Write(dir_.Path() / "com2.txt", PortUnits(4, false)).string(), "--fast"});
  tool->ListSimPort();
  tool->Trigger(kCmdProvisioningStation);
  CProgrammazioneSerie* window = tool->App().StationWindow();
  ASSERT_NE(window, nullptr);
  window->UnitsFileEdit()->setText(ToQString(PathToWide(units)));
  window->BaseFileEdit()->setText(ToQString(PathToWide(base)));
  fs::create_directories(DesktopReport().parent_path());
  window->ReportFileEdit()->setText(ToQString(PathToWide(DesktopReport())));
  window->SignalTimeBox()->setValue(0);
  window->LoadFiles();
  ASSERT_TRUE(RunUntil(
      [window] { return window->SearchButton()->isEnabled() && window->PortList()->count() >= 2; },
      20))
      << "COM1 and COM2 were not listed";
  for (int i = 0; i < window->PortList()->count(); ++i) {
    window->PortList()->item(i)->setCheckState(Qt::Checked);
  }

  // The cli station: two ports of its own.
  std::vector<std::unique_ptr<SimProcess>> cliPorts;
  for (const auto& [first, pulled] : {std::pair{7, true}, std::pair{10, false}}) {
    const fs::path list =
        Write(dir_.Path() / ("cli" + std::to_string(first) + ".txt"), PortUnits(first, pulled));
    cliPorts.push_back(std::make_unique<SimProcess>(
        SimProcess::Settings{.args = {"--units", list.string(), "--fast"}}));
  }
  fs::create_directories(CliReport().parent_path());
  std::vector<std::string> args{"provision",
                                "--units",
                                units.string(),
                                "--base",
                                base.string(),
                                "--report",
                                CliReport().string(),
                                "--backup",
                                (dir_.Path() / "banco-cli" / "copie").string(),
                                "--no-journal",
                                "--signal-seconds",
                                "0",
                                "--registry",
                                where};
  for (const auto& port : cliPorts) {
    args.insert(args.end(), {"--device", port->DevicePath()});
  }

  window->StartButton()->click();
  ASSERT_TRUE(window->Running()) << window->StatusLabel()->text().toStdString();
  CliStation cli(dir_.Path() / "banco-cli", args);

  // Twelve units, two pulled: ten that end OK, one a row. A station learns
  // that a row was done at the other only when a unit of its own asks for
  // it, so the one whose last unit went first cannot know that the last
  // rows were done: once every row shows OK in one report or the other,
  // both are given a few seconds to end by themselves, then the one still
  // running is stopped by its operator ("Ferma" at the desktop, Ctrl-C at
  // the cli). As timed here it is the desktop that is stopped; the cli,
  // whose last units ask for the last rows, ends by itself. Which ended by
  // itself is recorded in the test's properties.
  const bool allDone =
      RunUntil([&] { return OkLines(DesktopReport()) + OkLines(CliReport()) >= kRows; }, 150);
  EXPECT_TRUE(allDone) << "desktop report:\n"
                       << ReadAll(DesktopReport()) << "\ncli report:\n"
                       << ReadAll(CliReport()) << "\ncli:\n"
                       << cli.Err();
  RunUntil([&] { return !window->Running() && !cli.Running(); }, 5);
  const bool desktopEndedByItself = !window->Running();
  const bool cliEndedByItself = !cli.Running();
  if (!desktopEndedByItself) {
    window->StopButton()->click();
  }
  if (!cliEndedByItself) {
    cli.Interrupt();
  }
  EXPECT_TRUE(RunUntil([&] { return !window->Running() && !cli.Running(); }, 60))
      << "a station did not end; cli:\n"
      << cli.Err();
  RecordProperty("desktop_ended_by_itself", desktopEndedByItself ? "yes" : "no");
  RecordProperty("cli_ended_by_itself", cliEndedByItself ? "yes" : "no");
  // Its pulled unit failed: the cli says so in its exit code.
  EXPECT_EQ(cli.ExitCode(), std::optional<int>(1)) << cli.Err();

  // Every row OK once, by one unit; no unit on two rows.
  std::map<std::wstring, std::wstring> okPods;  // POD -> SIM
  std::set<std::wstring> okSims;
  for (const fs::path& report : {DesktopReport(), CliReport()}) {
    for (const ReportLine& line : ReportOf(report)) {
      if (line.ok) {
        EXPECT_TRUE(okPods.emplace(line.podCode, line.simNumber).second)
            << WideToUtf8(line.podCode) << " ended OK twice";
        EXPECT_TRUE(okSims.insert(line.simNumber).second)
            << WideToUtf8(line.simNumber) << " ended OK on two rows";
      }
    }
  }
  std::set<std::wstring> expectedPods;
  for (int i = 1; i <= kRows; ++i) {
    expectedPods.insert(Utf8ToWide(Pod(i)));
  }
  std::set<std::wstring> shownPods;
  for (const auto& [pod, sim] : okPods) {
    shownPods.insert(pod);
  }
  EXPECT_EQ(shownPods, expectedPods) << ReadAll(DesktopReport()) << ReadAll(CliReport());

  // The registry serves each POD by the unit the reports show OK, and
  // nothing else.
  const std::unique_ptr<Registry> registry = OpenRegistry(ParseRegistryLocation(location));
  ASSERT_NE(registry, nullptr);
  const auto now = std::chrono::system_clock::now();
  std::map<std::wstring, std::wstring> served;
  for (const AssignmentView& assignment : registry->Export(now - 24h, now + 24h)) {
    if (assignment.state == AssignmentState::Current) {
      EXPECT_TRUE(served.emplace(assignment.podCode, assignment.simNumber).second)
          << WideToUtf8(assignment.podCode) << " served by two units";
    }
  }
  EXPECT_EQ(served, okPods);
  for (const auto& [pod, sim] : okPods) {
    std::vector<std::wstring> current;
    for (const AssignmentView& assignment : registry->Find(pod)) {
      if (assignment.state == AssignmentState::Current) {
        current.push_back(assignment.simNumber);
      }
    }
    EXPECT_EQ(current, std::vector<std::wstring>{sim}) << WideToUtf8(pod);
  }
}

INSTANTIATE_TEST_SUITE_P(Registry, StationSharedRegistryTest,
                         testing::Values(BackEnd::SqliteFile, BackEnd::PostgresServer),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
}  // namespace tavio::test
