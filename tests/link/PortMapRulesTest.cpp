// The COM port map's rules on temporary folders.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "link/PortMapRules.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

// Makes the missing folders first, because an ofstream creates a file but not its folder. The
// stream is a temporary, so the file is written and closed when the statement ends.
void Touch(const fs::path& path, const std::string& text = {}) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// USB devices come before ACM and these before ttyS, each group by number and not by text:
// ttyUSB10 follows ttyUSB1, and would precede a ttyUSB2. Names need a known prefix and then
// digits, which rules out ttyX0, ttyUSBa, tty1 and a bare ttyS.
TEST(PortMapRules, SerialDevicesInStableOrderUartsOnly) {
  test::TempDir dir;
  const fs::path dev = dir.Path() / "dev";
  const fs::path sys = dir.Path() / "sys";
  for (const char* name : {"ttyS2", "ttyUSB10", "ttyACM0", "ttyS10", "ttyUSB1", "ttyS0", "ttyS1",
                           "ttyUSB0", "ttyX0", "ttyUSBa", "tty1", "ttyS"}) {
    Touch(dev / name);
  }
  // Only the ttyS devices have a type file here. Type 0 or no file at all drops the device; the
  // USB and ACM ones are kept without one.
  Touch(sys / "ttyS0" / "type", "4\n");
  Touch(sys / "ttyS1" / "type", "0\n");  // a port with no UART behind it
  Touch(sys / "ttyS10" / "type", "4\n");
  // ttyS2: no sysfs entry at all

  std::vector<std::string> expected;
  for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyACM0", "ttyS0", "ttyS10"}) {
    expected.push_back((dev / name).string());
  }
  EXPECT_EQ(SerialDevicesPresent(dev, sys), expected);
  // A missing device folder gives an empty list, not an exception.
  EXPECT_TRUE(SerialDevicesPresent(dir.Path() / "none", sys).empty());
}

TEST(PortMapRules, LinksNamePortsAndDevicesFillTheFreeNumbers) {
  test::TempDir dir;
  const fs::path ports = dir.Path() / "ports";
  fs::create_directories(ports);
  fs::create_symlink("/dev/null", ports / "com2");          // a character device
  fs::create_symlink(dir.Path() / "gone", ports / "com3");  // dangling
  Touch(ports / "com5");                                    // not a device
  fs::create_symlink(ports / "com2", ports / "com7");       // link to a link
  fs::create_symlink("/dev/zero", ports / "com40");         // beyond COM32: ignored
  fs::create_symlink("/dev/zero", ports / "COM6");          // upper case: not a port link

  // The devices go in order to the numbers without a link: 1, 4, 6 and 8. A link that leads to no
  // device still holds its number, so 3 and 5 stay empty and are not filled.
  const std::vector<std::string> present = {"/dev/ttyUSB0", "/dev/null", "/dev/ttyACM0",
                                            "/dev/ttyS0", "/dev/ttyS1"};
  const ComPortTable table = MapComPorts(ports, present);
  // One slot for each number and an unused slot 0. Comparing the whole table also shows that the
  // numbers left unset here are empty.
  std::vector<std::optional<std::string>> expected(kMaxComPort + 1);
  expected[1] = "/dev/ttyUSB0";
  expected[2] = "/dev/null";  // named by its link, so not assigned again
  expected[4] = "/dev/ttyACM0";
  expected[6] = "/dev/ttyS0";
  expected[7] = "/dev/null";
  expected[8] = "/dev/ttyS1";
  EXPECT_EQ(std::vector(table.begin(), table.end()), expected);
}

TEST(PortMapRules, NoFolderMeansEveryNumberIsFreeAndAtMost32AreAssigned) {
  test::TempDir dir;
  std::vector<std::string> present;
  // 40 devices for 32 numbers: ttyUSB0 to ttyUSB31 get COM1 to COM32 and the last eight get none.
  for (int i = 0; i < 40; ++i) {
    present.push_back("/dev/ttyUSB" + std::to_string(i));
  }
  const ComPortTable table = MapComPorts(dir.Path() / "missing", present);
  EXPECT_FALSE(table[0]);
  EXPECT_EQ(table[1], "/dev/ttyUSB0");
  EXPECT_EQ(table[32], "/dev/ttyUSB31");
}

// TAVIO_PORTS_DIR is taken as it stands. Without it tavio/ports is added to XDG_DATA_HOME, and
// without that .local/share/tavio/ports to HOME. Each variable has to be out of the way before the
// next one can show.
TEST(PortMapRules, PortsFolderFromTheEnvironment) {
  {
    test::ScopedEnv ports("TAVIO_PORTS_DIR", "/x/ports");
    EXPECT_EQ(PortsFolder(), fs::path("/x/ports"));
  }
  test::ScopedEnv noPorts("TAVIO_PORTS_DIR", nullptr);
  {
    test::ScopedEnv data("XDG_DATA_HOME", "/d");
    EXPECT_EQ(PortsFolder(), fs::path("/d/tavio/ports"));
  }
  test::ScopedEnv noData("XDG_DATA_HOME", nullptr);
  test::ScopedEnv home("HOME", "/home/u");
  EXPECT_EQ(PortsFolder(), fs::path("/home/u/.local/share/tavio/ports"));
  test::ScopedEnv autoOff("TAVIO_PORTS_AUTO", "0");
  EXPECT_FALSE(AutoAssignmentEnabled());
}

}  // namespace
}  // namespace tavio
