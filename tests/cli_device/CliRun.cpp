/*
 * Runs the command-line program as a child process and returns its exit code, standard output and
 * standard error to a test. One route builds a shell command and sends both streams to files in
 * the scratch folder; the other forks and puts standard error on a pseudo-terminal. Both point the
 * XDG folders into the scratch folder and reuse the name "out" there, so runs sharing a scratch
 * folder must follow one another. Small helpers prepare configuration text and split CSV lines.
 */
#include "tests/cli_device/CliRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "config/ConfigText.h"
#include "tests/support/FileText.h"
#include "tests/support/ScopedEnv.h"

namespace tavio::test {

namespace fs = std::filesystem;

// Inside single quotes the shell expands nothing, so only the quote itself needs care: it closes
// the string, adds an escaped quote and reopens, turning it's into 'it'\''s'. Empty text gives '',
// which still counts as an argument.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string ConfigTextOf(const ConfigData& data) {
  ConfigText text;
  FormatConfigText(data, text);
  return std::string(text.Text());
}

ConfigData Defaults() {
  ConfigData data;
  SetDefaults(data);
  return data;
}

// Splits on semicolons outside quotes: a;"b;""c""" gives the two cells a and b;"c". An empty line
// gives one empty cell, and a trailing semicolon adds an empty last cell.
std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Must come before the plain quote test, which would otherwise toggle twice and lose the
    // doubled quote.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

fs::path DocumentsOf(const fs::path& scratch) {
  return scratch / "Documents";
}

fs::path DataHomeOf(const fs::path& scratch) {
  return scratch / "data";
}

CliResult RunCli(const std::vector<std::string>& args, const fs::path& scratch,
                 int timeLimitSeconds) {
  return RunCliAt(TAVIO_CLI_PATH, args, scratch, timeLimitSeconds);
}

CliResult RunCliAt(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& scratch, int timeLimitSeconds) {
  // The journal goes to the test's own Documents folder, and the fleet
  // registry to its own data folder, never the user's.
  std::string command = "XDG_DOCUMENTS_DIR=" + ShellQuoted(DocumentsOf(scratch).string()) +
                        " XDG_DATA_HOME=" + ShellQuoted(DataHomeOf(scratch).string()) + " ";
  // Zero or less means no time limit.
  if (timeLimitSeconds > 0) {
    command += "timeout -s KILL " + std::to_string(timeLimitSeconds) + " ";
  }
  command += ShellQuoted(program.string());
  for (const std::string& arg : args) {
    command += " " + ShellQuoted(arg);
  }
  const fs::path out = scratch / "out";
  const fs::path err = scratch / "err";
  command += " >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string()) + " </dev/null";
  const int status = std::system(command.c_str());
  // -1 stands for a run that did not exit normally.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

// Runs tavio-cli with `args` and its standard error on a terminal of its
// own (a pseudo-terminal whose output is collected); standard output goes
// to a file.
CliResult RunCliWithTerminal(const std::vector<std::string>& args, const fs::path& scratch,
                             unsigned short columns) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  // With zero columns the terminal's size is left unset.
  if (columns > 0) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    ioctl(master, TIOCSWINSZ, &size);
  }
  const std::string terminal = ptsname(master);
  const fs::path out = scratch / "out";
  std::vector<std::string> argv{TAVIO_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  // These point into the strings of argv, which must stay unchanged until execv; the list ends
  // with a null pointer.
  std::vector<char*> pointers;
  for (std::string& arg : argv) {
    pointers.push_back(arg.data());
  }
  pointers.push_back(nullptr);
  // The journal goes to the test's own Documents folder, as with Run.
  const ScopedEnv documents("XDG_DOCUMENTS_DIR", DocumentsOf(scratch).c_str());
  // Set before the fork, because execv passes on the environment the child inherited.
  const ScopedEnv dataHome("XDG_DATA_HOME", DataHomeOf(scratch).c_str());
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    const int stdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int stdIn = open("/dev/null", O_RDONLY);
    if (err < 0 || stdOut < 0 || stdIn < 0 || dup2(err, 2) < 0 || dup2(stdOut, 1) < 0 ||
        dup2(stdIn, 0) < 0) {
      // _exit skips the exit handlers and stream buffers copied from the test process.
      _exit(127);
    }
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  // Reads until the child's end closes the terminal (EIO).
  std::string err;
  char chunk[4096];
  // Reading comes before waitpid: a child that filled the terminal's buffer would block and never
  // end.
  for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) {
    err.append(chunk, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), err};
}

}  // namespace tavio::test
