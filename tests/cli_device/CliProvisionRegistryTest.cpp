// tavio-cli provision with the fleet registry: two stations (two processes,
// as on one computer or two) sharing one registry file give each row to one
// unit, a rerun on another bench passes over the rows the registry knows
// as done, and a registry that cannot be opened stops the start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/CodePage.h"
#include "registry/Registry.h"
#include "registry/RegistryImport.h"
#include "tests/cli_device/CliBench.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/FileText.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CliProvisionRegistry : public ProvisionBenchesTest {
 protected:
  CliProvisionRegistry() : ProvisionBenchesTest("tavio-provision-registry") {}

  // `count` rows from row 2, as the units file names them.
  fs::path UnitsFile(int count) {
    std::string text = "codice POD;note\n";
    for (int i = 1; i <= count; ++i) {
      text += Pod(i) + ";riga " + std::to_string(i + 1) + "\n";
    }
    return Write("units.csv", text);
  }
  static std::string Pod(int i) { return "IT003E0000000" + std::to_string(i); }
  std::vector<std::string> Args(const std::string& bench, const fs::path& units,
                                const std::vector<std::unique_ptr<SimProcess>>& ports) {
    return ProvisionArgs(bench, units, ports, RegistryFile().string());
  }
  int OkLines(const std::string& bench) const {
    int ok = 0;
    for (const ReportLine& line :
         ReadReportLines(ReadAll(BenchFolder(bench) / "report.csv")).lines) {
      ok += line.ok ? 1 : 0;
    }
    return ok;
  }
  fs::path RegistryFile() const { return scratch_.Path() / "condiviso" / "registro.sqlite"; }
};

// Two benches, two ports each, on one units file and one registry: the
// first unit of each port is pulled during the send (its row goes back),
// the others end OK. Every row is provisioned once, by one unit, and both
// reports agree with the registry.
TEST_F(CliProvisionRegistry, TwoProvisionsOnOneRegistryGiveEveryRowOnce) {
  constexpr int kRows = 8;
  const fs::path units = UnitsFile(kRows);
  std::map<std::string, std::vector<std::unique_ptr<SimProcess>>> benches;
  int unit = 0;
  for (const std::string bench : {"banco-a", "banco-b"}) {
    for (int port = 0; port < 2; ++port) {
      const auto number = [&] { return "--number +39333900" + std::to_string(100 + ++unit); };
      benches[bench].push_back(
          Port({number() + " --unplug-after 200 --unplug-after-vivo 2",
                number() + " --gap 4000 --unplug-after-vivo 2", number() + " --gap 4000"}));
    }
  }
  CliProcess a(Args("banco-a", units, benches["banco-a"]), BenchFolder("banco-a"));
  CliProcess b(Args("banco-b", units, benches["banco-b"]), BenchFolder("banco-b"));
  // A bench learns that a row was done at the other one only when a unit of
  // its own asks for it; once every row is done, the operators end the day.
  const auto deadline = std::chrono::steady_clock::now() + 80s;
  while (OkLines("banco-a") + OkLines("banco-b") < kRows &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
  }
  a.Interrupt();
  b.Interrupt();
  const std::optional<CliResult> ranA = a.Wait(90s);
  const std::optional<CliResult> ranB = b.Wait(90s);
  ASSERT_TRUE(ranA && ranB) << "a station did not end: " << ReadAll(BenchFolder("banco-a") / "err")
                            << "\n----\n"
                            << ReadAll(BenchFolder("banco-b") / "err");
  // The pulled units failed.
  EXPECT_EQ(ranA->exitCode, 1) << ranA->err;
  EXPECT_EQ(ranB->exitCode, 1) << ranB->err;

  const std::unique_ptr<Registry> registry = OpenSqliteRegistry(RegistryFile());
  std::map<std::wstring, std::wstring> okPods;  // POD -> SIM
  std::set<std::wstring> okSims;
  for (const std::string bench : {"banco-a", "banco-b"}) {
    for (const ReportLine& line : Report(bench)) {
      if (!line.ok) {
        continue;
      }
      EXPECT_TRUE(okPods.emplace(line.podCode, line.simNumber).second)
          << WideToUtf8(line.podCode) << " provisioned twice";
      EXPECT_TRUE(okSims.insert(line.simNumber).second)
          << WideToUtf8(line.simNumber) << " given two rows";
      const std::vector<AssignmentView> found = registry->Find(line.podCode);
      std::size_t current = 0;
      for (const AssignmentView& assignment : found) {
        if (assignment.state == AssignmentState::Current) {
          ++current;
          EXPECT_EQ(assignment.simNumber, line.simNumber) << WideToUtf8(line.podCode);
        }
      }
      EXPECT_EQ(current, 1u) << WideToUtf8(line.podCode);
    }
  }
  EXPECT_EQ(okPods.size(), static_cast<std::size_t>(kRows)) << ranA->out << ranB->out;
  // Nothing in the registry serves a POD that no report shows OK.
  const auto day = std::chrono::system_clock::now();
  std::size_t current = 0;
  for (const AssignmentView& assignment : registry->Export(day - 24h, day + 24h)) {
    if (assignment.state == AssignmentState::Current) {
      ++current;
      EXPECT_EQ(okPods[assignment.podCode], assignment.simNumber);
    }
  }
  EXPECT_EQ(current, static_cast<std::size_t>(kRows));
}

