// Stations that share one fleet registry, against tavio-sim: a row goes to
// one unit whichever station asks, a unit that serves another POD is told
// when and where, and a registry lost in the middle of a run loses nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/CodePage.h"
#include "registry/Registry.h"
#include "registry/RegistryStationLedger.h"
#include "station/Station.h"
#include "station/StationLinks.h"
#include "station/UnitQueue.h"
#include "tests/cli_device/CliRun.h"
#include "tests/registry/LedgerFlakyConnection.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnitsRow.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A row with the default configuration and its own POD, which has to be saved before `Defaults()`
// replaces the configuration that holds it.
UnitsFileRow Row(int row, std::wstring pod) {
  UnitsFileRow unit = UnitsRow(row, std::move(pod));
  const std::wstring podCode = unit.config.PodCode;
  unit.config = Defaults();
  unit.config.PodCode = podCode;
  return unit;
}

// Row numbers start at 2 while PODs count from 1: `Rows(2)` gives row 2 with IT001E00000001 and
// row 3 with IT001E00000002. The number is simply appended, so a count above 9 would make the code
// a character longer.
std::vector<UnitsFileRow> Rows(int count) {
  std::vector<UnitsFileRow> rows;
  for (int i = 1; i <= count; ++i) {
    rows.push_back(Row(i + 1, L"IT001E0000000" + std::to_wstring(i)));
  }
  return rows;
}

// What the slots told, from their threads; `onChange` sees each change first.
class Watched final : public StationObserver {
 public:
  // Set it before the station starts: the slots' threads read it without the lock. Being called
  // outside the lock, it may itself use the methods here that take the mutex.
  std::function<void(const SlotProgress&)> onChange;

  void SlotChanged(const SlotProgress& progress) override {
    if (onChange) {
      onChange(progress);
    }
    std::lock_guard lock(mutex_);
    // Details pile up and are not removed, so `Told` also finds one that a later step has since
    // replaced.
    details_.insert(progress.detail);
    last_ = std::wstring(StationStepName(progress.step)) + L" " + progress.detail;
  }
  void UnitEnded(const UnitRecord& record, bool) override {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
  }
  std::vector<UnitRecord> Records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  // The last step told, for a failure's message.
  std::wstring Last() const {
    std::lock_guard lock(mutex_);
    return last_;
  }
  bool Told(std::wstring_view part) const {
    std::lock_guard lock(mutex_);
    for (const std::wstring& detail : details_) {
      if (detail.find(part) != std::wstring::npos) {
        return true;
      }
    }
    return false;
  }
  // Polls every 50 ms and calls `done` without holding the mutex, so the condition may use
  // `Records` or `Told`, which lock it. A condition that comes true only during the sleep that
  // passes the deadline still counts as a time-out.
  bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<UnitRecord> records_;
  std::set<std::wstring> details_;
  std::wstring last_;
};

class StationRegistryTest : public ::testing::Test {
 protected:
  // A port playing `units` (tavio-sim --units lines) one after another.
  std::unique_ptr<SimProcess> Port(const std::vector<std::string>& units) {
    // The counter goes up before use, so the folders are port1, port2 and so on, and simulators of
    // one test do not share state.
    const fs::path state = scratch_.Path() / ("port" + std::to_string(++ports_));
    fs::create_directories(state);
    std::string text;
    for (const std::string& unit : units) {
      text += unit + "\n";
    }
    const fs::path file = state / "units.txt";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the simulator is started on it.
    std::ofstream(file, std::ios::binary) << text;
    return std::make_unique<SimProcess>(
        SimProcess::Settings{.args = {"--units", file.string(), "--fast"}, .stateDir = state});
  }
  StationSettings Settings(bool once) const {
    StationSettings settings;
    settings.signalTime = 0s;
    settings.backupFolder = scratch_.Path() / "copie";
    settings.stationOperator = L"mrossi";
    settings.once = once;
    return settings;
  }
  // Static and void: GoogleTest's ASSERT macros need a function that returns nothing. Links and
  // ports are paired by index, so the two lists must stay in the same order.
  static void AddSlots(Station& station, const std::vector<std::unique_ptr<SimProcess>>& sims) {
    std::vector<StationPort> ports;
    for (const auto& sim : sims) {
      ports.push_back({Utf8ToWide(sim->DevicePath()), std::nullopt, sim->DevicePath()});
    }
    StationLinks links = OpenStationLinks(ports);
    ASSERT_FALSE(links.failedPort) << links.failureDetail;
    for (std::size_t i = 0; i < ports.size(); ++i) {
      station.AddSlot(std::move(links.links[i]), ports[i].name);
    }
  }
  // Every ledger made here gets the same `line_`, so setting `line_->lost` reaches all of a test's
  // ledgers at once.
  std::unique_ptr<RegistryStationLedger> Ledger(std::wstring machine) {
    return FlakyLedger(RegistryFile(), line_, std::move(machine));
  }
  fs::path RegistryFile() const { return scratch_.Path() / "registro.sqlite"; }
  // Opens the registry file directly, without `line_`, so the test can prepare and read the
  // registry apart from the stations' ledgers.
  std::unique_ptr<Registry> Open() const { return OpenSqliteRegistry(RegistryFile()); }
  // Counts only the station's own events in the SIM's history; other kinds, such as those a claim
  // may leave, do not add to it.
  std::size_t StationRecordsOf(const std::wstring& sim) const {
    std::size_t count = 0;
    for (const HistoryEvent& event : Open()->History(sim)) {
      count += event.kind == HistoryKind::StationUnit ? 1 : 0;
    }
    return count;
  }

