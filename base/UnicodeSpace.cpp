/*
 * Looks characters up in a sorted table of white space code points, and trims text at both ends
 * with that test.
 */
#include "base/UnicodeSpace.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace tavio {
namespace {

// Every code point with the White_Space property (Unicode 15).
constexpr std::array<char32_t, 25> kWhiteSpace{
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

}  // namespace

bool IsUnicodeSpace(wchar_t c) {
  const auto code = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(c));
  // The binary search needs the table in ascending order.
  return std::binary_search(kWhiteSpace.begin(), kWhiteSpace.end(), code);
}

std::wstring_view TrimUnicodeSpace(std::wstring_view text) {
  while (!text.empty() && IsUnicodeSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsUnicodeSpace(text.back())) {
    text.remove_suffix(1);
  }
  // Still a view into the caller's characters, empty when the text was white space alone.
  return text;
}

}  // namespace tavio
