/*
 * Builds one shell command per run, waits for it in std::system, then reads both outputs back from
 * files. Those files and the home live in output_, so they never mix with what a test looks at in
 * folder_.
 */
#include "tests/cli_files/CliProcess.h"

#include <sys/wait.h>

#include <cstdlib>

namespace tavio {
namespace {

using testing_support::ReadBytes;
using testing_support::ReplaceAll;

// A single quote closes the quoted text, is escaped and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  return "'" + ReplaceAll(text, "'", "'\\''") + "'";
}

}  // namespace

CliOutcome CliProcessTest::Run(const std::vector<std::string>& args) const {
  const std::string home = (output_ / "home").string();
  std::string command = "cd " + ShellQuoted(folder_.Path().string()) +
                        " && HOME=" + ShellQuoted(home) +
                        " XDG_CONFIG_HOME=" + ShellQuoted(home + "/config") +
                        " XDG_DATA_HOME=" + ShellQuoted(home + "/data") +
                        " XDG_DOCUMENTS_DIR=" + ShellQuoted(home + "/Documents") +
                        " TAVIO_PORTS_DIR=" + ShellQuoted(home + "/ports") +
                        " TAVIO_PORTS_AUTO=0 " + ShellQuoted(TAVIO_CLI_PATH);
  for (const std::string& arg : args) {
    command += " " + ShellQuoted(arg);
  }
  command += " >" + ShellQuoted(output_.Path() / "out") + " 2>" +
             ShellQuoted(output_.Path() / "err") + " </dev/null";
  const int status = std::system(command.c_str());
  CliOutcome outcome;
  // -1 marks a command that did not exit normally, such as one ended by a signal.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadBytes(output_ / "out");
  outcome.err = ReadBytes(output_ / "err");
  return outcome;
}

// Only the folder goes through canonical, which needs an existing path; `name` need not exist yet.
std::string CliProcessTest::FullPath(const std::string& name) const {
  return (std::filesystem::canonical(folder_.Path()) / name).string();
}

}  // namespace tavio
