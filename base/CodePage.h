#pragma once

#include <string>
#include <string_view>

namespace tavio {

// The single-byte code page of files and the wire: on Windows the system's
// ANSI code page, elsewhere Windows-1252. A character it cannot represent
// becomes '?'.
std::string WideToAnsi(std::wstring_view text);
std::wstring AnsiToWide(std::string_view bytes);

// UTF-8 for terminals and command lines. Invalid input bytes become U+FFFD.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view bytes);

// The Unicode code points of a text, for code that counts or maps characters
// (a 16-bit wchar_t holds some as surrogate pairs), and back. A lone
// surrogate, or a value that is no code point, becomes U+FFFD.
std::u32string WideToCodePoints(std::wstring_view text);
std::wstring CodePointsToWide(std::u32string_view codePoints);

}  // namespace tavio
