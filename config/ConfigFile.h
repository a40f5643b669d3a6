#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Buffer.h"

namespace tavio {

// The longest configuration text: ConfigText with its terminating NUL.
inline constexpr std::size_t kMaxConfigTextSize = kBufferSize - 1;

// The bytes of a configuration file holding `text`: every LF becomes CR LF,
// so the text's CR LF line ends are CR CR LF on disk. Nothing else changes.
std::string ConfigTextToFileBytes(std::string_view text);

// The configuration text of a file's bytes. A line end of k CRs and an LF
// becomes k - 1 CRs, but at least one: CR CR LF, which files we write use,
// reads as CR; CR LF and LF alone read as CR too, so their lines stay apart.
// Every other byte passes unchanged.
std::string FileBytesToConfigText(std::string_view bytes);

enum class ConfigFileRead { Ok, CannotOpen, TooLarge };

// Reads the configuration text of the file at `path` into `text`; TooLarge
// when it would exceed kMaxConfigTextSize. `text` is set only on Ok.
ConfigFileRead ReadConfigFile(const std::filesystem::path& path, std::string& text);

// Writes `text` to the file at `path`, replacing it atomically. False when the
// file could not be written; an existing file is then left as it was.
bool WriteConfigFile(const std::filesystem::path& path, std::string_view text);

}  // namespace tavio
