// tavio-cli provision with the fleet registry on a PostgreSQL server, as a
// team shares it: two benches of four ports each through one day's forty
// rows, units pulled at any step and the next one plugged in at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/CodePage.h"
#include "registry/OpenRegistry.h"
#include "registry/Registry.h"
#include "registry/RegistryImport.h"
#include "registry/RegistryOutbox.h"
#include "registry/RegistryStationLedger.h"
#include "tests/cli_device/CliBench.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/FileText.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CliProvisionRegistryServer : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path file = scratch_.Path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // A port playing `units` one after another.
  std::unique_ptr<SimProcess> Port(const std::vector<BenchUnit>& units) {
    const std::string name = "port" + std::to_string(++ports_);
    std::string text;
    for (const BenchUnit& unit : units) {
      text += UnitLine(unit) + "\n";
    }
    return std::make_unique<SimProcess>(
        SimProcess::Settings{.args = {"--units", Write(name + ".txt", text).string(), "--fast"}});
  }
  fs::path BenchFolder(const std::string& bench) const { return scratch_.Path() / bench; }
  std::vector<std::string> Args(const std::string& bench, const fs::path& units,
                                const std::vector<std::unique_ptr<SimProcess>>& ports) {
    const fs::path folder = BenchFolder(bench);
    fs::create_directories(folder);
    std::vector<std::string> args{"provision",
                                  "--units",
                                  units.string(),
                                  "--base",
                                  Write("base.txt", ConfigTextOf(Defaults())).string(),
                                  "--report",
                                  (folder / "report.csv").string(),
                                  "--backup",
                                  (folder / "copie").string(),
                                  "--no-journal",
                                  "--signal-seconds",
                                  "0",
                                  "--registry",
                                  database_.Connection()};
    for (const auto& port : ports) {
      args.insert(args.end(), {"--device", port->DevicePath()});
    }
    return args;
  }
  std::vector<ReportLine> Report(const std::string& bench) const {
    const LinesRead<ReportLine> read = ReadReportLines(ReadAll(BenchFolder(bench) / "report.csv"));
    EXPECT_FALSE(read.fault);
    return read.lines;
  }
  RegistryLocation Server() const { return {RegistryKind::Postgres, {}, database_.Connection()}; }

  PostgresDatabase database_;
  TempDir scratch_{"tavio-provision-server"};
  int ports_ = 0;
};

TEST_F(CliProvisionRegistryServer, TwoBenchesOfFourPortsThroughFortyRowsEndByThemselves) {
  constexpr int kRows = 40;
  constexpr int kPortsPerBench = 4;
  // The first bench has few units: its last one gone, the rows it never
  // asked for are done at the other bench, which it learns from the registry.
  const std::map<std::string, int> unitsPerPort{{"banco-a", 3}, {"banco-b", 12}};
  std::string text = "codice POD;numeri\n";
  std::vector<std::wstring> pods;
  for (int row = 1; row <= kRows; ++row) {
    char pod[32];
    std::snprintf(pod, sizeof pod, "IT004E%08d", row);
    pods.push_back(Utf8ToWide(pod));
    text += std::string(pod) + ";3331111111\n";
  }
  const fs::path units = Write("units.csv", text);
  std::mt19937 random(20270103);
  const Pull pulls[] = {Pull::Identify, Pull::Copy, Pull::Send, Pull::ReadBack, Pull::Signal};
  std::map<std::string, std::vector<std::unique_ptr<SimProcess>>> benches;
  int unit = 0;
  for (const std::string bench : {"banco-a", "banco-b"}) {
    for (int port = 0; port < kPortsPerBench; ++port) {
      std::vector<BenchUnit> line;
      for (int i = 0; i < unitsPerPort.at(bench); ++i) {
        BenchUnit next;
        next.number = "+39333" + std::to_string(2000000 + ++unit);
        next.pull = random() % 5 == 0 ? pulls[random() % std::size(pulls)] : Pull::None;
        next.gapMs = 200 + static_cast<int>(random() % 400);
        line.push_back(next);
      }
      benches[bench].push_back(Port(line));
    }
  }
  CliProcess a(Args("banco-a", units, benches["banco-a"]), BenchFolder("banco-a"));
  CliProcess b(Args("banco-b", units, benches["banco-b"]), BenchFolder("banco-b"));
  // Each ends once every row is done, here or at the other bench.
  const std::optional<CliResult> ranA = a.Wait(150s);
  const std::optional<CliResult> ranB = b.Wait(60s);
  ASSERT_TRUE(ranA && ranB) << "a station did not end by itself: "
                            << ReadAll(BenchFolder("banco-a") / "err") << "\n----\n"
                            << ReadAll(BenchFolder("banco-b") / "err");
  EXPECT_NE(ranA->exitCode, 2) << ranA->err;
  EXPECT_NE(ranB->exitCode, 2) << ranB->err;

  const std::unique_ptr<Registry> registry = OpenRegistry(Server());
  ASSERT_TRUE(registry);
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
      std::vector<std::wstring> serving;
      for (const AssignmentView& assignment : registry->Find(line.podCode)) {
        if (assignment.state == AssignmentState::Current) {
          serving.push_back(assignment.simNumber);
        }
      }
      EXPECT_EQ(serving, std::vector<std::wstring>{line.simNumber}) << WideToUtf8(line.podCode);
    }
  }
  // Every row OK exactly once.
  for (const std::wstring& pod : pods) {
    EXPECT_TRUE(okPods.contains(pod)) << WideToUtf8(pod) << " not done\n"
                                      << ranA->err << "\n----\n"
                                      << ranB->err;
  }
  // The registry serves exactly what the reports show OK, and holds no claim open.
  const auto day = std::chrono::system_clock::now();
  std::map<std::wstring, std::wstring> servedPods;
  for (const AssignmentView& assignment : registry->Export(day - 24h, day + 24h)) {
    EXPECT_NE(assignment.state, AssignmentState::Claimed) << WideToUtf8(assignment.podCode);
    if (assignment.state == AssignmentState::Current) {
      EXPECT_TRUE(servedPods.emplace(assignment.podCode, assignment.simNumber).second);
    }
  }
  EXPECT_EQ(servedPods, okPods);
  // Nothing was left owed to the registry.
  for (const std::string bench : {"banco-a", "banco-b"}) {
    const std::optional<fs::path> outbox = [&] {
      const ScopedEnv home("XDG_DATA_HOME", DataHomeOf(BenchFolder(bench)).c_str());
      return OutboxPathFor(Server());
    }();
    ASSERT_TRUE(outbox);
    EXPECT_TRUE(RegistryOutbox(*outbox).Pending().pending.empty()) << bench;
  }
}

}  // namespace
}  // namespace tavio::test
