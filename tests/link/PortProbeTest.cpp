// The probe over real pseudo-terminals, the port the tool holds asked
// through its link; and the sysfs reader on a recorded sysfs tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "link/PortMap.h"
#include "link/PortNames.h"
#include "link/PortProbe.h"
#include "link/SerialLink.h"
#include "tests/support/LinkCalls.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using test::SimProcess;

class Probe : public ::testing::Test {
 protected:
  SimProcess StartSim(int com, std::vector<std::string> args = {}) {
    args.insert(args.end(),
                {"--fast", "--ports-dir", ports_.Path().string(), "--com", std::to_string(com)});
    return SimProcess(args);
  }

  test::TempDir ports_{"tavio-ports"};
  test::ScopedEnv dir_{"TAVIO_PORTS_DIR", ports_.Path().c_str()};
  test::ScopedEnv auto_{"TAVIO_PORTS_AUTO", "0"};
};

TEST_F(Probe, ThePortInUseIsAskedThroughTheLinkNotOpenedAgain) {
  SimProcess inUse = StartSim(3);
  SimProcess atMode = StartSim(6, {"--at-mode"});
  SerialLink tool;
  ASSERT_NE(tool.OpenCOM(3, 115200), 0) << tool.LastError();

  std::mutex seenMutex;
  std::vector<int> seen;
  ProbeRequest request;
  request.inUsePort = 3;
  request.link = &tool;
  request.onAnswer = [&](const PortProbe& probe) {
    std::lock_guard lock(seenMutex);
    seen.push_back(probe.port);
  };
  const std::vector<int> ports = {3, 6};
  const std::vector<PortProbe> probes = ProbeComPorts(ports, request);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].port, 3);
  EXPECT_EQ(probes[0].answer, ProbeAnswer::kScriptMode) << probes[0].detail;
  EXPECT_EQ(probes[1].port, 6);
  EXPECT_EQ(probes[1].answer, ProbeAnswer::kAtMode);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, ports);

  // Without the link the tool's own lock keeps the probe out: busy.
  EXPECT_EQ(ProbeComPorts(std::vector{3})[0].answer, ProbeAnswer::kBusy);
  // And the tool still talks on its port.
  test::LinkCalls calls(tool);
  EXPECT_EQ(calls.Command("vivo\r").result, kLinkDone);
}

TEST_F(Probe, ThroughTheLinkEachAnswerIsToldApart) {
  struct Case {
    std::vector<std::string> simArgs;
    ProbeAnswer expected;
  };
  for (const Case& c :
       {Case{{}, ProbeAnswer::kScriptMode}, Case{{"--at-mode"}, ProbeAnswer::kAtMode},
        Case{{"--garbage", "vivo"}, ProbeAnswer::kNoise},
        Case{{"--no-reply", "vivo"}, ProbeAnswer::kSilent}}) {
    SimProcess sim = StartSim(2, c.simArgs);
    SerialLink tool;
    ASSERT_NE(tool.OpenCOM(2, 115200), 0) << tool.LastError();
    EXPECT_EQ(ProbeThroughLink(2, tool).answer, c.expected)
        << (c.simArgs.empty() ? "script mode" : c.simArgs.front());
  }
  SerialLink closed;
  const PortProbe lost = ProbeThroughLink(9, closed);
  EXPECT_EQ(lost.answer, ProbeAnswer::kNotOpened);
}

TEST_F(Probe, APortThatCannotBeOpenedSaysWhy) {
  const fs::path notATerminal = ports_.Path() / "plain";
  std::ofstream(notATerminal) << "x";
  const PortProbe probe = ProbeDevice(4, notATerminal.string());
  EXPECT_EQ(probe.answer, ProbeAnswer::kNotOpened);
  EXPECT_NE(ProbeAnswerText(probe).find("impossibile aprire: "), std::string::npos)
      << ProbeAnswerText(probe);
}

// A sysfs tree as a machine with an FTDI adapter, a CDC device, a built-in
// UART and a pseudo-terminal has it, reduced to what the reader looks at.
class SysfsTree : public ::testing::Test {
 protected:
  void File(const fs::path& path, const std::string& text) {
    fs::create_directories((root_.Path() / path).parent_path());
    std::ofstream(root_.Path() / path) << text << "\n";
  }
  void Tty(const std::string& name, const fs::path& device) {
    fs::create_directories(root_.Path() / device);
    fs::create_directories(ClassTty() / name);
    fs::create_directory_symlink(root_.Path() / device, ClassTty() / name / "device");
  }
  fs::path ClassTty() const { return root_.Path() / "class" / "tty"; }

  test::TempDir root_{"tavio-sysfs"};
};

TEST_F(SysfsTree, TheReaderFindsTheUsbDeviceAboveEachTty) {
  const fs::path ftdi = "devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.2";
  File(ftdi / "idVendor", "0403");
  File(ftdi / "idProduct", "6001");
  File(ftdi / "manufacturer", "FTDI");
  File(ftdi / "product", "FT232R USB UART");
  File(ftdi / "serial", "A10K3XYZ");
  File(ftdi / "1-1.2:1.0" / "bInterfaceNumber", "00");
  Tty("ttyUSB0", ftdi / "1-1.2:1.0" / "ttyUSB0");

  const fs::path cdc = "devices/pci0000:00/0000:00:14.0/usb1/1-3";
  File(cdc / "idVendor", "0483");
  File(cdc / "idProduct", "5740");
  File(cdc / "manufacturer", "STMicroelectronics");
  File(cdc / "product", "STM32 Virtual ComPort");
  File(cdc / "serial", "6D8C39A55051");
  File(cdc / "1-3:1.2" / "bInterfaceNumber", "02");
  Tty("ttyACM0", cdc / "1-3:1.2");

  const fs::path ch340 = "devices/pci0000:00/0000:00:14.0/usb2/2-4";
  File(ch340 / "idVendor", "1a86");
  File(ch340 / "idProduct", "7523");
  File(ch340 / "product", "USB2.0-Serial");
  File(ch340 / "2-4:1.0" / "bInterfaceNumber", "00");
  Tty("ttyUSB1", ch340 / "2-4:1.0" / "ttyUSB1");

  Tty("ttyS0", "devices/platform/serial8250");

  struct Case {
    std::string node;
    std::string name;
    std::string identity;
  };
  for (const Case& c : {
           Case{"/dev/ttyUSB0", "FT232R USB UART (FTDI), n. serie A10K3XYZ",
                "usb:0403:6001:A10K3XYZ:if00"},
           Case{"/dev/ttyACM0", "STM32 Virtual ComPort (STMicroelectronics), n. serie 6D8C39A55051",
                "usb:0483:5740:6D8C39A55051:if02"},
           Case{"/dev/ttyUSB1", "USB2.0-Serial (1a86:7523)", "usb-path:2-4:1a86:7523:if00"},
           Case{"/dev/ttyS0", "/dev/ttyS0", "dev:/dev/ttyS0"},
           Case{"/dev/pts/4", "/dev/pts/4", "dev:/dev/pts/4"},
       }) {
    const PortAdapter adapter = AdapterFromTty(ReadTtyRecord(c.node, ClassTty()));
    EXPECT_EQ(adapter.name, c.name) << c.node;
    EXPECT_EQ(adapter.identity, c.identity) << c.node;
  }
}

}  // namespace
}  // namespace tavio
