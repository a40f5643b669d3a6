#include "tests/cli_device/CliRun.h"

#include <sys/wait.h>

#include <cstdlib>

#include "config/ConfigText.h"
#include "tests/support/FileText.h"

namespace tavio::test {

namespace fs = std::filesystem;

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

fs::path DocumentsOf(const fs::path& scratch) {
  return scratch / "Documents";
}

CliResult RunCli(const std::vector<std::string>& args, const fs::path& scratch,
                 int timeLimitSeconds) {
  return RunCliAt(TAVIO_CLI_PATH, args, scratch, timeLimitSeconds);
}

CliResult RunCliAt(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& scratch, int timeLimitSeconds) {
  // The journal goes to the test's own Documents folder, never the user's.
  std::string command = "XDG_DOCUMENTS_DIR=" + ShellQuoted(DocumentsOf(scratch).string()) + " ";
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
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

}  // namespace tavio::test
