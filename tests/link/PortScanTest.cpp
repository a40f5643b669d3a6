// The COM port map and scan on a temporary ports folder, with simulators
// behind the links.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "link/PortFinder.h"
#include "link/PortMap.h"
#include "link/SerialLink.h"
#include "tests/support/LinkCalls.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using test::SimProcess;

// A ports folder of its own, and no automatic assignment of this machine's
// serial devices, so only the test's links count.
class PortScan : public ::testing::Test {
 protected:
  SimProcess StartSim(int com) {
    return SimProcess({"--ports-dir", ports_.Path().string(), "--com", std::to_string(com)});
  }
  fs::path Link(int com) const { return ports_.Path() / ("com" + std::to_string(com)); }

  test::TempDir ports_{"tavio-ports"};
  test::ScopedEnv dir_{"TAVIO_PORTS_DIR", ports_.Path().c_str()};
  test::ScopedEnv auto_{"TAVIO_PORTS_AUTO", "0"};
};

TEST_F(PortScan, LinksToPseudoTerminalsDanglingLinksAndBusyPorts) {
  SimProcess free = StartSim(1);
  SimProcess held = StartSim(3);
  SimProcess locked = StartSim(12);
  fs::create_symlink(ports_.Path() / "gone", Link(2));

  SerialLink tool;  // the tool itself holds COM3 open
  ASSERT_NE(tool.OpenCOM(3, 115200), 0) << tool.LastError();
  // Another program holds COM12 with a lock.
  const int other = ::open(locked.DevicePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

  const PortList list = PortFinder().List();
  for (int k = 1; k <= kMaxComPort; ++k) {
    const bool expected = k == 1 || k == 3 || k == 12;
    const auto found = std::ranges::find(list.ports, k, &FoundPort::number);
    EXPECT_EQ(found != list.ports.end(), expected) << "COM" << k;
    if (found != list.ports.end()) {
      EXPECT_EQ(found->device, DeviceForComPort(k)) << "COM" << k;
    }
  }
  EXPECT_EQ(DeviceForComPort(1), free.DevicePath());
  EXPECT_EQ(DeviceForComPort(3), held.DevicePath());
  EXPECT_EQ(DeviceForComPort(2), std::nullopt);
  EXPECT_EQ(DeviceForComPort(0), std::nullopt);
  EXPECT_EQ(DeviceForComPort(33), std::nullopt);

  // The probes left the ports as they were: the tool still talks on COM3,
  // and COM1 is free to open.
  test::LinkCalls calls(tool);
  EXPECT_EQ(calls.Command("vivo\r").result, kLinkDone);
  SerialLink second;
  EXPECT_NE(second.OpenCOM(1, 115200), 0) << second.LastError();
  EXPECT_EQ(second.OpenCOM(12, 115200), 0);
  EXPECT_NE(second.LastError().find("in uso"), std::string::npos) << second.LastError();
  ::close(other);
}

TEST_F(PortScan, OpenComFollowsTheLinkWhenTheDeviceComesBack) {
  SerialLink link;
  test::LinkCalls calls(link);
  {
    SimProcess first = StartSim(5);
    ASSERT_NE(link.OpenCOM(5, 115200), 0) << link.LastError();
    ASSERT_EQ(calls.Command("vivo\r").result, kLinkDone);
  }  // unplugged: the simulator stops and its link goes
  EXPECT_EQ(calls.Command("vivo\r").result, kLinkFailed);
  EXPECT_EQ(calls.Command("vivo\r").result, kLinkFailed);
  EXPECT_NE(link.LastError().find("COM5"), std::string::npos) << link.LastError();
  SimProcess second = StartSim(5);  // plugged back in: COM5 again, on another pty
  EXPECT_EQ(calls.Command("vivo\r").result, kLinkDone);
  EXPECT_EQ(link.LastError(), "");
}

TEST_F(PortScan, OpenComOfAPortWithNoDeviceFails) {
  fs::create_symlink(ports_.Path() / "gone", Link(4));
  SerialLink link;
  EXPECT_EQ(link.OpenCOM(4, 115200), 0);
  EXPECT_EQ(link.OpenCOM(9, 115200), 0);
  EXPECT_NE(link.LastError(), "");
}

TEST_F(PortScan, CliPortsListsThePortsFound) {
  SimProcess one = StartSim(2);
  SimProcess two = StartSim(17);
  fs::create_symlink("/nonexistent", Link(3));
  const std::string command = std::string(TAVIO_CLI_PATH) + " ports";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe);
  std::string output;
  std::array<char, 256> chunk{};
  while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) {
    output.append(chunk.data(), n);
  }
  EXPECT_EQ(output, "COM2 " + one.DevicePath() + "\nCOM17 " + two.DevicePath() + "\n");
}

}  // namespace
}  // namespace tavio