  TempDir scratch_{"tavio-station-registry"};
  int ports_ = 0;
  std::shared_ptr<RegistryLine> line_ = std::make_shared<RegistryLine>();
};

// Two benches on one units file and one registry, two ports each: each row
// goes to one unit, whichever bench's queue offered it first.
TEST_F(StationRegistryTest, TwoStationsOnOneRegistryGiveEveryRowOnce) {
  std::vector<std::unique_ptr<SimProcess>> benchA;
  std::vector<std::unique_ptr<SimProcess>> benchB;
  for (int i = 1; i <= 2; ++i) {
    benchA.push_back(Port({"--number +39333100000" + std::to_string(i)}));
    benchB.push_back(Port({"--number +39333200000" + std::to_string(i)}));
  }
  // Both queues hold the same rows 2 to 5, so neither queue alone can tell that the other bench
  // has taken a row; only the shared registry can.
  UnitQueue queueA(Rows(4));
  UnitQueue queueB(Rows(4));
  auto ledgerA = Ledger(L"PC-A");
  auto ledgerB = Ledger(L"PC-B");
  Watched watchedA;
  Watched watchedB;
  {
    Station stationA(queueA, Settings(true), watchedA, ledgerA.get());
    Station stationB(queueB, Settings(true), watchedB, ledgerB.get());
    AddSlots(stationA, benchA);
    AddSlots(stationB, benchB);
    stationA.Start();
    stationB.Start();
    // The condition covers both stations; `watchedA` only lends its polling loop. The block then
    // destroys the stations before their records are read, while observers, ledgers and
    // simulators, declared outside, outlive them.
    ASSERT_TRUE(watchedA.WaitFor([&] { return stationA.Finished() && stationB.Finished(); }, 90s));
  }

  std::vector<UnitRecord> records = watchedA.Records();
  for (const UnitRecord& record : watchedB.Records()) {
    records.push_back(record);
  }
  ASSERT_EQ(records.size(), 4u);
  std::set<int> rows;
  std::set<std::wstring> sims;
  const auto registry = Open();
  for (const UnitRecord& record : records) {
    EXPECT_TRUE(record.ok) << WideToUtf8(record.verdict);
    // `insert` gives false in `second` for a value already there, so a repeated row fails here.
    // The comparison with {2, 3, 4, 5} after the loop catches a row that was left out.
    EXPECT_TRUE(rows.insert(record.row).second) << "row " << record.row << " given twice";
    EXPECT_TRUE(sims.insert(record.simNumber).second);
    const std::vector<AssignmentView> found = registry->Find(record.podCode);
    ASSERT_EQ(found.size(), 1u) << WideToUtf8(record.podCode);
    EXPECT_EQ(found[0].state, AssignmentState::Current);
    EXPECT_EQ(found[0].simNumber, record.simNumber);
  }
  EXPECT_EQ(rows, (std::set<int>{2, 3, 4, 5}));
}

