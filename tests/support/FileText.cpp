/*
 * Reads whole files as raw bytes and splits journals into lines.
 */
#include "tests/support/FileText.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace tavio::test {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> JournalLines(const std::filesystem::path& file) {
  std::istringstream text(ReadAll(file));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    // The binary read keeps CR LF as it is, and getline removes only the LF.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  // Drops the header; an empty file has none to drop.
  if (!lines.empty()) {
    lines.erase(lines.begin());
  }
  return lines;
}

}  // namespace tavio::test
