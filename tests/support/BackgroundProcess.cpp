/*
 * Starts a program with posix_spawn, its input from /dev/null and its outputs in files, and
 * follows it until it has ended. The process id is the shared state: it is positive from a
 * successful start until the child is reaped, and the other methods act only while it is. Wait
 * polls Running, which reaps the child and keeps its exit code; the destructor kills and reaps
 * what is left.
 */
#include "tests/support/BackgroundProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace tavio::test {

namespace {

// This process's environment without the entries `settings` names, then theirs.
std::vector<std::string> EnvironmentOver(const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // The name keeps its "=", so a setting for PATHS does not remove PATH.
    const std::string_view name = text.substr(0, text.find('=') + 1);
    if (std::none_of(settings.begin(), settings.end(),
                     [&](const std::string& setting) { return setting.starts_with(name); })) {
      env.emplace_back(text);
    }
  }
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

// The null-ended array of C strings posix_spawn takes, pointing into `texts`.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
  // The extra element stays null and ends the array. The pointers hold as long as `texts` lives
  // unchanged.
  std::vector<char*> strings(texts.size() + 1, nullptr);
  std::transform(texts.begin(), texts.end(), strings.begin(),
                 [](std::string& text) { return text.data(); });
  return strings;
}

}  // namespace

BackgroundProcess::BackgroundProcess(const Settings& settings) {
  std::vector<std::string> argv = settings.argv;
  std::vector<std::string> env = EnvironmentOver(settings.env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, settings.out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, settings.err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Takes a path and does not search PATH. The two pointer arrays are temporaries that last until
  // this call returns.
  const int spawned = posix_spawn(&pid_, argv.at(0).c_str(), &actions, nullptr,
                                  CStrings(argv).data(), CStrings(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // After a failed start the id is unspecified and must not be signalled or waited for.
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << argv[0];
  }
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool BackgroundProcess::Running() {
  if (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once reaped, the id may be given to another process, so it is forgotten at once.
      pid_ = -1;
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  return pid_ > 0;
}

std::optional<int> BackgroundProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Running()) {
      return exitCode_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

// A child that has ended but is not yet reaped still holds its id, so the signal cannot reach
// another process.
void BackgroundProcess::Signal(int signal) const {
  if (pid_ > 0) {
    ::kill(pid_, signal);
  }
}

}  // namespace tavio::test
