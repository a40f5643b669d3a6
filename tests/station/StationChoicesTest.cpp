// The desktop station's remembered choices, beside the tool's other settings.
#include "station/StationChoices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "config/ToolSettings.h"
#include "station/StationSettings.h"
#ifndef _WIN32
#include "tests/support/ScopedEnv.h"
#endif
#include "tests/support/TempDir.h"

namespace tavio {
namespace {

#ifndef _WIN32
// The settings file in a fresh XDG_CONFIG_HOME for the length of a test.
class StationChoicesTest : public testing::Test {
 protected:
  // The fresh folder has no "Melk" in it, so the path is made first. Truncating lets one test call
  // this several times, each text replacing the whole file.
  void WriteSettingsFile(const std::string& text) const {
    std::filesystem::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
  }

  // Declared first because the two members below are built from its path; members are built in
  // this order and destroyed in reverse.
  test::TempDir folder_{"tavio-station-choices"};
  test::ScopedEnv configHome_{"XDG_CONFIG_HOME", folder_.Path().c_str()};
  const std::filesystem::path file_ = folder_.Path() / "Melk" / "Tavio.conf";
};

// The station's choices come back as written, beside the other settings;
// values that cannot be read give the defaults, one by one.
TEST_F(StationChoicesTest, StationChoicesComeBackAndBadValuesGiveTheDefaults) {
  EXPECT_EQ(ReadStationChoices(), StationChoices{});
  EXPECT_TRUE(
      ReadStationChoices().identifyModule);  // the station asks the module unless told not to
  // Stored before the choices, so that reading 4 back after WriteStationChoices shows the write
  // left this setting alone.
  ASSERT_TRUE(WriteSerialPortSetting(4));
  // The values would show a faulty round trip: spaces, ";", an accented letter, backslashes and
  // "&" in texts, an empty adapter between two others, and 0 and 31, which are accepted where -1
  // and 32 below are not.
  const StationChoices choices{
      .unitsFile = "/home/tecnico/Unità di marzo.csv",
      .baseFile = "/home/tecnico/base; v2.txt",
      .reportFile = "",
      .ports = {3, 5, 12},
      .portAdapters = {"usb:0403:6001:A10K3XYZ:if00", "", "USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&2"},
      .signalSeconds = 0,
      .minSignal = 31,
      .firmwareFolder = "/srv/fw 1.12",
      .firmwareVersion = "Tavio FW 1.12",
      .identifyModule = false,
      .smsTest = true,
      .smsModemPort = 9,
      .smsTimeout = 45,
  };
  ASSERT_TRUE(WriteStationChoices(choices));
  EXPECT_EQ(ReadStationChoices(), choices);
  EXPECT_EQ(ReadSerialPortSetting(), 4);

  // Bad entries in the port list are dropped singly: of "3,x,0,300,7" only 3 and 7 stay. A bad
  // single value gives its own default, so 3601 becomes a timeout of 120 and 256 becomes modem
  // port 0.
  WriteSettingsFile(
      "[Settings]\nStationPorts=3,x,0,300,7\nStationSignalSeconds=-1\n"
      "StationMinSignal=32\nStationUnitsFile=u.csv\nStationIdentifyModule=no\n"
      "StationSmsTimeout=3601\nStationSmsModem=256\n");
  const StationChoices read = ReadStationChoices();
  EXPECT_EQ(read.ports, (std::vector<int>{3, 7}));
  // With no adapter stored for either port the list is empty, not two empty strings.
  EXPECT_EQ(read.portAdapters, std::vector<std::string>{});
  EXPECT_EQ(read.signalSeconds, 30);
  EXPECT_EQ(read.minSignal, 10);
  EXPECT_EQ(read.unitsFile, "u.csv");
  // "no" is not taken as off, so the default stays; the station writes this setting as 1 or 0.
  EXPECT_TRUE(read.identifyModule);
  EXPECT_FALSE(read.smsTest);
  EXPECT_EQ(read.smsModemPort, 0);
  EXPECT_EQ(read.smsTimeout, 120);
}

// A stored number is taken up to the station's own limits, the ones its
// front ends check, and not one past them.
TEST_F(StationChoicesTest, StoredNumbersFollowTheStationsLimits) {
  // Rewrites the file with just these two settings and gives back what is read, so each limit is
  // tried from a clean start.
  const auto stored = [&](int signalSeconds, int minSignal) {
    WriteSettingsFile("[Settings]\nStationSignalSeconds=" + std::to_string(signalSeconds) +
                      "\nStationMinSignal=" + std::to_string(minSignal) + "\n");
    const StationChoices read = ReadStationChoices();
    return std::pair(read.signalSeconds, read.minSignal);
  };
  EXPECT_EQ(stored(kSignalSecondsRange.max, kMinSignalRange.max),
            std::pair(kSignalSecondsRange.max, kMinSignalRange.max));
  EXPECT_EQ(stored(kSignalSecondsRange.min, kMinSignalRange.min),
            std::pair(kSignalSecondsRange.min, kMinSignalRange.min));
  // One past a limit gives the default, not the nearest allowed value.
  EXPECT_EQ(stored(kSignalSecondsRange.max + 1, kMinSignalRange.max + 1),
            std::pair(kDefaultSignalSeconds, kDefaultMinSignal));
  EXPECT_EQ(stored(kSignalSecondsRange.min - 1, kMinSignalRange.min - 1),
            std::pair(kDefaultSignalSeconds, kDefaultMinSignal));
}

// The choices go in one rewrite of the file: the other settings and
// sections stay as they were.
TEST_F(StationChoicesTest, WritingTheChoicesKeepsTheRestOfTheFile) {
  // The file starts with no station settings, so the write has to add them to the existing
  // [Settings] section.
  WriteSettingsFile("[Window]\ngeometry=@ByteArray(x)\n\n[Settings]\nSerialPort=6\n");
  StationChoices choices;
  choices.ports = {2};
  ASSERT_TRUE(WriteStationChoices(choices));
  std::ifstream file(file_, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // The whole text is compared: every station setting is written, even an empty or default one,
  // after the lines already there.
  EXPECT_EQ(text,
            "[Window]\ngeometry=@ByteArray(x)\n\n[Settings]\nSerialPort=6\n"
            "StationUnitsFile=\nStationBaseFile=\nStationReportFile=\nStationPorts=2\n"
            "StationSignalSeconds=30\nStationMinSignal=10\nStationFirmwareFolder=\n"
            "StationFirmwareVersion=\nStationIdentifyModule=1\nStationSmsTest=0\n"
            "StationSmsModem=0\nStationSmsTimeout=120\n");
  EXPECT_EQ(ReadSerialPortSetting(), 6);
}

// Each port is remembered with its adapter: the next run ticks the port
// where that adapter is, never the number alone, which may now be another
// device's.
TEST_F(StationChoicesTest, APortIsRememberedByItsAdapter) {
  StationChoices choices;
  choices.ports = {3, 4, 5};
  // Matched to ports by position: the empty string says port 4 has no known adapter and keeps port
  // 5's in its place.
  choices.portAdapters = {"usb:0403:6001:A1:if00", "", "usb:0403:6001:B2:if00"};
  ASSERT_TRUE(WriteStationChoices(choices));
  std::ifstream file(file_, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // A port with an adapter is written as number=identity, one without as the bare number.
  EXPECT_NE(text.find("StationPorts=3=usb:0403:6001:A1:if00,4,5=usb:0403:6001:B2:if00\n"),
            std::string::npos)
      << text;
  const StationChoices read = ReadStationChoices();
  EXPECT_EQ(read.ports, choices.ports);
  // The bare 4 comes back as an empty string, so both lists keep the same length.
  EXPECT_EQ(read.portAdapters, choices.portAdapters);
}
#endif

// The ports and adapters as remembered, the adapters found now by port number, and the ports
// expected to be ticked, in the order they were remembered.
struct TickCase {
  const char* name;
  std::vector<int> ports;
  std::vector<std::string> portAdapters;
  std::map<int, PortAdapter> now;
  std::vector<int> ticked;
};

// GoogleTest finds this by the argument's type and shows the case's name in place of its raw
// bytes.
void PrintTo(const TickCase& c, std::ostream* out) {
  *out << c.name;
}

const PortAdapter kFtdi{"FT232R USB UART (FTDI), n. serie A1", "usb:0403:6001:A1:if00"};
// This identity holds the socket's path, 1-1.2, so it changes when the adapter is plugged in
// elsewhere, unlike kFtdi's.
const PortAdapter kCh340{"USB-SERIAL CH340 (1a86)", "usb-path:1-1.2:1a86:7523:if00"};
const PortAdapter kBuiltIn{"/dev/ttyS0", "dev:/dev/ttyS0"};

class RememberedPortsTest : public testing::TestWithParam<TickCase> {};

TEST_P(RememberedPortsTest, TickTheRememberedAdaptersWhereTheyAreNow) {
  const TickCase& c = GetParam();
  EXPECT_EQ(RememberedPortsNow(c.ports, c.portAdapters, c.now), c.ticked);
}

// An identity is looked for on every port: kFtdi remembered on 3 and now on 5 ticks 5, and if it
// is gone, 3 is not ticked for the device now there. "InAnotherSocket" remembers 1-1.1 and finds
// 1-1.2 with the same remaining parts, so it ticks 6. A port with no identity goes by its number,
// even when nothing is on it now, as 3 in "StoredBeforeAdaptersByItsNumber". In the last case 3's
// adapter has moved to 5, which is also remembered by number, and 5 comes out once.
INSTANTIATE_TEST_SUITE_P(
    Cases, RememberedPortsTest,
    testing::Values(
        TickCase{"WhereItWas", {3}, {kFtdi.identity}, {{3, kFtdi}}, {3}},
        TickCase{"MovedToAnotherNumber", {3}, {kFtdi.identity}, {{3, kBuiltIn}, {5, kFtdi}}, {5}},
        TickCase{"GoneAndItsNumberTaken", {3}, {kFtdi.identity}, {{3, kBuiltIn}}, {}},
        TickCase{"InAnotherSocket",
                 {4},
                 {"usb-path:1-1.1:1a86:7523:if00"},
                 {{4, kFtdi}, {6, kCh340}},
                 {6}},
        TickCase{"WithoutAnAdapterByItsNumber",
                 {7, 3},
                 {"", kFtdi.identity},
                 {{7, kBuiltIn}, {2, kFtdi}},
                 {7, 2}},
        TickCase{"StoredBeforeAdaptersByItsNumber", {3, 5}, {}, {{5, kFtdi}}, {3, 5}},
        TickCase{"TwoOnOnePortTickItOnce", {3, 5}, {kFtdi.identity, ""}, {{5, kFtdi}}, {5}}),
    [](const testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavio
