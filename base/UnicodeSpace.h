#pragma once

#include <string_view>

namespace tavio {

// True for the characters Unicode counts as white space (property
// White_Space), whatever the C locale says.
bool IsUnicodeSpace(wchar_t c);

// `text` without leading and trailing Unicode white space.
std::wstring_view TrimUnicodeSpace(std::wstring_view text);

}  // namespace tavio
