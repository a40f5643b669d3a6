/*
 * Starts the benchmark's child processes in two ways. A Simulator is a long-lived child: its
 * constructor forks it and blocks until a line on a pipe announces its device, and its destructor
 * ends it. Run takes one program from start to end: it spawns it, has a watchdog thread bound its
 * life, and gets times, memory and exit status from the kernel when the process is reaped. Both
 * hand their texts over through Pointers, so the string vectors must outlive the call.
 */
#include "Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace tavio::bench {
namespace {

// The pointers lead into `texts`, which must neither change nor go away while they are in use; the
// closing null is the end mark that execv and posix_spawn look for.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

Simulator::Simulator(const std::string& executable, const std::vector<std::string>& options,
                     const std::filesystem::path& stateDir) {
  // The line relay paces the line; the simulator itself answers at once.
  std::vector<std::string> argv{executable, "--fast", "--state", stateDir.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    throw std::runtime_error("pipe");
  }
  // Built before the fork, so that the child has only system calls to make before execv.
  auto pointers = Pointers(argv);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  // If this copy stayed open, the read below would never see the end of the pipe when the child
  // dies without a word.
  close(pipeFds[1]);
  // "ready DEVICE\n"
  std::string line;
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
    line += c;
  }
  close(pipeFds[0]);
  // A failed execv ends here too, with an empty line.
  if (!line.starts_with("ready ")) {
    throw std::runtime_error("tavio-sim did not start: " + executable);
  }
  devicePath_ = line.substr(6);
}

Simulator::~Simulator() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

Measured Run(const std::vector<std::string>& argvIn, const std::vector<std::string>& env,
             double limitSeconds) {
  std::vector<std::string> argv = argvIn;
  std::vector<std::string> environment;
  // The given variables replace the inherited ones of the same name: the
  // program would read the first of two (the bench's own HOME, say).
  const auto overridden = [&env](std::string_view entry) {
    // Compares whole names up to the '=': a given HOME=/tmp/x drops HOME=/root but keeps
    // HOMEPAGE=1.
    const std::string_view name = entry.substr(0, entry.find('='));
    return std::ranges::any_of(env, [name](const std::string& given) {
      return std::string_view(given).substr(0, given.find('=')) == name;
    });
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!overridden(*e)) {
      environment.emplace_back(*e);
    }
  }
  environment.insert(environment.end(), env.begin(), env.end());
  auto argvPointers = Pointers(argv);
  auto envPointers = Pointers(environment);
  // Files rather than pipes: nobody has to read while the program runs, so a long output cannot
  // block it.
  char outPath[] = "/tmp/tavio-bench-out-XXXXXX";
  char errPath[] = "/tmp/tavio-bench-err-XXXXXX";
  const int out = mkstemp(outPath);
  const int err = mkstemp(errPath);

  // posix_spawn rather than fork: the benchmark has threads and a large
  // address space, and the time to copy them would count as the tool's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawnError = posix_spawn(&pid, argvPointers[0], &actions, nullptr, argvPointers.data(),
                                     envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out);
  close(err);
  if (spawnError != 0) {
    // exitCode stays at -1 and the times at 0; the reason is in err.
    Measured failed;
    failed.err = argv[0] + ": " + std::strerror(spawnError) + "\n";
    return failed;
  }
  Measured measured;
  int status = 0;
  rusage usage{};
  // Waits blocking, so the end is seen at once; a watchdog ends a hang.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    const auto limit = start + std::chrono::duration<double>(limitSeconds);
    while (!done && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!done) {
      kill(pid, SIGKILL);
    }
  });
  // wait4 gives the usage of this child alone, where getrusage would add up the children reaped so
  // far.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // Taken before the join, which may have to wait out the watchdog's 10 ms sleep.
  measured.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done = true;
  watchdog.join();
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  measured.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  measured.peakRssKiB = usage.ru_maxrss;
  // An end by signal, the watchdog's SIGKILL included, gives -1.
  measured.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  measured.out = ReadAll(outPath);
  measured.err = ReadAll(errPath);
  unlink(outPath);
  unlink(errPath);
  return measured;
}

}  // namespace tavio::bench
