// A station's port belongs to its adapter: against tavio-sim at the device's
// speed, with the ports folder naming the ports (a link re-pointed to
// another pseudo-terminal is another device taking the COM number) and the
// adapters named by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/CodePage.h"
#include "link/PortFinder.h"
#include "station/Station.h"
#include "station/StationLinks.h"
#include "station/UnitQueue.h"
#include "tests/cli_device/CliRun.h"
#include "tests/cli_device/EndedUnits.h"
#include "tests/support/FileText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnitsRow.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kAdapter = "usb:0403:6001:A10K3XYZ:if00";
constexpr std::string_view kOtherAdapter = "usb:0403:6001:B20L4ABC:if00";

UnitsFileRow Row(int row, std::wstring pod) {
  UnitsFileRow unit = UnitsRow(row, std::move(pod));
  const std::wstring podCode = unit.config.PodCode;
  unit.config = Defaults();
  unit.config.PodCode = podCode;
  return unit;
}

class StationAdapterTest : public ::testing::Test {
 protected:
  // The ports as the port map finds them in the folder; each device's
  // adapter as the test says.
  PortScan Scan() {
    return PortScan{
        &DevicesForComPorts,
        [this](const ComPortTable& devices) {
          std::lock_guard lock(mutex_);
          std::map<int, PortAdapter> adapters;
          for (int k = 1; k <= kMaxComPort; ++k) {
            const auto& device = devices[static_cast<std::size_t>(k)];
            if (device && identities_.contains(*device)) {
              adapters[k] = {"FT232R USB UART (FTDI)", identities_.at(*device)};
            }
          }
          return adapters;
        },
    };
  }
  void Point(int com, const std::string& device) {
    const fs::path link = ports_.Path() / ("com" + std::to_string(com));
    fs::remove(link);
    fs::create_symlink(device, link);
  }
  void Adapter(const std::string& device, std::string_view identity) {
    std::lock_guard lock(mutex_);
    identities_[device] = identity;
  }
  std::unique_ptr<SimProcess> Sim(const std::string& name, std::vector<std::string> args) {
    const fs::path state = scratch_.Path() / name;
    fs::create_directories(state);
    args.insert(args.end(), {"--received", (state / "received.txt").string()});
    return std::make_unique<SimProcess>(SimProcess::Settings{.args = args, .stateDir = state});
  }
  // What reached the simulator `name`; empty when nothing did.
  std::string Received(const std::string& name) const {
    return ReadAll(scratch_.Path() / name / "received.txt");
  }

  TempDir scratch_{"tavio-station-adapter"};
  TempDir ports_{"tavio-station-ports"};
  ScopedEnv portsDir_{"TAVIO_PORTS_DIR", ports_.Path().c_str()};
  ScopedEnv noAutoPorts_{"TAVIO_PORTS_AUTO", "0"};
  std::mutex mutex_;
  std::map<std::string, std::string> identities_;
};

// The adapter goes and another device takes its number: the slot sends it
// nothing, and goes on with the adapter when it comes back on another number.
TEST_F(StationAdapterTest, APortFollowsItsAdapterAndNoOtherDevice) {
  auto first = Sim("first", {"--number", "+393330000001"});
  Adapter(first->DevicePath(), kAdapter);
  Point(3, first->DevicePath());

  UnitQueue queue({Row(2, L"IT001E00000001"), Row(3, L"IT001E00000002")});
  StationSettings settings;
  settings.signalTime = 0s;
  settings.backupFolder = scratch_.Path() / "copie";
  EndedUnits collected;
  Station station(queue, settings, collected);
  const StationPort port{L"COM3", 3, {}};
  StationLinks links = OpenStationLinks(std::span(&port, 1), PortFinder(Scan()));
  ASSERT_FALSE(links.failedPort) << links.failureDetail;
  station.AddSlot(std::move(links.links.front()), port.name);
  station.Start();
  ASSERT_TRUE(collected.WaitFor(1, 30s));

  // Pulled out; a device that would answer takes COM3.
  auto other = Sim("other", {"--number", "+393339999999"});
  Adapter(other->DevicePath(), kOtherAdapter);
  Point(3, other->DevicePath());
  first.reset();
  std::this_thread::sleep_for(4s);
  EXPECT_EQ(Received("other"), "");

  // Back, as COM5, with the next unit on it.
  auto back = Sim("back", {"--number", "+393330000002"});
  Adapter(back->DevicePath(), kAdapter);
  Point(5, back->DevicePath());
  EXPECT_TRUE(collected.WaitFor(2, 30s)) << "the slot did not go on on COM5";
  station.RequestStop();
  station.Wait();

  const std::vector<UnitRecord> records = collected.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].simNumber, L"+393330000001");
  EXPECT_EQ(records[1].simNumber, L"+393330000002");
  EXPECT_EQ(records[1].row, 3);
  EXPECT_TRUE(records[1].ok) << WideToUtf8(records[1].verdict);
  EXPECT_EQ(Received("other"), "");
}

}  // namespace
}  // namespace tavio::test
