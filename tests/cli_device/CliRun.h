#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/ConfigData.h"
#include "tests/support/FileText.h"  // ReadAll

namespace tavio::test {

// What one run of tavio-cli left.
struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ShellQuoted(const std::string& text);
// The cells of one line of a report (CSV with ";", quoted cells with doubled
// quotes), read apart from the tool's own reader.
std::vector<std::string> SplitCsvLine(const std::string& line);
std::string ConfigTextOf(const ConfigData& data);
ConfigData Defaults();

// The Documents folder tavio-cli is given by RunCli (where its journal goes).
std::filesystem::path DocumentsOf(const std::filesystem::path& scratch);
// Its data folder ($XDG_DATA_HOME), where its default fleet registry goes.
std::filesystem::path DataHomeOf(const std::filesystem::path& scratch);

// Runs tavio-cli with `args`, standard input empty, its two outputs collected
// through files in `scratch`, its Documents and data folders in `scratch` too. With a
// time limit (seconds), a run that outlives it is killed (exit code 137).
CliResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                 int timeLimitSeconds = 0);

// Runs tavio-cli with `args` and its standard error on a terminal of its own
// (a pseudo-terminal whose output is collected), `columns` wide when given;
// standard output goes to a file in `scratch`.
CliResult RunCliWithTerminal(const std::vector<std::string>& args,
                             const std::filesystem::path& scratch, unsigned short columns = 0);

// The same with the tavio-cli at `program` (a copy elsewhere).
CliResult RunCliAt(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& scratch, int timeLimitSeconds = 0);

}  // namespace tavio::test
