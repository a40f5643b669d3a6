// What the station's tests share: tavio-cli running in the background, and
// the simulated units of a bench with their pulls.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/cli_device/CliRun.h"

extern char** environ;

namespace tavio::test {

// tavio-cli running in the background, for what a test does while it runs.
class CliProcess {
 public:
  CliProcess(const std::vector<std::string>& args, const std::filesystem::path& scratch)
      : out_(scratch / "out"), err_(scratch / "err") {
    std::vector<std::string> argv{TAVIO_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"XDG_DOCUMENTS_DIR=" + DocumentsOf(scratch).string(),
                                 "XDG_DATA_HOME=" + DataHomeOf(scratch).string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!std::string_view(*entry).starts_with("XDG_DOCUMENTS_DIR=") &&
          !std::string_view(*entry).starts_with("XDG_DATA_HOME=")) {
        env.emplace_back(*entry);
      }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr,
                                    Pointers(argv).data(), Pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      ADD_FAILURE() << "cannot start tavio-cli";
    }
  }
  ~CliProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Waits until standard error holds `text`; false when it has not within `limit`.
  bool WaitForError(const std::string& text, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ReadAll(err_).find(text) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Interrupt() const { ::kill(pid_, SIGINT); }
  void Terminate() const { ::kill(pid_, SIGTERM); }

  // Its result once it has ended; nothing (and it is killed) when it has not within `limit`.
  std::optional<CliResult> Wait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return CliResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out_),
                         ReadAll(err_)};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
      pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
  }

  std::filesystem::path out_;
  std::filesystem::path err_;
  pid_t pid_ = -1;
};

// How one simulated unit behaves at the bench.
enum class Pull { None, Identify, Copy, Send, ReadBack, Signal };

struct BenchUnit {
  std::string number;  // its SIM
  Pull pull = Pull::None;
  int gapMs = 300;
  std::string heldPod;  // the POD it holds when it comes back to be tested again
};

// The step a pull fails the unit at, as the report's "esito" begins.
inline std::string StepOf(Pull pull) {
  switch (pull) {
    case Pull::Identify:
      return "Identificazione:";
    case Pull::Copy:
      return "Copia di sicurezza:";
    case Pull::Send:
      return "Invio configurazione:";
    case Pull::ReadBack:
      return "Rilettura:";
    case Pull::Signal:
      return "Misura segnale:";
    case Pull::None:
      break;
  }
  return "OK";
}

inline std::string UnitLine(const BenchUnit& unit) {
  std::string line = "--number " + unit.number + " --gap " + std::to_string(unit.gapMs);
  if (!unit.heldPod.empty()) {
    line += " --pod " + unit.heldPod;
  }
  switch (unit.pull) {
    case Pull::Identify:
      return line + " --unplug-at numero --unplug-after-vivo 2";
    case Pull::Copy:
      return line + " --unplug-at config --unplug-after-vivo 2";
    case Pull::Send:
      return line + " --unplug-after 200 --unplug-after-vivo 2";
    case Pull::ReadBack:
      return line + " --unplug-at config:2 --unplug-after-vivo 2";
    case Pull::Signal:
      return line + " --unplug-at csq --unplug-after-vivo 2";
    case Pull::None:
      break;
  }
  return line + " --unplug-after-vivo 2";
}

}  // namespace tavio::test
