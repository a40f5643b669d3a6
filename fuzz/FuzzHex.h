#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Fuzz bytes as a PDU's hex text, in lower case (the readers take either case),
// for the targets that read PDUs.
inline std::string FuzzHex(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0x0F];
  }
  return hex;
}
