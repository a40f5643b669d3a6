/*
 * Locates the firmware script files and loads them one at a time into a buffer the caller owns.
 * CheckFirmwareFiles uses the same read as the upload, so a missing or oversized file shows up
 * before anything is sent. Each read starts at the front of the buffer, replacing what the
 * previous file left there.
 */
#include "operations/FirmwareFiles.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/PathText.h"

namespace tavio {

bool HasAllFirmwareFiles(const std::filesystem::path& folder) {
  for (const FirmwareFile& file : FirmwareFiles) {
    std::error_code error;
    // With the error_code overload a path that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_regular_file(FirmwareFilePath(folder, file), error)) {
      return false;
    }
  }
  return true;
}

std::optional<std::filesystem::path> UserFirmwareFolder() {
#ifdef _WIN32
  return std::nullopt;
#else
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative or empty XDG_DATA_HOME is treated as unset, and HOME is tried next.
  if (data != nullptr && *data == '/') {
    return std::filesystem::path(data) / "tavio" / "firmware";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(home) / ".local" / "share" / "tavio" / "firmware";
#endif
}

std::filesystem::path FirmwareFilePath(const std::filesystem::path& folder,
                                       const FirmwareFile& file) {
  return folder / std::filesystem::path(file.name);
}

ScriptFileRead ReadScriptFile(const std::filesystem::path& path, std::span<std::uint8_t> buffer) {
  ScriptFileRead read;
  std::error_code ignored;
  std::ifstream in(path, std::ios::binary);
  // A folder opens on some systems but cannot be read.
  if (!in.is_open() || std::filesystem::is_directory(path, ignored)) {
    read.error = L"Errore apertura file <" + PathToWide(path) + L">";
    return read;
  }
  in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  read.size = static_cast<std::size_t>(in.gcount());
  // A file shorter than the buffer ends the read with eof and fail set, which is normal; only
  // bad() means a real read error.
  if (in.bad()) {
    read.error = L"Errore apertura file <" + PathToWide(path) + L">";
    return read;
  }
  // One byte more than the buffer holds means the file would be sent cut short.
  if (read.size == buffer.size() && in.peek() != std::ifstream::traits_type::eof()) {
    read.error = L"File troppo grande <" + PathToWide(path) + L">: supera i " +
                 std::to_wstring(buffer.size()) + L" byte ammessi";
  }
  return read;
}

std::optional<std::wstring> CheckFirmwareFiles(const std::filesystem::path& folder,
                                               std::span<std::uint8_t> buffer) {
  for (const FirmwareFile& file : FirmwareFiles) {
    ScriptFileRead read = ReadScriptFile(FirmwareFilePath(folder, file), buffer);
    if (read.error) {
      return read.error;
    }
  }
  return std::nullopt;
}

}  // namespace tavio
