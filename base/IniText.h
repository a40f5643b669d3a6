#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavio {

// The value of `key` in `[section]` of an INI text as Qt's settings files
// hold it: blanks around key and value dropped, surrounding double quotes
// removed. Nothing when the section or the key is missing.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// `text` with `key` of `[section]` set to `value`: its line replaced in place,
// or added at the end of the section, or in a new section at the end of the
// text. Every other line stays as it was.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace tavio
