// The settings section in the INI file where Qt keeps the user's native
// settings of company "Melk", application "Tavio".
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/AtomicFile.h"
#include "base/IniText.h"
#include "config/SettingsBackEnd.h"

namespace tavio::settings_back_end {
namespace {

constexpr std::string_view kSection = "Settings";
// Settings files are tiny; anything larger is not ours to rewrite.
constexpr std::size_t kMaxSettingsFileSize = 1 << 20;

std::filesystem::path HomeFolder() {
  // A HOME that is set but empty counts as unset, and the password database is asked instead.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 also when the user has no entry, and then leaves `found` null, so both
  // are tested. The strings of the entry lie in `buffer`; the returned path is a copy made before
  // the buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "/";
}

std::filesystem::path SettingsFile() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // An empty variable counts as unset here too. With XDG_CONFIG_HOME=/data/cfg the file is
  // /data/cfg/Melk/Tavio.conf.
  const std::filesystem::path folder = configHome != nullptr && *configHome != '\0'
                                           ? std::filesystem::path(configHome)
                                           : HomeFolder() / ".config";
  return folder / "Melk" / "Tavio.conf";
}

// The file's text; nothing when it exists but cannot be read.
std::optional<std::string> ReadSettingsText(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    // A missing file reads as empty text, so that Store can begin the first one. Only a failed
    // check gives nullopt, which makes Store give up.
    return error ? std::nullopt : std::optional<std::string>(std::string());
  }
  std::ifstream stream(file, std::ios::binary);
  if (!stream.is_open()) {
    return std::nullopt;
  }
  // One byte more than the limit, to tell a full file from one too large: 1048576 bytes read are
  // accepted, 1048577 refused. A shorter file ends the read with eof and fail set, which is
  // normal, so only bad() is tested below.
  std::string text(kMaxSettingsFileSize + 1, '\0');
  stream.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (stream.bad() || static_cast<std::size_t>(stream.gcount()) > kMaxSettingsFileSize) {
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(stream.gcount()));
  return text;
}

// Every value is text in the file.
std::string IniValueText(const SettingValue& value) {
  const int* number = std::get_if<int>(&value);
  return number != nullptr ? std::to_string(*number) : std::get<std::string>(value);
}

}  // namespace

std::vector<std::optional<SettingValue>> ReadStored(std::span<const SettingKey> keys) {
  std::vector<std::optional<SettingValue>> values(keys.size());
  const std::optional<std::string> text = ReadSettingsText(SettingsFile());
  if (!text) {
    return values;
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (std::optional<std::string> value = FindIniValue(*text, kSection, keys[i].name)) {
      // The key's kind is not looked at: a number comes back as text too, and the caller has to
      // convert it.
      values[i] = std::move(*value);
    }
  }
  return values;
}

// Makes all the changes in memory and writes the file once at the end, so a failure before that
// leaves the file as it was.
bool Store(std::span<const SettingWrite> values) {
  const std::filesystem::path file = SettingsFile();
  std::optional<std::string> text = ReadSettingsText(file);
  if (!text) {
    return false;  // rewriting would lose what the file holds
  }
  for (const SettingWrite& write : values) {
    *text = SetIniValue(*text, kSection, write.key.name, IniValueText(write.value));
  }
  std::error_code error;
  // Needed for the first save, when the folder may not exist yet; a folder already there is no
  // error.
  std::filesystem::create_directories(file.parent_path(), error);
  return !error && WriteFileAtomically(file, *text);
}

}  // namespace tavio::settings_back_end
