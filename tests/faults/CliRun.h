#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavio::test {

// One finished run of tavio-cli.
struct CliResult {
  int exitCode = -1;    // -1 when it did not exit normally (killed, signal)
  bool killed = false;  // it outlived the hard bound and was killed
  double seconds = 0;   // wall time from start to exit
  std::string out;
  std::string err;
};

// Path of the tavio-cli executable built with the tests.
std::string CliExecutable();

// Runs tavio-cli with `args`, standard input from /dev/null, and waits for it
// at most `hardBoundSeconds`: a run that takes longer is killed (SIGKILL) and
// reported as killed, so a hang fails its test instead of stalling the suite.
// `scratch` holds the captured output files.
CliResult RunCli(const std::vector<std::string>& args, double hardBoundSeconds,
                 const std::filesystem::path& scratch);

}  // namespace tavio::test
