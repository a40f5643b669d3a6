/*
 * Spells out control bytes one at a time, converting wide text to UTF-8 first.
 */
#include "tests/support/Timeline.h"

#include <cstdio>

#include "base/CodePage.h"

namespace tavio::test {

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Where char is signed, a UTF-8 byte like 0xC3 would be negative and count as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      // Byte 0x1B gives \x1B, five chars with the terminator.
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Escaped(std::wstring_view text) {
  return Escaped(WideToUtf8(text));
}

}  // namespace tavio::test
