#include "operations/FirmwareFiles.h"

#include <fstream>
#include <system_error>

#include "config/PathText.h"

namespace tavio {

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
