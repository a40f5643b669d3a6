#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "base/DocumentsFolder.h"

namespace tavio {
namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

// $HOME without a trailing '/', as "$HOME/Documenti" is read against it.
std::optional<std::string> HomeFolder() {
  std::optional<std::string> home = Environment("HOME");
  while (home && home->size() > 1 && home->back() == '/') {
    home->pop_back();
  }
  return home;
}

// The value of the file's last XDG_DOCUMENTS_DIR line, as xdg-user-dirs
// writes it: XDG_DOCUMENTS_DIR="$HOME/Documenti".
std::optional<std::string> ListedValue(const std::string& userDirsFile) {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  std::ifstream file(userDirsFile);
  std::optional<std::string> value;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.starts_with(kKey)) {
      value = line.substr(kKey.size());
    }
  }
  return value;
}

std::optional<std::string> ListedDocumentsFolder(const std::optional<std::string>& home) {
  std::optional<std::string> configHome = Environment("XDG_CONFIG_HOME");
  if (!configHome && home) {
    configHome = *home + "/.config";
  }
  if (!configHome) {
    return std::nullopt;
  }
  std::optional<std::string> value = ListedValue(*configHome + "/user-dirs.dirs");
  if (!value) {
    return std::nullopt;
  }
  if (value->size() > 2 && value->front() == '"' && value->back() == '"') {
    *value = value->substr(1, value->size() - 2);
  }
  constexpr std::string_view kHome = "$HOME";
  if (value->starts_with(kHome)) {
    if (!home) {
      return std::nullopt;
    }
    *value = *home + value->substr(kHome.size());
  }
  if (value->size() > 1 && value->back() == '/') {
    value->pop_back();
  }
  if (!value->starts_with('/')) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::filesystem::path> DocumentsFolder() {
  if (const std::optional<std::string> given = Environment("XDG_DOCUMENTS_DIR")) {
    return std::filesystem::path(*given);
  }
  const std::optional<std::string> home = HomeFolder();
  if (const std::optional<std::string> listed = ListedDocumentsFolder(home)) {
    return std::filesystem::path(*listed);
  }
  if (!home) {
    return std::nullopt;
  }
  return std::filesystem::path(*home) / "Documents";
}

}  // namespace tavio
