// The port finder on a fake system: one look gives each port's number,
// device and adapter; where the remembered adapter went (the adapter itself
// before one of its kind); the one-device decision and how it is told.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/PortFinder.h"

namespace tavio {
namespace {

// A system with devices behind some COM numbers, the adapters it names and
// the ports that exist; it notes what the finder asks of it.
class FakePorts : public ::testing::Test {
 protected:
  // The callbacks read the fixture's members when they are called, not when the scan is built, so
  // a test can fill the tables before or after this call. They capture this, so a finder made from
  // the scan must not outlive the test. They are given by position and must keep the order of
  // PortScan's members.
  PortScan Scan() {
    return PortScan{
        [this] {
          // Counted so that a test can prove the finder works from one table. A second look could
          // see other devices than the first, and numbers and names would no longer belong
          // together.
          ++lookUps_;
          return devices_;
        },
        [this](const ComPortTable& devices) {
          adaptersGiven_ = devices;
          return adapters_;
        },
        [this](int port, const std::string& device) {
          checked_.push_back(port);
          // Number and device must come from the same table entry. EXPECT is needed here: an
          // ASSERT returns without a value, which does not compile in a lambda returning bool.
          EXPECT_EQ(devices_[static_cast<std::size_t>(port)], device);
          // This one path plays a port that is in the table but does not exist, so a test can have
          // an entry that the list must leave out.
          return device != "/dev/gone";
        },
        [this](std::span<const FoundPort> ports, const ProbeRequest& request) {
          std::vector<PortProbe> probes;
          for (const FoundPort& port : ports) {
            asked_.push_back(port.number);
            // A port without a prepared answer counts as silent, so the finder gets one probe for
            // each port it passed, in the same order. With an answer only for COM8, asking COM2
            // and COM8 gives silent, then script mode.
            probes.push_back(answers_.contains(port.number)
                                 ? answers_.at(port.number)
                                 : PortProbe{port.number, ProbeAnswer::kSilent, {}});
          }
          inUsePortAsked_ = request.inUsePort;
          return probes;
        },
    };
  }
  // The port number is itself the index, so COM1 is at index 1, not 0. Keep to numbers the table
  // has; 32 is the highest used here.
  void Device(int port, const std::string& device) {
    devices_[static_cast<std::size_t>(port)] = device;
  }