// A unit the registry knows as serving another POD is refused with when and
// where; released, it takes its row.
TEST_F(StationRegistryTest, AUnitServingAnotherPodFailsUntilReleased) {
  {
    // Plays the other bench: claims the POD for the unit, then finishes the claim with a good
    // record, so that the unit is already serving when the station meets it.
    const auto registry = Open();
    ClaimRequest request;
    request.podCode = L"IT009E00000099";
    request.unit.simNumber = L"+393331000001";
    request.bench = {L"PC-MAGAZZINO", L"COM7"};
    const ClaimResult claim = registry->Claim(request);
    ASSERT_TRUE(claim.granted);
    UnitRecord record;
    record.started = record.ended = std::chrono::system_clock::now();
    record.port = L"COM7";
    record.podCode = request.podCode;
    record.simNumber = request.unit.simNumber;
    record.ok = true;
    record.verdict = L"OK";
    registry->Finish(*claim.granted, record);
  }
  // Queue and ledger live outside `runOnce`, so the second run meets the row as the first left it.
  // Simulator, observer and station are new in each run.
  UnitQueue queue(Rows(2));
  auto ledger = Ledger(L"PC-A");
  const auto runOnce = [&] {
    std::vector<std::unique_ptr<SimProcess>> sims;
    sims.push_back(Port({"--number +393331000001"}));
    // Declared before the station so that it is destroyed after it, as the station reports to it.
    Watched watched;
    Station station(queue, Settings(true), watched, ledger.get());
    AddSlots(station, sims);
    station.Start();
    // EXPECT rather than ASSERT, since this lambda returns a value.
    EXPECT_TRUE(watched.WaitFor([&] { return station.Finished(); }, 60s));
    return watched.Records();
  };
  const std::vector<UnitRecord> refused = runOnce();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_FALSE(refused[0].ok);
  EXPECT_NE(refused[0].verdict.find(L"serve già il POD IT009E00000099"), std::wstring::npos)
      << WideToUtf8(refused[0].verdict);
  EXPECT_NE(refused[0].verdict.find(L"PC-MAGAZZINO, porta COM7"), std::wstring::npos)
      << WideToUtf8(refused[0].verdict);
  // Index 0 is row 2, the first in the queue. The refusal must not use it up: the second run
  // expects to be given this same row.
  EXPECT_EQ(queue.Statuses()[0].state, RowState::Waiting) << "the row is still to do";

  ASSERT_TRUE(Open()->Release(L"+393331000001", L"tolto dal POD", L"mrossi").released);
  const std::vector<UnitRecord> served = runOnce();
  ASSERT_EQ(served.size(), 1u);
  EXPECT_TRUE(served[0].ok) << WideToUtf8(served[0].verdict);
  EXPECT_EQ(served[0].row, 2);
}

// The registry goes while a unit is being sent its configuration: that unit
// ends and its record waits in the outbox; the next unit gets no row and is
// told why; back, the record is written and the next unit goes on.
TEST_F(StationRegistryTest, LostMidRunKeepsTheRecordsAndGivesNoRowUntilBack) {
  // Both units play on one port, one after the other, so a single slot has to carry on from the
  // first to the second across the loss.
  std::vector<std::unique_ptr<SimProcess>> sims;
  sims.push_back(
      Port({"--number +393331000001 --unplug-after-vivo 2", "--number +393331000002 --gap 3000"}));
  UnitQueue queue(Rows(2));
  auto ledger = Ledger(L"PC-A");
  // Shows that the registry can be reached before the start, so the loss seen later is the one the
  // test causes.
  ASSERT_EQ(ledger->CheckReachable(), std::nullopt);
  Watched watched;
  // The send step can be told more than once, and the second unit reaches it too. Without the
  // flag, that would cut the registry off again after the test has restored it.
  std::once_flag lose;
  watched.onChange = [&](const SlotProgress& progress) {
    if (progress.step == StationStep::Send) {
      std::call_once(lose, [&] { line_->lost = true; });
    }
  };
  Station station(queue, Settings(false), watched, ledger.get());
  AddSlots(station, sims);
  station.Start();

  ASSERT_TRUE(watched.WaitFor([&] { return watched.Records().size() == 1; }, 60s));
  EXPECT_TRUE(watched.Records()[0].ok) << WideToUtf8(watched.Records()[0].verdict);
  // Read while the line is still lost: the first unit ended well, so its one record must be
  // waiting here.
  EXPECT_EQ(ledger->Outbox().Pending().pending.size(), 1u);
  ASSERT_TRUE(watched.WaitFor([&] { return watched.Told(L"Registro non raggiungibile"); }, 60s));
  // That no row is given can only be seen by letting time pass: a slot that wrongly went on would
  // have these two seconds to show it.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(watched.Records().size(), 1u) << "a row was given with the registry lost";
  EXPECT_EQ(queue.Statuses()[1].state, RowState::Waiting);

  line_->lost = false;
  // With `once` off, the station must finish by itself once both rows are done. The lambda that
  // builds the message runs only if the assertion fails.
  ASSERT_TRUE(watched.WaitFor([&] { return station.Finished(); }, 60s)) << [&] {
    std::string why = "records " + std::to_string(watched.Records().size());
    for (const RowStatus& status : queue.Statuses()) {
      why += "; row " + std::to_string(static_cast<int>(status.state)) + " " +
             WideToUtf8(status.verdict);
    }
    for (const UnitRecord& record : watched.Records()) {
      why += "; " + WideToUtf8(record.verdict);
    }
    return why + "; last " + WideToUtf8(watched.Last());
  }();
  const std::vector<UnitRecord> records = watched.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[1].ok) << WideToUtf8(records[1].verdict);
  EXPECT_EQ(ledger->Outbox().Pending().pending.size(), 0u);
  const auto registry = Open();
  for (const UnitRecord& record : records) {
    const std::vector<AssignmentView> found = registry->Find(record.podCode);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].state, AssignmentState::Current);
    EXPECT_EQ(found[0].simNumber, record.simNumber);
    // Exactly one station event for each SIM: the record that waited in the outbox must reach the
    // registry, and must not be written twice.
    EXPECT_EQ(StationRecordsOf(record.simNumber), 1u);
  }
}

}  // namespace
}  // namespace tavio::test
