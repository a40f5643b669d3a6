/*
 * Picks the Documents folder from three sources in turn: the environment, the user-dirs file and a
 * fixed name under the home folder. The first usable answer wins, and without HOME the last two
 * are not tried. The folder itself is not checked for existence.
 */
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "cli/DocumentsFolder.h"

namespace tavio::cli {
namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to the empty string counts as unset, so the next source gets its turn.
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

// XDG_DOCUMENTS_DIR="$HOME/Documenti" as xdg-user-dirs writes it.
std::optional<std::string> UserDirsDocuments(const std::string& home) {
  const std::optional<std::string> configHome = Environment("XDG_CONFIG_HOME");
  std::ifstream file(configHome ? *configHome + "/user-dirs.dirs"
                                : home + "/.config/user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  // When the file cannot be opened, the first getline fails and the result is nothing.
  for (std::string line; std::getline(file, line);) {
    if (!line.starts_with(kKey)) {
      continue;
    }
    std::string value = line.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.starts_with("$HOME")) {
      // 5 is the length of "$HOME": with home "/home/u", "$HOME/Documenti" becomes
      // "/home/u/Documenti".
      value = home + value.substr(5);
    }
    // A relative path ends the search at this line; the caller then falls back to "Documents"
    // under home.
    if (value.empty() || value.front() != '/') {
      return std::nullopt;
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> DocumentsFolder() {
  if (const auto explicitFolder = Environment("XDG_DOCUMENTS_DIR")) {
    return std::filesystem::path(*explicitFolder);
  }
  const std::optional<std::string> home = Environment("HOME");
  if (!home) {
    return std::nullopt;
  }
  if (const auto listed = UserDirsDocuments(*home)) {
    return std::filesystem::path(*listed);
  }
  return std::filesystem::path(*home) / "Documents";
}

}  // namespace tavio::cli
