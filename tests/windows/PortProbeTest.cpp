// The Win32 port scan and serial link under Wine, against tavio-sim. The
// script that runs this program has the simulator serve COM<TAVIO_TEST_COM>;
// COM<TAVIO_TEST_ABSENT_COM> has nothing behind it.
#include <windows.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/Link.h"
#include "link/PortFinder.h"
#include "link/PortMap.h"
#include "link/PortProbe.h"
#include "link/SerialLink.h"

namespace {

int PortFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : 0;
}

class PortProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = PortFromEnvironment("TAVIO_TEST_COM");
    absent_ = PortFromEnvironment("TAVIO_TEST_ABSENT_COM");
    if (port_ == 0 || absent_ == 0) {
      GTEST_SKIP() << "needs TAVIO_TEST_COM and TAVIO_TEST_ABSENT_COM (run by cli-device.sh)";
    }
  }

  static std::wstring DevicePath(int k) { return L"\\\\.\\COM" + std::to_wstring(k); }

  // Whether COMk exists, as the port finder checks it.
  static bool Exists(int k) { return tavio::ComPortExists(*tavio::DeviceForComPort(k)); }
  // COMk as the port finder hands it to the probe.
  static tavio::FoundPort Found(int k) { return {k, *tavio::DeviceForComPort(k), {}}; }

  // "vivo\r" through the link; the simulator answers OK in script mode.
  static int Vivo(tavio::SerialLink& link) {
    std::array<char, 65536> buffer{};
    std::strcpy(buffer.data(), "vivo\r");
    std::int32_t length = 5;
    return link.InviaComando(buffer, length, 3, "OK");
  }

  int port_ = 0;
  int absent_ = 0;
};

TEST_F(PortProbeTest, MapsComNumbersToWindowsDevicePaths) {
  EXPECT_EQ(tavio::DeviceForComPort(port_), "\\\\.\\COM" + std::to_string(port_));
  EXPECT_EQ(tavio::DeviceForComPort(12), "\\\\.\\COM12");
}

TEST_F(PortProbeTest, FindsThePortAndNotTheMissingOne) {
  EXPECT_TRUE(Exists(port_));
  EXPECT_FALSE(Exists(absent_));
}

TEST_F(PortProbeTest, PortHeldOpenWithoutSharingCountsAsPresent) {
  const std::wstring path = DevicePath(port_);
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << "GetLastError " << GetLastError();
  EXPECT_TRUE(Exists(port_));
  CloseHandle(held);
}

// Messages name the port as the operator knows it, not by its device path.
// (Wine lets a port held without sharing open again, so "in uso" cannot be
// brought about here.)
TEST_F(PortProbeTest, OpenFailuresNameTheComPort) {
  tavio::SerialLink missing;
  EXPECT_EQ(missing.OpenCOM(static_cast<std::uint8_t>(absent_), 115200), 0);
  EXPECT_EQ(missing.LastError(), "COM" + std::to_string(absent_) + ": porta inesistente");
}

TEST_F(PortProbeTest, PortHeldByTheLinkCountsAsPresentAndExchanges) {
  tavio::SerialLink link;
  ASSERT_NE(link.OpenCOM(static_cast<std::uint8_t>(port_), 115200), 0) << link.LastError();
  EXPECT_TRUE(Exists(port_));
  EXPECT_EQ(Vivo(link), tavio::kLinkDone);
  link.CloseCOM();
}

// The reply ends the wait, not the 3 s time-out (a generous bound).
TEST_F(PortProbeTest, ExchangeEndsWithTheReply) {
  tavio::SerialLink link;
  ASSERT_NE(link.OpenCOM(static_cast<std::uint8_t>(port_), 115200), 0) << link.LastError();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Vivo(link), tavio::kLinkDone);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  link.CloseCOM();
}

// The search over the Win32 port: the device answers "vivo" in script mode
// on its port, within about the one time-out; through the link that holds
// the port, it is asked without a second open.
TEST_F(PortProbeTest, TheSearchFindsTheDeviceOnItsPort) {
  const std::vector<tavio::FoundPort> ports = {Found(port_), Found(absent_)};
  const auto start = std::chrono::steady_clock::now();
  const std::vector<tavio::PortProbe> probes = tavio::ProbeComPorts(ports);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].answer, tavio::ProbeAnswer::kScriptMode) << probes[0].detail;
  EXPECT_EQ(probes[1].answer, tavio::ProbeAnswer::kNotOpened);
  EXPECT_EQ(tavio::SingleScriptModePort(probes), port_);

  tavio::SerialLink link;
  ASSERT_NE(link.OpenCOM(static_cast<std::uint8_t>(port_), 115200), 0) << link.LastError();
  tavio::ProbeRequest request;
  request.inUsePort = port_;
  request.link = &link;
  EXPECT_EQ(tavio::ProbeComPorts(std::vector<tavio::FoundPort>{Found(port_)}, request)[0].answer,
            tavio::ProbeAnswer::kScriptMode);
  // Without the link, Windows refuses the second open (busy); Wine opens a
  // port held without sharing again, so that case cannot be shown here.
  link.CloseCOM();
}

TEST_F(PortProbeTest, MissingPortDoesNotOpenAndExchangesFail) {
  tavio::SerialLink link;
  EXPECT_EQ(link.OpenCOM(static_cast<std::uint8_t>(absent_), 115200), 0);
  EXPECT_NE(Vivo(link), tavio::kLinkDone);
}

}  // namespace
