// The simulator process: readiness, registration, state folder, stopping.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "sim/DeviceState.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// Starts the simulator as a real process and checks what it leaves in the file system: the
// terminal device, the state files and the comN link in a ports folder. Temporary folders are
// declared before the process that uses them, so they are destroyed after it.
TEST(SimProcess, IsReadyWithADeviceAndAFactoryState) {
  SimProcess sim;
  struct stat info {};
  ASSERT_EQ(::stat(sim.DevicePath().c_str(), &info), 0) << sim.DevicePath();
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(sim.ReadStateFile("config.txt"), sim::FactoryConfigText());
  EXPECT_NE(sim.ReadStateFile("log.txt"), "");
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimProcess, RegistersAsComPortUntilStopped) {
  TempDir ports;
  SimProcess sim({"--ports-dir", ports.Path().string(), "--com", "7"});
  const fs::path link = ports.Path() / "com7";
  EXPECT_EQ(fs::read_symlink(link), sim.DevicePath());
  sim.Stop();
  // symlink_status looks at the link itself. Following it would also report false for a link left
  // dangling after its terminal had gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(SimProcess, TakesThePortsFolderFromTheEnvironment) {
  TempDir ports;
  SimProcess sim(SimProcess::Settings{.args = {"--com", "2"},
                                      .env = {"TAVIO_PORTS_DIR=" + ports.Path().string()}});
  EXPECT_EQ(fs::read_symlink(ports.Path() / "com2"), sim.DevicePath());
}

TEST(SimProcess, KeepsAGivenStateFolder) {
  TempDir dir;
  const fs::path state = dir.Path() / "device";
  {
    // The inner scope ends the first simulator before the second one opens the same folder. The
    // second gets no --output, so its relay=1 can only come from the stored state.
    SimProcess sim(SimProcess::Settings{.args = {"--output", "1"}, .stateDir = state});
    EXPECT_EQ(sim.StateDir(), state);
  }
  EXPECT_TRUE(fs::exists(state / "state.txt"));
  SimProcess again(SimProcess::Settings{.args = {}, .stateDir = state});
  EXPECT_NE(again.ReadStateFile("state.txt").find("relay=1"), std::string::npos);
}

TEST(SimProcess, KilledSimulatorIsReaped) {
  SimProcess sim;
  struct stat before {};
  ASSERT_EQ(::stat(sim.DevicePath().c_str(), &before), 0);
  sim.Kill();
  EXPECT_FALSE(sim.Running());
  // Its pseudo-terminal is gone; the number may at once be given to another
  // test's simulator, whose terminal is a newer one.
  struct stat after {};
  // A path that no longer exists is fine too. If it exists, a different change time in seconds or
  // nanoseconds proves it a new terminal.
  if (::stat(sim.DevicePath().c_str(), &after) == 0) {
    EXPECT_TRUE(after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
                after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
        << sim.DevicePath() << " still is the killed simulator's terminal";
  }
}

TEST(SimProcess, BadOptionsFailToStart) {
  // A failed start shows as an exception from the constructor.
  EXPECT_THROW(SimProcess({"--no-such-option"}), std::runtime_error);
  EXPECT_THROW(
      SimProcess(SimProcess::Settings{.args = {"--com", "3"}, .env = {"TAVIO_PORTS_DIR="}}),
      std::runtime_error);
}

}  // namespace
}  // namespace tavio::test
