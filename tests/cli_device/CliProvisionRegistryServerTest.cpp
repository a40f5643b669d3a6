// tavio-cli provision with the fleet registry on a PostgreSQL server, as a
// team shares it: two benches of four ports each through one day's forty
// rows, units pulled at any step and the next one plugged in at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// A PostgreSQL server of the test's own, made by scripts/postgres-test-cluster,
// that the test stops and starts again on the same port, as a team's server
// restarted during a day.
class OwnServer {
 public:
  OwnServer() {
    connection_ = Shell("'" TAVIO_POSTGRES_TEST_CLUSTER "' start '" + Dir() + "'");
    const std::size_t at = connection_.find("port=");
    port_ = connection_.substr(at + 5, connection_.find(' ', at) - at - 5);
  }
  ~OwnServer() { Shell("'" TAVIO_POSTGRES_TEST_CLUSTER "' stop '" + Dir() + "'"); }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  const std::string& Connection() const { return connection_; }
  void Stop() { PgCtl("-m fast -w -s stop"); }
  void Start() {
    PgCtl("-l '" + Dir() + "/server.log' -w -t 30 -s start -o \"-p " + port_ +
          " -c listen_addresses=127.0.0.1 -c unix_socket_directories='" + Dir() +
          "' -c fsync=off -c max_connections=60\"");
  }

 private:
  std::string Dir() const { return (folder_.Path() / "server").string(); }
  void PgCtl(const std::string& what) {
    const std::string owner = ::geteuid() == 0 ? "runuser -u postgres -- " : "";
    Shell("bin=$(printf '%s\\n' /usr/lib/postgresql/*/bin | sort -V | tail -n 1); " + owner +
          "\"$bin/pg_ctl\" -D '" + Dir() + "/data' " + what);
  }
  static std::string Shell(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
      output += buffer;
    }
    const int status = pipe != nullptr ? ::pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << command << ": " << output;
    while (!output.empty() && output.back() == '\n') {
      output.pop_back();
    }
    return output;
  }

  TempDir folder_{"tavio-own-server"};
  std::string connection_;
  std::string port_;
};

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class CliProvisionRegistryServer : public ProvisionBenchesTest {
 protected:
  CliProvisionRegistryServer() : ProvisionBenchesTest("tavio-provision-server") {}

  using ProvisionBenchesTest::Port;
  // A port playing `units` one after another.
  std::unique_ptr<SimProcess> Port(const std::vector<BenchUnit>& units) {
    std::vector<std::string> lines;
    for (const BenchUnit& unit : units) {
      lines.push_back(UnitLine(unit));
    }
    return Port(lines);
  }
  std::vector<std::string> Args(const std::string& bench, const fs::path& units,
                                const std::vector<std::unique_ptr<SimProcess>>& ports) {
    return ProvisionArgs(bench, units, ports, where_);
  }
  RegistryLocation Server() const { return {RegistryKind::Postgres, {}, where_}; }

  // The shared server's database of the test's own, unless the test has a server of its own.
  std::optional<PostgresDatabase> database_{std::in_place};
  std::string where_ = database_->Connection();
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

// The server stopped during a run of units on three ports and started again:
// no unit gets a row while it is away, the units running end as usual and
// their records wait in the outbox, written once each when it is back.
TEST_F(CliProvisionRegistryServer, AServerRestartedDuringARunLosesAndDoublesNothing) {
  OwnServer server;
  database_.reset();
  where_ = server.Connection();
  constexpr int kRows = 9;
  std::string text = "codice POD;numeri\n";
  for (int row = 1; row <= kRows; ++row) {
    text += "IT005E0000000" + std::to_string(row) + ";3331111111\n";
  }
  const fs::path units = Write("units.csv", text);
  std::vector<std::unique_ptr<SimProcess>> ports;
  int unit = 0;
  for (int port = 0; port < 3; ++port) {
    // Each unit stays plugged in for eight "vivo" of a wait: through the
    // wait for the registry, and a little after its end.
    std::vector<std::string> line;
    for (int i = 0; i < 3; ++i) {
      line.push_back("--number +39333" + std::to_string(3000000 + ++unit) +
                     " --gap 500 --unplug-after-vivo 8");
    }
    ports.push_back(Port(line));
  }
  std::vector<std::string> args = Args("banco", units, ports);
  // A signal of 3 s: the units are still running when the server goes.
  *std::next(std::find(args.begin(), args.end(), "--signal-seconds")) = "3";
  CliProcess run(args, BenchFolder("banco"));
  // The first units measure their signal: the server goes away.
  ASSERT_TRUE(run.WaitForError("Misura segnale", 90s)) << ReadAll(BenchFolder("banco") / "err");
  const std::int64_t stopped = NowMs();
  server.Stop();
  // The running units end; the next ones wait for the registry.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (Report("banco").size() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(3s);
  const std::size_t endedWhileAway = Report("banco").size();
  const std::int64_t restarted = NowMs();
  server.Start();
  const std::optional<CliResult> ran = run.Wait(120s);
  ASSERT_TRUE(ran) << "the run did not end by itself: " << ReadAll(BenchFolder("banco") / "err");
  EXPECT_EQ(ran->exitCode, 0) << ran->err;
  EXPECT_EQ(endedWhileAway, 3u) << "the units running did not end while it was away";

  const std::unique_ptr<Registry> registry = OpenRegistry(Server());
  ASSERT_TRUE(registry);
  const std::vector<ReportLine> report = Report("banco");
  ASSERT_EQ(report.size(), static_cast<std::size_t>(kRows)) << ran->err;
  std::map<std::wstring, std::wstring> okPods;
  for (const ReportLine& line : report) {
    EXPECT_TRUE(line.ok) << WideToUtf8(line.verdict);
    okPods[line.podCode] = line.simNumber;
    // Its station record, once.
    std::size_t records = 0;
    for (const HistoryEvent& event : registry->History(line.simNumber)) {
      records += event.kind == HistoryKind::StationUnit ? 1 : 0;
    }
    EXPECT_EQ(records, 1u) << WideToUtf8(line.simNumber);
  }
  const auto day = std::chrono::system_clock::now();
  std::map<std::wstring, std::wstring> servedPods;
  for (const AssignmentView& assignment : registry->Export(day - 24h, day + 24h)) {
    EXPECT_EQ(assignment.state, AssignmentState::Current) << WideToUtf8(assignment.podCode);
    servedPods[assignment.podCode] = assignment.simNumber;
    // No row was given while the server was away.
    const std::int64_t claimed =
        std::chrono::duration_cast<std::chrono::milliseconds>(assignment.claimed.time_since_epoch())
            .count();
    EXPECT_TRUE(claimed < stopped || claimed > restarted) << WideToUtf8(assignment.podCode);
  }
  EXPECT_EQ(servedPods, okPods);
  // What waited in the outbox is written, and marked so.
  const ScopedEnv home("XDG_DATA_HOME", DataHomeOf(BenchFolder("banco")).c_str());
  const std::optional<fs::path> outbox = OutboxPathFor(Server());
  ASSERT_TRUE(outbox);
  EXPECT_FALSE(ReadAll(*outbox).empty()) << "nothing waited in the outbox";
  EXPECT_TRUE(RegistryOutbox(*outbox).Pending().pending.empty());
}

}  // namespace
}  // namespace tavio::test
