#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavio {

// One script file of the firmware set.
struct FirmwareFile {
  std::string_view name;
  bool withOption;  // the write command carries the extra option value 1
};

// The script files in upload order, taken from the program's folder.
inline constexpr std::array<FirmwareFile, 5> FirmwareFiles{{
    {"unit_f.pyo", true},
    {"unit_io.pyo", true},
    {"unit_sms.pyo", true},
    {"unit_gsm.pyo", true},
    {"unit_run.pyo", true},
}};

// The path of a firmware file in `folder`.
std::filesystem::path FirmwareFilePath(const std::filesystem::path& folder,
                                       const FirmwareFile& file);

// A script file read whole, or the message that says why it could not be.
struct ScriptFileRead {
  std::size_t size = 0;
  std::optional<std::wstring> error;
};
// Reads the whole file into `buffer` as raw bytes. A file that cannot be
// opened or read gives "Errore apertura file <path>"; one larger than the
// buffer is refused rather than cut short.
ScriptFileRead ReadScriptFile(const std::filesystem::path& path, std::span<std::uint8_t> buffer);

// True when every file of the set is a regular file in `folder`.
bool HasAllFirmwareFiles(const std::filesystem::path& folder);

// The per-user folder of firmware files, where the program folder is the
// system's and writable only by root (the Debian package's /usr/lib/tavio):
// $XDG_DATA_HOME/tavio/firmware, else ~/.local/share/tavio/firmware. Nothing
// on Windows, where the program folder is the user's.
std::optional<std::filesystem::path> UserFirmwareFolder();

// Checks, before anything is sent, that every file of the set can be read
// whole into `buffer`; the message for the first one that cannot, if any.
std::optional<std::wstring> CheckFirmwareFiles(const std::filesystem::path& folder,
                                               std::span<std::uint8_t> buffer);

}  // namespace tavio
