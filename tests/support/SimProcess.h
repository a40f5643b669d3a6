#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace tavio::test {

// Path of the tavio-sim executable: $TAVIO_SIM when set, else the one built
// with the tests.
std::string SimExecutable();

// A tavio-sim process for one test. The constructor starts it with the given
// options (see `tavio-sim --help`) and a fresh state folder, and returns once
// the simulator has printed its readiness line, so the device can be opened
// at once. The destructor stops it (SIGTERM, then SIGKILL if it lingers) and
// waits for it, whatever the test's outcome.
//
//   tavio::test::SimProcess sim({"--echo", "--at-mode"});
//   link.OpenDevice(sim.DevicePath());
//   ... sim.ReadStateFile("config.txt") ...
class SimProcess {
 public:
  struct Settings {
    std::vector<std::string> args;
    // Use this state folder (kept afterwards) instead of a fresh one.
    std::optional<std::filesystem::path> stateDir = std::nullopt;
    // Extra environment entries "NAME=value" (e.g. TAVIO_PORTS_DIR=...).
    std::vector<std::string> env = {};
  };

  explicit SimProcess(std::vector<std::string> args = {});
  explicit SimProcess(Settings settings);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The pseudo-terminal the tool opens (e.g. /dev/pts/4).
  const std::string& DevicePath() const { return devicePath_; }
  const std::filesystem::path& StateDir() const { return stateDir_; }
  // Bytes of a file in the state folder; empty when it does not exist.
  std::string ReadStateFile(const std::string& name) const;
  pid_t Pid() const { return pid_; }

  // Kills the simulator at once (SIGKILL: an unplugged cable) and waits.
  void Kill();
  // Stops it cleanly (SIGTERM) and waits; returns its exit status.
  int Stop();
  // Waits up to `seconds` for it to end by itself (e.g. --disconnect-after);
  // returns its exit status, or nothing when it still runs.
  std::optional<int> WaitForExit(double seconds);
  bool Running() const { return pid_ > 0; }

 private:
  // Reaps the simulator once it has ended (waiting for that when `block`);
  // returns its exit status so far.
  int Reap(bool block);
  // Asks it to stop (SIGTERM), or kills it (SIGKILL).
  void Signal(bool kill);

  std::optional<TempDir> ownedStateDir_;
#ifdef _WIN32
  // Where the shell that runs the simulator under Wine leaves its readiness
  // line, process id and exit status.
  std::optional<TempDir> controlDir_;
#endif
  std::filesystem::path stateDir_;
  std::string devicePath_;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
};

}  // namespace tavio::test
