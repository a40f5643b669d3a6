#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tavio::bench {

// A tavio-sim for one run, on a fresh state folder; stopped and waited for
// by the destructor.
class Simulator {
 public:
  Simulator(const std::string& executable, const std::vector<std::string>& options,
            const std::filesystem::path& stateDir);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  const std::string& DevicePath() const { return devicePath_; }

 private:
  pid_t pid_ = -1;
  std::string devicePath_;
};

// What one finished process took.
struct Measured {
  int exitCode = -1;
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user + system
  long peakRssKiB = 0;    // maximum resident set
  std::string out;
  std::string err;
};

// Runs `argv` with `env` entries added ("NAME=value"), output captured, and
// waits for it; killed after `limitSeconds`.
Measured Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             double limitSeconds);

}  // namespace tavio::bench
