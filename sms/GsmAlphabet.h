#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavio {

// The GSM 7-bit default alphabet and its extension table (3GPP TS 23.038,
// 6.2.1). A septet is held in one byte, 0x00 to 0x7F.

// The septet that announces a character of the extension table.
inline constexpr std::uint8_t kGsmEscape = 0x1B;

// True for the characters of the extension table, which take the escape and
// their own septet: form feed, ^ { } \ [ ~ ] | and the euro sign.
bool IsGsmExtensionCharacter(char32_t c);

// True when every character of `text` is in the default alphabet or its
// extension table, so that the text can go as GSM 7-bit.
bool IsGsmText(std::wstring_view text);

// The septets of `text`, two for an extension character; nullopt when some
// character is in neither table.
std::optional<std::vector<std::uint8_t>> TextToGsmSeptets(std::wstring_view text);

// The text of septets as a phone shows it: an escape before a code the
// extension table does not have is dropped, and an escape before another
// escape or at the end shows as a blank. Bits above the seventh are ignored.
std::wstring GsmSeptetsToText(std::span<const std::uint8_t> septets);

// Septets packed into octets, low bits first (TS 23.038, 6.1.2.1.1), after
// `fillBits` zero bits (0 to 6) that align them to a septet boundary after a
// user data header.
std::vector<std::uint8_t> PackSeptets(std::span<const std::uint8_t> septets, int fillBits = 0);

// The first `septetCount` septets packed in `octets` after `fillBits` bits;
// nullopt when the octets are too few.
std::optional<std::vector<std::uint8_t>> UnpackSeptets(std::span<const std::uint8_t> octets,
                                                       std::size_t septetCount, int fillBits = 0);

}  // namespace tavio