// Another bench with a report of its own: the rows the first one did are
// passed over for the registry's sake, not the report's.
TEST_F(CliProvisionRegistry, ARerunOnAnotherBenchSkipsTheRowsTheRegistryKnowsDone) {
  std::vector<std::unique_ptr<SimProcess>> first;
  first.push_back(
      Port({"--number +393339000001 --unplug-after-vivo 2", "--number +393339000002 --gap 4000"}));
  const CliResult ran = RunCli(Args("banco-a", UnitsFile(2), first), BenchFolder("banco-a"), 60);
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  ASSERT_EQ(Report("banco-a").size(), 2u);

  std::vector<std::unique_ptr<SimProcess>> second;
  second.push_back(Port({"--number +393339000003"}));
  std::vector<std::string> args = Args("banco-b", UnitsFile(3), second);
  args.push_back("--once");
  const CliResult rerun = RunCli(args, BenchFolder("banco-b"), 60);
  EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
  const std::vector<ReportLine> report = Report("banco-b");
  ASSERT_EQ(report.size(), 1u) << rerun.out;
  EXPECT_TRUE(report[0].ok) << WideToUtf8(report[0].verdict);
  EXPECT_EQ(report[0].podCode, Utf8ToWide(Pod(3)));
  EXPECT_EQ(report[0].unitsRow, 4);
  // The rows passed over are told, with where they were done.
  for (const std::string row : {"riga 2 (IT003E00000001)", "riga 3 (IT003E00000002)"}) {
    EXPECT_NE(rerun.err.find("tavio-cli provision: " + row + " lasciata: Il POD "),
              std::string::npos)
        << rerun.err;
  }
  EXPECT_NE(rerun.err.find("è già servito dal Tavio con SIM +39333900000"), std::string::npos)
      << rerun.err;
}

TEST_F(CliProvisionRegistry, ARegistryThatCannotBeOpenedStopsTheStart) {
  fs::create_directories(RegistryFile().parent_path());
  std::ofstream(RegistryFile(), std::ios::binary) << "non è un registro, ma un file di testo\n";
  const fs::path received = scratch_.Path() / "received.txt";
  std::vector<std::unique_ptr<SimProcess>> ports;
  ports.push_back(std::make_unique<SimProcess>(
      std::vector<std::string>{"--fast", "--received", received.string()}));
  const CliResult run = RunCli(Args("banco-a", UnitsFile(1), ports), BenchFolder("banco-a"), 60);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("tavio-cli provision: registro non raggiungibile: "), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("nulla è stato inviato"), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(received), "") << "something reached the unit";
}

}  // namespace
}  // namespace tavio::test
