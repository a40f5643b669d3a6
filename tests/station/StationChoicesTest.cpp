// The desktop station's remembered choices, beside the tool's other settings.
#include "station/StationChoices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
  void WriteSettingsFile(const std::string& text) const {
    std::filesystem::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
  }

  test::TempDir folder_{"tavio-station-choices"};
  test::ScopedEnv configHome_{"XDG_CONFIG_HOME", folder_.Path().c_str()};
  const std::filesystem::path file_ = folder_.Path() / "Melk" / "Tavio.conf";
};

// The station's choices come back as written, beside the other settings;
// values that cannot be read give the defaults, one by one.
TEST_F(StationChoicesTest, StationChoicesComeBackAndBadValuesGiveTheDefaults) {
  EXPECT_EQ(ReadStationChoices(), StationChoices{});
  ASSERT_TRUE(WriteSerialPortSetting(4));
  const StationChoices choices{
      .unitsFile = "/home/tecnico/Unità di marzo.csv",
      .baseFile = "/home/tecnico/base; v2.txt",
      .reportFile = "",
      .ports = {3, 5, 12},
      .signalSeconds = 0,
      .minSignal = 31,
      .firmwareFolder = "/srv/fw 1.12",
      .firmwareVersion = "Tavio FW 1.12",
  };
  ASSERT_TRUE(WriteStationChoices(choices));
  EXPECT_EQ(ReadStationChoices(), choices);
  EXPECT_EQ(ReadSerialPortSetting(), 4);

  WriteSettingsFile(
      "[Settings]\nStationPorts=3,x,0,300,7\nStationSignalSeconds=-1\n"
      "StationMinSignal=32\nStationUnitsFile=u.csv\n");
  const StationChoices read = ReadStationChoices();
  EXPECT_EQ(read.ports, (std::vector<int>{3, 7}));
  EXPECT_EQ(read.signalSeconds, 30);
  EXPECT_EQ(read.minSignal, 10);
  EXPECT_EQ(read.unitsFile, "u.csv");
}

// A stored number is taken up to the station's own limits, the ones its
// front ends check, and not one past them.
TEST_F(StationChoicesTest, StoredNumbersFollowTheStationsLimits) {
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
  EXPECT_EQ(stored(kSignalSecondsRange.max + 1, kMinSignalRange.max + 1),
            std::pair(kDefaultSignalSeconds, kDefaultMinSignal));
  EXPECT_EQ(stored(kSignalSecondsRange.min - 1, kMinSignalRange.min - 1),
            std::pair(kDefaultSignalSeconds, kDefaultMinSignal));
}

// The choices go in one rewrite of the file: the other settings and
// sections stay as they were.
TEST_F(StationChoicesTest, WritingTheChoicesKeepsTheRestOfTheFile) {
  WriteSettingsFile("[Window]\ngeometry=@ByteArray(x)\n\n[Settings]\nSerialPort=6\n");
  StationChoices choices;
  choices.ports = {2};
  ASSERT_TRUE(WriteStationChoices(choices));
  std::ifstream file(file_, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text,
            "[Window]\ngeometry=@ByteArray(x)\n\n[Settings]\nSerialPort=6\n"
            "StationUnitsFile=\nStationBaseFile=\nStationReportFile=\nStationPorts=2\n"
            "StationSignalSeconds=30\nStationMinSignal=10\nStationFirmwareFolder=\n"
            "StationFirmwareVersion=\n");
  EXPECT_EQ(ReadSerialPortSetting(), 6);
}
#endif

}  // namespace
}  // namespace tavio
