// The station knows each unit by its module, against tavio-sim: the unit's
// record has the IMEI and the IMSI its module gave during the send; a module
// that will not tell them is provisioned all the same; switched off, the
// module is never asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/CodePage.h"
#include "station/Station.h"
#include "station/StationLinks.h"
#include "station/UnitQueue.h"
#include "tests/cli_device/CliRun.h"
#include "tests/cli_device/EndedUnits.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnitsRow.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The command lines a simulator's --received log shows.
std::vector<std::string> Lines(const std::string& text) {
  // Splits at each newline. A last line with no newline is still kept: `find` gives npos, `substr`
  // clamps the huge length to the end of the text, and `start` jumps to `text.size()` to end the
  // loop. "stop\nAT+CIMI\n" gives two lines with no empty one after them, and an empty text gives
  // none.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// `imei` and `imsi` are what the record must hold at the end, so they are empty where the module
// is not asked or its answer is spoiled by `simFaults`.
struct ModuleCase {
  const char* name;
  bool identifyModule;
  std::vector<std::string> simFaults;
  std::wstring imei;
  std::wstring imsi;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ModuleCase& c, std::ostream* out) {
  *out << c.name;
}

class StationModuleTest : public ::testing::TestWithParam<ModuleCase> {
 protected:
  TempDir scratch_{"tavio-station-module"};
};

TEST_P(StationModuleTest, TheRecordHasWhatTheModuleTold) {
  const ModuleCase& c = GetParam();
  const fs::path state = scratch_.Path() / "sim";
  fs::create_directories(state);
  std::vector<std::string> args = {"--number", "+393470000001", "--received",
                                   (state / "received.txt").string()};
  args.insert(args.end(), c.simFaults.begin(), c.simFaults.end());
  SimProcess sim(SimProcess::Settings{.args = args, .stateDir = state});

  UnitsFileRow row = UnitsRow(2, L"IT001E00000001");
  // The POD is copied out before `Defaults()` overwrites the whole configuration, then put back,
  // so the row differs from the defaults only in its POD.
  const std::wstring pod = row.config.PodCode;
  row.config = Defaults();
  row.config.PodCode = pod;
  UnitQueue queue({row});
  StationSettings settings;
  settings.signalTime = 0s;
  // `Wait` below is called with no `RequestStop` before it, so the run has to end by itself after
  // the one unit.
  settings.once = true;
  settings.backupFolder = scratch_.Path() / "copie";
  settings.identifyModule = c.identifyModule;
  EndedUnits ended;
  Station station(queue, settings, ended);
  // No COM number here: the port is given directly by its device path, so no port finder is
  // needed.
  const StationPort port{Utf8ToWide(sim.DevicePath()), std::nullopt, sim.DevicePath()};
  StationLinks links = OpenStationLinks(std::span(&port, 1));
  ASSERT_FALSE(links.failedPort) << links.failureDetail;
  station.AddSlot(std::move(links.links.front()), port.name);
  station.Start();
  station.Wait();

  const std::vector<UnitRecord> records = ended.Records();
  ASSERT_EQ(records.size(), 1u);
  // Checked in every case, the faulty ones included: a query that fails may empty its own field
  // but must not fail the unit.
  EXPECT_TRUE(records[0].ok) << WideToUtf8(records[0].verdict);
  EXPECT_EQ(records[0].imei, c.imei);
  EXPECT_EQ(records[0].imsi, c.imsi);

  // Asked in AT mode, between "stop" and the file, or not at all.
  const std::vector<std::string> received = Lines(ReadAll(state / "received.txt"));
  const auto stop = std::find(received.begin(), received.end(), "stop");
  ASSERT_NE(stop, received.end()) << ReadAll(state / "received.txt");
  const std::vector<std::string> queries = {"AT+CGSN", "AT+CIMI"};
  const std::size_t asked = c.identifyModule ? queries.size() : 0;
  // Guards the reads after it. With two queries the distance must be over 3: "stop", both queries
  // and the file command at `stop[3]`. With none asked it must be over 1, for `stop[1]`.
  ASSERT_GT(received.end() - stop, static_cast<std::ptrdiff_t>(asked + 1));
  EXPECT_EQ(std::vector<std::string>(stop + 1, stop + 1 + asked),
            std::vector<std::string>(queries.begin(), queries.begin() + asked));
  EXPECT_TRUE(stop[asked + 1].starts_with("AT#wscript=\"config.txt\",")) << stop[asked + 1];
  // Counts over the whole log, so a query sent before "stop", or sent twice, also fails the test.
  EXPECT_EQ(std::count_if(received.begin(), received.end(),
                          [](const std::string& line) { return line.starts_with("AT+C"); }),
            static_cast<std::ptrdiff_t>(asked));
}

// Each faulty case spoils one query and expects the other's value, which shows that the two
// answers are kept independently.
INSTANTIATE_TEST_SUITE_P(
    Station, StationModuleTest,
    ::testing::Values(
        ModuleCase{"Asked", true, {}, L"353934700000014", L"222013470000001"},
        ModuleCase{"NotAsked", false, {}, L"", L""},
        ModuleCase{"ModuleAnswersError", true, {"--error", "AT+CGSN"}, L"", L"222013470000001"},
        // Noise that never ends: the query waits out its time-out.
        ModuleCase{
            "ModuleAnswersGarbage", true, {"--garbage", "AT+CIMI"}, L"353934700000014", L""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavio::test
