#include "sms/GsmAlphabet.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/CodePage.h"

namespace tavio {
namespace {

// The default alphabet by septet. The escape's place holds a noncharacter,
// which no lookup may match: U+FFFF is still text to be sent as UCS-2.
constexpr char32_t kNotACharacter = 0xFFFF;
constexpr std::array<char32_t, 128> kDefaultAlphabet{
    U'@',      U'\u00A3', U'$',      U'\u00A5',      U'\u00E8', U'\u00E9', U'\u00F9', U'\u00EC',
    U'\u00F2', U'\u00C7', U'\n',     U'\u00D8',      U'\u00F8', U'\r',     U'\u00C5', U'\u00E5',
    U'\u0394', U'_',      U'\u03A6', U'\u0393',      U'\u039B', U'\u03A9', U'\u03A0', U'\u03A8',
    U'\u03A3', U'\u0398', U'\u039E', kNotACharacter, U'\u00C6', U'\u00E6', U'\u00DF', U'\u00C9',
    U' ',      U'!',      U'"',      U'#',           U'\u00A4', U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',           U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',           U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',           U'<',      U'=',      U'>',      U'?',
    U'\u00A1', U'A',      U'B',      U'C',           U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',           U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',           U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'\u00C4',      U'\u00D6', U'\u00D1', U'\u00DC', U'\u00A7',
    U'\u00BF', U'a',      U'b',      U'c',           U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',           U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',           U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'\u00E4',      U'\u00F6', U'\u00F1', U'\u00FC', U'\u00E0',
};

struct ExtensionEntry {
  std::uint8_t septet;
  char32_t character;
};
constexpr std::array<ExtensionEntry, 10> kExtensionTable{{
    {0x0A, U'\f'},
    {0x14, U'^'},
    {0x28, U'{'},
    {0x29, U'}'},
    {0x2F, U'\\'},
    {0x3C, U'['},
    {0x3D, U'~'},
    {0x3E, U']'},
    {0x40, U'|'},
    {0x65, U'\u20AC'},
}};

std::optional<std::uint8_t> DefaultSeptet(char32_t c) {
  const auto* found = std::find(kDefaultAlphabet.begin(), kDefaultAlphabet.end(), c);
  const auto septet = static_cast<std::uint8_t>(found - kDefaultAlphabet.begin());
  if (found == kDefaultAlphabet.end() || septet == kGsmEscape) {
    return std::nullopt;
  }
  return septet;
}

const ExtensionEntry* FindExtension(auto matches) {
  const auto* found = std::find_if(kExtensionTable.begin(), kExtensionTable.end(), matches);
  return found == kExtensionTable.end() ? nullptr : found;
}

const ExtensionEntry* ExtensionOfCharacter(char32_t c) {
  return FindExtension([c](const ExtensionEntry& entry) { return entry.character == c; });
}

const ExtensionEntry* ExtensionOfSeptet(std::uint8_t septet) {
  return FindExtension([septet](const ExtensionEntry& entry) { return entry.septet == septet; });
}

}  // namespace

bool IsGsmExtensionCharacter(char32_t c) {
  return ExtensionOfCharacter(c) != nullptr;
}

bool IsGsmText(std::wstring_view text) {
  const std::u32string codePoints = WideToCodePoints(text);
  return std::all_of(codePoints.begin(), codePoints.end(), [](char32_t c) {
    return DefaultSeptet(c).has_value() || IsGsmExtensionCharacter(c);
  });
}

std::optional<std::vector<std::uint8_t>> TextToGsmSeptets(std::wstring_view text) {
  std::vector<std::uint8_t> septets;
  septets.reserve(text.size());
  for (const char32_t c : WideToCodePoints(text)) {
    if (const std::optional<std::uint8_t> septet = DefaultSeptet(c)) {
      septets.push_back(*septet);
    } else if (const ExtensionEntry* extension = ExtensionOfCharacter(c)) {
      septets.push_back(kGsmEscape);
      septets.push_back(extension->septet);
    } else {
      return std::nullopt;
    }
  }
  return septets;
}

std::wstring GsmSeptetsToText(std::span<const std::uint8_t> septets) {
  std::u32string codePoints;
  codePoints.reserve(septets.size());
  for (std::size_t i = 0; i < septets.size(); ++i) {
    const auto septet = static_cast<std::uint8_t>(septets[i] & 0x7F);
    if (septet != kGsmEscape) {
      codePoints += kDefaultAlphabet[septet];
      continue;
    }
    if (i + 1 == septets.size()) {
      codePoints += U' ';
      continue;
    }
    const auto next = static_cast<std::uint8_t>(septets[++i] & 0x7F);
    if (next == kGsmEscape) {
      // Kept for a second extension table that does not exist yet.
      codePoints += U' ';
    } else if (const ExtensionEntry* extension = ExtensionOfSeptet(next)) {
      codePoints += extension->character;
    } else {
      codePoints += kDefaultAlphabet[next];
    }
  }
  return CodePointsToWide(codePoints);
}

std::vector<std::uint8_t> PackSeptets(std::span<const std::uint8_t> septets, int fillBits) {
  const std::size_t bitCount = static_cast<std::size_t>(fillBits) + 7 * septets.size();
  std::vector<std::uint8_t> octets((bitCount + 7) / 8, 0);
  std::size_t bit = static_cast<std::size_t>(fillBits);
  for (const std::uint8_t septet : septets) {
    const unsigned value = septet & 0x7Fu;
    const std::size_t octet = bit / 8;
    const unsigned shift = bit % 8;
    octets[octet] = static_cast<std::uint8_t>(octets[octet] | (value << shift));
    if (shift > 1) {
      octets[octet + 1] = static_cast<std::uint8_t>(octets[octet + 1] | (value >> (8 - shift)));
    }
    bit += 7;
  }
  return octets;
}

std::optional<std::vector<std::uint8_t>> UnpackSeptets(std::span<const std::uint8_t> octets,
                                                       std::size_t septetCount, int fillBits) {
  const std::size_t bitCount = static_cast<std::size_t>(fillBits) + 7 * septetCount;
  if (fillBits < 0 || (bitCount + 7) / 8 > octets.size()) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> septets;
  septets.reserve(septetCount);
  std::size_t bit = static_cast<std::size_t>(fillBits);
  for (std::size_t i = 0; i < septetCount; ++i, bit += 7) {
    const std::size_t octet = bit / 8;
    const unsigned shift = bit % 8;
    unsigned value = static_cast<unsigned>(octets[octet]) >> shift;
    if (shift > 1) {
      value |= static_cast<unsigned>(octets[octet + 1]) << (8 - shift);
    }
    septets.push_back(static_cast<std::uint8_t>(value & 0x7F));
  }
  return septets;
}

}  // namespace tavio
