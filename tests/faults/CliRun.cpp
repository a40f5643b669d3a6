/*
 * Runs the command-line tool as a child process and gives back its exit code, output and duration.
 * Arguments and environment are built before the fork; the child only redirects its three standard
 * streams and becomes the tool, while the parent polls until it ends or the hard bound passes.
 * Output goes through files, so a child that prints a lot can't block on a full pipe.
 */
#include "tests/faults/CliRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "tests/support/FileText.h"

namespace tavio::test {

std::string CliExecutable() {
  return TAVIO_CLI_PATH;
}

CliResult RunCli(const std::vector<std::string>& args, double hardBoundSeconds,
                 const std::filesystem::path& scratch) {
  const std::string outPath = (scratch / "cli.out").string();
  const std::string errPath = (scratch / "cli.err").string();
  std::vector<std::string> argv{CliExecutable()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argvPointers;
  // Pointers are taken once the vector is complete, as a later insertion could move the strings.
  for (std::string& arg : argv) {
    argvPointers.push_back(arg.data());
  }
  argvPointers.push_back(nullptr);
  // The journal goes to the run's own Documents folder, and the fleet
  // registry to its own data folder, never the user's.
  std::vector<std::string> environment{"XDG_DOCUMENTS_DIR=" + (scratch / "Documents").string(),
                                       "XDG_DATA_HOME=" + (scratch / "data").string()};
  // The inherited entries of these two names are left out, since with duplicates it is not certain
  // which one the tool would read.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (const std::string_view entry(*variable);
        !entry.starts_with("XDG_DOCUMENTS_DIR=") && !entry.starts_with("XDG_DATA_HOME=")) {
      environment.emplace_back(*variable);
    }
  }
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) {
    environmentPointers.push_back(variable.data());
  }
  environmentPointers.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(127);
    }
    execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
    // Reached only when execve fails.
    _exit(127);
  }

  CliResult result;
  // No child was started: the result keeps its defaults, exit code -1 and not killed.
  if (pid < 0) {
    return result;
  }
  const auto hardBound = start + std::chrono::duration<double>(hardBoundSeconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      break;
    }
    if (std::chrono::steady_clock::now() >= hardBound) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so no zombie remains and status is set.
      waitpid(pid, &status, 0);
      result.killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  return result;
}

}  // namespace tavio::test
