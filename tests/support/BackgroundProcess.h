#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavio::test {

// A program started in the background for what a test does while it runs:
// standard input empty, its two outputs in files. The destructor kills it
// (SIGKILL) and reaps it if it still runs, whatever the test's outcome.
// POSIX only.
class BackgroundProcess {
 public:
  struct Settings {
    std::vector<std::string> argv;  // the program's path first
    // Entries "NAME=value" that replace or add to the test's own environment.
    std::vector<std::string> env = {};
    std::filesystem::path out;
    std::filesystem::path err;
  };

  // A start that fails is a test failure; the process then counts as ended.
  explicit BackgroundProcess(const Settings& settings);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Whether it still runs (reaping it once it has ended).
  bool Running();
  // Its exit code once it has ended and been reaped (-1 when a signal ended it).
  std::optional<int> ExitCode() const { return exitCode_; }
  // Waits up to `limit` (looking every 50 ms) for it to end; its exit code,
  // or nothing when it still runs.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  // Sends `signal` (SIGINT: Ctrl-C, SIGTERM) while it runs; nothing once it has ended.
  void Signal(int signal) const;

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

}  // namespace tavio::test
