#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavio::test {

// Every byte of `file`; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& file);

// The lines of the journal `file` after its header, without their line ends.
std::vector<std::string> JournalLines(const std::filesystem::path& file);

}  // namespace tavio::test
