#pragma once

#include <cstddef>
#include <optional>

#include "base/Buffer.h"
#include "config/ConfigData.h"

namespace tavio {

// The configuration text shared by files and the device.
using ConfigText = TextBuffer;

// Writes `data` as configuration text into `text` and returns its length in
// bytes (481 for the defaults). Returns nothing, and leaves `text` as it was,
// when the text with its terminator would not fit the buffer.
std::optional<std::size_t> FormatConfigText(const ConfigData& data, ConfigText& text);

// Reads `text` into `data` (emptied first) and returns the error number:
// 0 when accepted, 1 to 10 for the first required field left empty.
int ParseConfigText(const ConfigText& text, ConfigData& data);

}  // namespace tavio
