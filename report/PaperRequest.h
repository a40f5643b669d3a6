#pragma once

// What tavio-cli hands to tavio-paper (report/PaperModule.h) in plain text:
// every field of each unit, and paths, in UTF-8. Standard C++, no Qt: both
// sides compile it.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "station/UnitRecord.h"

namespace tavio {

// The units, every field in the order UnitRecord declares it; any text
// (line ends, NUL, characters outside the BMP) comes back unchanged.
std::string UnitRecordsText(std::span<const UnitRecord> units);

// The units again; nothing when `text` is not whole (cut short, a field out
// of place, a configuration key this build does not know).
std::optional<std::vector<UnitRecord>> ParseUnitRecordsText(std::string_view text);

// A path as UTF-8 (on Windows from its UTF-16 name, elsewhere its bytes as
// they are), the inverse of PathFromUtf8 (base/PathText.h).
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace tavio
