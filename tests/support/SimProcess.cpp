/*
 * Runs the simulator as a child process and learns its device path from the first line it prints.
 * The constructor prepares the state folder, arguments and environment, spawns the child with its
 * output on a pipe, and returns only after the ready line has come; otherwise it throws. Later,
 * Signal asks the child to end and Reap collects its exit status, with pid_ at -1 once there is no
 * child to wait for.
 */
#include "tests/support/SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace tavio::test {

namespace {

using Clock = std::chrono::steady_clock;
// One limit for the whole ready line, not for each byte of it.
constexpr auto kReadyTimeout = std::chrono::seconds(10);

// The environment of this process with `extra` entries added or replaced.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name keeps its '=', so an extra "PATH=x" replaces PATH but not PATHEXT.
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& e : extra) {
      replaced = replaced || e.starts_with(name);
    }
    if (!replaced) {
      result.push_back(text);
    }
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// The pointers lead into the given strings, which must outlive them and stay unchanged; exec-style
// arrays end with a null pointer.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) {
    pointers.push_back(t.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Reads one line from fd until the deadline; false on time-out or end.
bool ReadLine(int fd, Clock::time_point deadline, std::string& line) {
  char c = 0;
  while (true) {
    // Computed anew on each turn, so neither slow bytes nor interrupted polls extend the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd entry{fd, POLLIN, 0};
    const int n = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    // Reading single bytes takes nothing beyond the line end from the pipe.
    const ssize_t got = ::read(fd, &c, 1);
    if (got <= 0) {
      return false;
    }
    if (c == '\n') {
      return true;
    }
    line += c;
  }
}

}  // namespace

std::string SimExecutable() {
  if (const char* path = std::getenv("TAVIO_SIM"); path != nullptr && *path != '\0') {
    return path;
  }
  return TAVIO_SIM_PATH;
}

SimProcess::SimProcess(std::vector<std::string> args) : SimProcess(Settings{std::move(args)}) {}

SimProcess::SimProcess(Settings settings) {
  if (settings.stateDir) {
    stateDir_ = *settings.stateDir;
  } else {
    // The folder is held by a member, so it lasts beyond the constructor.
    stateDir_ = ownedStateDir_.emplace("tavio-sim-state").Path();
  }
  std::vector<std::string> argv{SimExecutable(), "--exit-with-parent", "--state",
                                stateDir_.string()};
  argv.insert(argv.end(), settings.args.begin(), settings.args.end());
  std::vector<std::string> env = Environment(settings.env);

  int out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the dup2 copy on standard
  // output does not inherit the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const int spawned = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(),
                                  Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // posix_spawn returns the error number itself, which is why strerror gets this value and not
  // errno.
  if (spawned != 0) {
    ::close(out[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
  }

  std::string line;
  // With the parent's write end closed, a child that exits early ends the read at once instead of
  // using up the time-out.
  const bool ready = ReadLine(out[0], Clock::now() + kReadyTimeout, line);
  ::close(out[0]);
  if (!ready || !line.starts_with("ready ")) {
    // Comes before the message is built, because the message reports exitStatus_.
    Kill();
    throw std::runtime_error("tavio-sim did not get ready (exit status " +
                             std::to_string(exitStatus_) + ", said '" + line + "')");
  }
  // Skips the six characters of "ready ".
  devicePath_ = line.substr(6);
}

// Without block it only looks whether the child has ended; while it still runs, the stored status
// comes back unchanged.
int SimProcess::Reap(bool block) {
  if (pid_ <= 0) {
    return exitStatus_;
  }
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == pid_) {
    // Follows the shell's convention: an exit code as it is, death by signal 9 as 137.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
  } else if (done < 0) {
    pid_ = -1;  // not our child any more; nothing left to wait for
  }
  return exitStatus_;
}

// Only sends the signal; the status is collected by Reap.
void SimProcess::Signal(bool kill) {
  ::kill(pid_, kill ? SIGKILL : SIGTERM);
}

}  // namespace tavio::test
