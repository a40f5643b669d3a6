#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/config/TempFolder.h"

namespace tavio {

// What one run of tavio-cli left.
struct CliOutcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the built tavio-cli as a script would, in a folder of the test's own.
class CliProcessTest : public testing::Test {
 protected:
  // Runs tavio-cli with `args` in Folder(), standard input empty. Its home,
  // settings, Documents folder and COM port links are the test's (empty),
  // never the user's.
  CliOutcome Run(const std::vector<std::string>& args) const;

  // The full path the tool names for `name` given relative to Folder().
  std::string FullPath(const std::string& name) const;

  const testing_support::TempFolder& Folder() const { return folder_; }

 private:
  testing_support::TempFolder folder_;
  testing_support::TempFolder output_;  // the outputs and the home, apart from Folder()
};

}  // namespace tavio