  ComPortTable devices_;
  std::map<int, PortAdapter> adapters_;
  std::map<int, PortProbe> answers_;
  int lookUps_ = 0;
  // Empty until the adapters are asked for, which tells "never asked" from "asked with an empty
  // table".
  std::optional<ComPortTable> adaptersGiven_;
  std::vector<int> checked_;
  std::vector<int> asked_;
  // Stays 0 until the probe callback runs, so expecting a real port number here also proves that
  // it ran.
  int inUsePortAsked_ = 0;
};

// Of four devices, COM4 is checked and then dropped, which leaves three ports. COM32 has a device
// but no named adapter and must stay in the list all the same.
TEST_F(FakePorts, OneLookGivesEachPortsNumberDeviceAndAdapter) {
  Device(1, "/dev/ttyUSB0");
  Device(4, "/dev/gone");
  Device(7, "/dev/ttyS0");
  Device(32, "/dev/pts/3");
  // COM40 has an adapter but no device in the table. It must not become a port of the list, yet it
  // must reach list.adapters, because the hint about high ports can come from nowhere else.
  adapters_ = {{1, {"FT232R USB UART (FTDI), n. serie A1", "usb:0403:6001:A1:if00"}},
               {7, {"/dev/ttyS0", "dev:/dev/ttyS0"}},
               {40, {"USB-SERIAL CH340 (COM40)", "USB\\VID_1A86&PID_7523\\5&1&0&1"}}};

  const PortList list = PortFinder(Scan()).List();
  EXPECT_EQ(lookUps_, 1);
  ASSERT_TRUE(adaptersGiven_.has_value());
  EXPECT_EQ(*adaptersGiven_, devices_);                  // the names are of the devices just found
  EXPECT_EQ(checked_, std::vector<int>({1, 4, 7, 32}));  // only where a device is
  // ASSERT, because the lines below index the list and would read past the end of a shorter one.
  ASSERT_EQ(list.ports.size(), 3u);
  EXPECT_EQ(list.ports[0].number, 1);
  EXPECT_EQ(list.ports[0].device, "/dev/ttyUSB0");
  EXPECT_EQ(list.ports[0].adapter.identity, "usb:0403:6001:A1:if00");
  // Positions are not port numbers: with COM4 left out, COM7 moves up to index 1.
  EXPECT_EQ(list.ports[1].number, 7);
  EXPECT_EQ(list.ports[2].number, 32);
  EXPECT_EQ(list.ports[2].adapter.name, "");
  EXPECT_EQ(list.adapters, adapters_);

  // The label is the device, a space and the adapter's name. The name is left out when it is
  // empty, as for COM32, or equal to the device, as for COM7.
  EXPECT_EQ(PortLabel(list.ports[0]), "/dev/ttyUSB0 FT232R USB UART (FTDI), n. serie A1");
  EXPECT_EQ(PortLabel(list.ports[1]), "/dev/ttyS0");  // the name says no more
  EXPECT_EQ(PortLabel(list.ports[2]), "/dev/pts/3");
  // The expected text is made by HighPortHint itself, so this checks only which port is hinted at
  // and with which name, not the wording.
  EXPECT_EQ(HighPortHints(list), std::vector<std::string>({HighPortHint(40, adapters_[40].name)}));
}

TEST_F(FakePorts, TheAdaptersAreLookedUpWithoutOpeningAnyPort) {
  Device(2, "/dev/ttyUSB0");
  adapters_ = {{2, {"x", "usb:1a86:7523:X:if00"}}};
  // Adapters() needs the device table, hence the one look, but unlike List() it must not reach the
  // check callback.
  EXPECT_EQ(PortFinder(Scan()).Adapters(), adapters_);
  EXPECT_EQ(lookUps_, 1);
  EXPECT_TRUE(checked_.empty());
}

TEST_F(FakePorts, WhereTheAdapterWent) {
  Device(3, "/dev/ttyUSB0");
  Device(9, "/dev/ttyUSB1");
  adapters_ = {{3, {"FT232R USB UART (FTDI), n. serie A", "usb:0403:6001:A:if00"}},
               {9, {"USB2.0-Serial (1a86:7523)", "usb-path:1-4:1a86:7523:if00"}}};
  // An empty expectedPort covers three outcomes that the finder does not tell apart: the adapter
  // is still on its stored port, it is not found, or none was remembered.
  struct Case {
    const char* what;
    std::string identity;
    int storedPort;
    std::optional<int> expectedPort;
  };
  for (const Case& c : {
           // Serial A is on COM3 while COM5 was stored, so the answer is 3. Socket 2-1 is empty,
           // but the adapter in 1-4 has the same 1a86:7523:if00, so COM9 takes its place. Serial B
           // names one single adapter, so the FT232R with serial A is no substitute.
           Case{"moved", "usb:0403:6001:A:if00", 5, 3},
           Case{"still there", "usb:0403:6001:A:if00", 3, std::nullopt},
           Case{"one of its kind in another socket", "usb-path:2-1:1a86:7523:if00", 4, 9},
           Case{"not plugged in", "usb:0403:6001:B:if00", 5, std::nullopt},
           Case{"none remembered", "", 5, std::nullopt},
       }) {
    const auto moved = PortFinder(Scan()).WhereTheAdapterWent(c.identity, c.storedPort);
    // The int is wrapped by hand because a conditional expression has no common type for a plain
    // int and std::nullopt.
    EXPECT_EQ(moved ? std::optional<int>(moved->port) : std::nullopt, c.expectedPort) << c.what;
    if (moved) {
      EXPECT_EQ(moved->name, adapters_.at(moved->port).name) << c.what;
    }
  }
  EXPECT_TRUE(checked_.empty());  // no port was opened to find out
}

// Where a station's port went: its adapter on whatever number, with its
// device; never another port's adapter of the same kind.
TEST_F(FakePorts, TheAdapterOfAStationsPortWhereverItIs) {
  // A built-in port with a device-node identity sits on the lowest number, where a search that
  // took the first port would wrongly stop.
  Device(3, "/dev/ttyS0");
  Device(6, "/dev/ttyUSB1");
  Device(7, "/dev/ttyUSB2");
  adapters_ = {{3, {"/dev/ttyS0", "dev:/dev/ttyS0"}},
               {6, {"FT232R USB UART (FTDI), n. serie A", "usb:0403:6001:A:if00"}},
               {7, {"USB2.0-Serial (1a86:7523)", "usb-path:1-4:1a86:7523:if00"}}};
  struct Case {
    const char* what;
    std::string identity;
    // Identities of adapters that belong to other ports. One listed here may not be taken as a
    // replacement of the same kind.
    std::vector<std::string> others;
    std::optional<int> expectedPort;
  };
  for (const Case& c : {
           // The second and third cases look for the same identity. Alone it leads to COM7, but
           // once the adapter in socket 1-4 is listed among the others, no candidate is left.
           Case{"on another number", "usb:0403:6001:A:if00", {}, 6},
           Case{"one of its kind in another socket", "usb-path:2-1:1a86:7523:if00", {}, 7},
           Case{"the one of its kind is another port's",
                "usb-path:2-1:1a86:7523:if00",
                {"usb-path:1-4:1a86:7523:if00"},
                std::nullopt},
           Case{"not plugged in", "usb:0403:6001:B:if00", {}, std::nullopt},
       }) {
    const std::optional<FoundPort> found = PortFinder(Scan()).AdapterPort(c.identity, c.others);
    EXPECT_EQ(found ? std::optional<int>(found->number) : std::nullopt, c.expectedPort) << c.what;
    if (found) {
      // The device must be the one the table holds for the number found, not merely some device of
      // the right kind.
      EXPECT_EQ(found->device, devices_[static_cast<std::size_t>(found->number)]) << c.what;
    }
  }
  EXPECT_TRUE(checked_.empty());  // no port was opened to find out
}

TEST_F(FakePorts, TheSearchAsksThePortsOfItsOwnLook) {
  // COM6 fails the check and must not be asked. COM2 is asked although it is the port in use; the
  // request only passes its number on to the probe.
  Device(2, "/dev/ttyUSB0");
  Device(6, "/dev/gone");
  Device(8, "/dev/ttyACM0");
  answers_[8] = {8, ProbeAnswer::kScriptMode, {}};
  ProbeRequest request;
  request.inUsePort = 2;
  const DeviceSearch search = PortFinder(Scan()).Search(request);
  EXPECT_EQ(lookUps_, 1);
  EXPECT_EQ(asked_, std::vector<int>({2, 8}));
  EXPECT_EQ(inUsePortAsked_, 2);
  EXPECT_EQ(SingleScriptModePort(search.answers), 8);
  EXPECT_EQ(SearchResultText(search), "Tavio trovato su COM8");
}

TEST(PortFinder, WithoutAProbeNothingIsAsked) {
  // Only the device lookup is given. The finder must take the absent callbacks as nothing to
  // report instead of calling them.
  PortScan scan{[] { return ComPortTable{}; }};
  EXPECT_FALSE(PortFinder(scan).CanAsk());
  EXPECT_TRUE(PortFinder(scan).Search().answers.empty());
  EXPECT_TRUE(PortFinder(scan).Adapters().empty());
}

// A CH340 has no serial number: in another USB socket it has another
// instance path, and Windows gives it another COM number.
TEST(FindAdapterPort, AnAdapterWithoutSerialFoundInAnotherSocketWhenItIsTheOnlyOne) {
  // Differs from the path on COM8 only in its last digit, 2 against 4. The part before the last
  // backslash is equal, which makes the two of one kind.
  const std::string remembered = "USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&2";
  std::map<int, PortAdapter> adapters = {
      {1, {"Porta di comunicazione (COM1)", "ACPI\\PNP0501\\1"}},
      {8, {"USB-SERIAL CH340 (COM8)", "USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&4"}},
  };
  EXPECT_EQ(FindAdapterPort(adapters, remembered), 8);
  adapters[11] = {"USB-SERIAL CH340 (COM11)", "USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&1"};
  // COM8 and COM11 are now both of the kind and neither is the remembered one, so the answer is
  // none rather than a guess.
  EXPECT_EQ(FindAdapterPort(adapters, remembered), std::nullopt);
  // The adapter itself is preferred to one of its kind.
  adapters[12] = {"USB-SERIAL CH340 (COM12)", remembered};
  // COM8 and COM11 are still present, so the exact identity has to decide before the candidates of
  // the kind are counted.
  EXPECT_EQ(FindAdapterPort(adapters, remembered), 12);

  const std::map<int, PortAdapter> onLinux = {
      {2, {"USB2.0-Serial (1a86:7523)", "usb-path:1-4:1a86:7523:if00"}},
      {3, {"FT232R USB UART (FTDI), n. serie B", "usb:0403:6001:B:if00"}},
  };
  EXPECT_EQ(FindAdapterPort(onLinux, "usb-path:1-1.2:1a86:7523:if00"), 2);
  // With a serial number only that adapter will do.
  EXPECT_EQ(FindAdapterPort(onLinux, "usb:0403:6001:A:if00"), std::nullopt);
}

TEST(FindAdapterPort, TheLowestUsablePortWithTheIdentity) {
  // COM9 and COM12 share an identity, and the lower number wins. The map sorts by port, so the
  // order written here has no effect. COM5 has an empty identity, which an empty search must not
  // match.
  const std::map<int, PortAdapter> adapters = {
      {3, {"a", "usb:0403:6001:X:if00"}},
      {9, {"b", "usb:1a86:7523:Y:if00"}},
      {12, {"c", "usb:1a86:7523:Y:if00"}},
      {40, {"d", "usb:0483:5740:Z:if00"}},
      {5, {"e", ""}},
  };
  EXPECT_EQ(FindAdapterPort(adapters, "usb:1a86:7523:Y:if00"), 9);
  EXPECT_EQ(FindAdapterPort(adapters, "usb:0403:6001:X:if00"), 3);
  EXPECT_EQ(FindAdapterPort(adapters, "usb:0483:5740:Z:if00"), std::nullopt);  // above 32
  EXPECT_EQ(FindAdapterPort(adapters, ""), std::nullopt);
  // Same adapter and serial number but another interface, which is another port of the device.
  EXPECT_EQ(FindAdapterPort(adapters, "usb:0403:6001:X:if01"), std::nullopt);
}

TEST(SingleScriptModePort, OnlyWhenExactlyOneAnswered) {
  const PortProbe script3{3, ProbeAnswer::kScriptMode, {}};
  const PortProbe script8{8, ProbeAnswer::kScriptMode, {}};
  const PortProbe at5{5, ProbeAnswer::kAtMode, {}};
  const PortProbe busy6{6, ProbeAnswer::kBusy, {}};
  EXPECT_EQ(SingleScriptModePort(std::vector{at5, script3, busy6}), 3);
  EXPECT_EQ(SingleScriptModePort(std::vector{script3, at5, script8}), std::nullopt);
  EXPECT_EQ(SingleScriptModePort(std::vector{at5, busy6}), std::nullopt);
  // The element type is spelled out because it cannot be deduced from an empty list.
  EXPECT_EQ(SingleScriptModePort(std::vector<PortProbe>{}), std::nullopt);
}

// "No device / one / several", as the port dialog and `--port auto` tell it.
TEST(DeviceSearch, TheOutcomeAsEachFrontEndTellsIt) {
  // The second member, the adapters, is left empty, so no high-port hint can get into the expected
  // reports.
  const PortList two{
      {{2, "/dev/ttyUSB0", {"USB2.0-Serial (1a86:7523)", "usb-path:1-1:1a86:7523:if00"}},
       {5, "/dev/ttyS0", {"/dev/ttyS0", "dev:/dev/ttyS0"}}},
      {}};
  const PortProbe at2{2, ProbeAnswer::kAtMode, {}};
  const PortProbe script2{2, ProbeAnswer::kScriptMode, {}};
  const PortProbe silent5{5, ProbeAnswer::kSilent, {}};
  const PortProbe script5{5, ProbeAnswer::kScriptMode, {}};
  // A report line holds the port, a word for the answer, the port's label and the answer in full.
  // COM5's line shows only the device, as its adapter's name says the same.
  const std::string lineAt2 =
      "  COM2 at /dev/ttyUSB0 USB2.0-Serial (1a86:7523): modulo in modalità AT (Tavio con lo "
      "script fermo, o un altro modem)\n";
  const DeviceSearch noPort;
  const DeviceSearch none{two, {at2, silent5}};
  const DeviceSearch several{two, {script2, script5}};
  const DeviceSearch one{two, {at2, script5}};
  struct Case {
    const char* what;
    // A reference, so each search must be a named object that lives until the loop ends.
    const DeviceSearch& search;
    std::string dialogText;
    // Left empty where one device answered; the report is then not checked, since it tells only
    // the outcomes without a single device.
    std::string cliReport;
  };
  for (const Case& c : {
           Case{"no port", noPort, "Nessuna porta seriale da interrogare",
                "no device answered in script mode\n  (no COM port found)\n"},
           Case{"none in script mode", none, "Nessun Tavio in modalità Script su queste porte",
                "no device answered in script mode\n" + lineAt2 +
                    "  COM5 silent /dev/ttyS0: nessuna risposta\n"},
           Case{"several", several,
                "Tavio in modalità Script su più porte (COM2, COM5): sceglierne una",
                "the device answered on several ports; give --port N\n"
                "  COM2 script /dev/ttyUSB0 USB2.0-Serial (1a86:7523): Tavio in modalità Script\n"
                "  COM5 script /dev/ttyS0: Tavio in modalità Script\n"},
           Case{"one", one, "Tavio trovato su COM5", {}},
       }) {
    EXPECT_EQ(SearchResultText(c.search), c.dialogText) << c.what;
    if (!c.cliReport.empty()) {
      EXPECT_EQ(NoSingleDeviceReport(c.search), c.cliReport) << c.what;
    }
  }
}

}  // namespace
}  // namespace tavio
