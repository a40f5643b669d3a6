#include "config/ConfigFile.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "base/AtomicFile.h"

namespace tavio {
namespace {

// Every byte but a line end's CR and LF gives one byte of text, and a line end
// at least one CR for its three bytes, so a larger file cannot fit.
constexpr std::size_t kMaxConfigFileSize = 3 * kMaxConfigTextSize;

}  // namespace

std::string ConfigTextToFileBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    if (c == '\n') {
      bytes += '\r';
    }
    bytes += c;
  }
  return bytes;
}

std::string FileBytesToConfigText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t pendingCrs = 0;
  for (const char c : bytes) {
    if (c == '\r') {
      ++pendingCrs;
      continue;
    }
    if (c == '\n') {
      pendingCrs = std::max<std::size_t>(pendingCrs, 2) - 1;
    }
    text.append(pendingCrs, '\r');
    pendingCrs = 0;
    if (c != '\n') {
      text += c;
    }
  }
  text.append(pendingCrs, '\r');
  return text;
}

ConfigFileRead ReadConfigFile(const std::filesystem::path& path, std::string& text) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    return ConfigFileRead::CannotOpen;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) {
    return ConfigFileRead::CannotOpen;
  }
  // One byte more than the largest file that can fit tells a too large one.
  std::string bytes(kMaxConfigFileSize + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) {
    return ConfigFileRead::CannotOpen;
  }
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (bytes.size() > kMaxConfigFileSize) {
    return ConfigFileRead::TooLarge;
  }
  std::string converted = FileBytesToConfigText(bytes);
  if (converted.size() > kMaxConfigTextSize) {
    return ConfigFileRead::TooLarge;
  }
  text = std::move(converted);
  return ConfigFileRead::Ok;
}

bool WriteConfigFile(const std::filesystem::path& path, std::string_view text) {
  return WriteFileAtomically(path, ConfigTextToFileBytes(text));
}

}  // namespace tavio
