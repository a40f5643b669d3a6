/*
 * Turns text into the unpacked payloads of the SMS it needs, and payloads back into text. SplitSms
 * tries the GSM alphabet first and falls back to UCS-2 for the whole text, notes where each
 * character starts and lets PartRanges choose cuts at those places. Ranges are counted in units,
 * septets or UTF-16 units, and become octets only when the parts are copied out. MeasureSms runs
 * the same split, so its count agrees with what SplitSms yields.
 */
#include "sms/SmsText.h"

#include <optional>
#include <utility>

#include "base/CodePage.h"
#include "sms/GsmAlphabet.h"

namespace tavio {
namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The limits of one encoding, in its units, and the octets of one unit.
struct PartLimits {
  std::size_t alone;
  std::size_t inPart;
  std::size_t octetsPerUnit;
};
constexpr PartLimits kGsmLimits{kGsmSeptetsInOneSms, kGsmSeptetsInOnePart, 1};
constexpr PartLimits kUcs2Limits{kUcs2UnitsInOneSms, kUcs2UnitsInOnePart, 2};

// Where each character starts in `units` (septets or UTF-16 units), so that
// parts are cut between characters only.
std::vector<std::size_t> GsmCharacterStarts(std::span<const std::uint8_t> septets) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < septets.size(); ++i) {
    starts.push_back(i);
    // An escape and the code after it are one character: plain, escape, code, plain gives the
    // starts 0, 1 and 3. An escape at the very end stands alone.
    if (septets[i] == kGsmEscape && i + 1 < septets.size()) {
      ++i;
    }
  }
  return starts;
}

std::vector<std::size_t> Utf16CharacterStarts(std::u16string_view units) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < units.size(); ++i) {
    starts.push_back(i);
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      ++i;
    }
  }
  return starts;
}

// The unit ranges [begin, end) of the parts of `unitCount` units whose
// characters start at `starts`.
std::vector<std::pair<std::size_t, std::size_t>> PartRanges(std::span<const std::size_t> starts,
                                                            std::size_t unitCount,
                                                            const PartLimits& limits) {
  // The larger limit for a single SMS applies only here; an empty text gives the range 0 to 0,
  // hence one empty part.
  if (unitCount <= limits.alone) {
    return {{0, unitCount}};
  }
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t begin = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t characterEnd = k + 1 < starts.size() ? starts[k + 1] : unitCount;
    // Cuts before the character that would overflow the part. For 161 plain septets, the character
    // ending at 154 exceeds 153, giving 0 to 153 and 153 to 161; were an escape pair to start at
    // 152, the first part would end at 152.
    if (characterEnd - begin > limits.inPart) {
      ranges.emplace_back(begin, starts[k]);
      begin = starts[k];
    }
  }
  // What is left always makes the last part; the loop adds a range only when a character
  // overflows.
  ranges.emplace_back(begin, unitCount);
  return ranges;
}

std::vector<std::uint8_t> Utf16BigEndian(std::u16string_view units) {
  std::vector<std::uint8_t> octets;
  octets.reserve(2 * units.size());
  for (const char16_t unit : units) {
    octets.push_back(static_cast<std::uint8_t>(unit >> 8));
    octets.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  }
  return octets;
}

}  // namespace

SmsSplit SplitSms(std::wstring_view text) {
  SmsSplit split;
  std::vector<std::uint8_t> octets;
  std::vector<std::size_t> starts;
  std::size_t unitCount = 0;
  if (std::optional<std::vector<std::uint8_t>> septets = TextToGsmSeptets(text)) {
    split.encoding = SmsEncoding::Gsm7;
    starts = GsmCharacterStarts(*septets);
    unitCount = septets->size();
    octets = std::move(*septets);
  } else {
    split.encoding = SmsEncoding::Ucs2;
    const std::u16string units = TextToUtf16(text);
    starts = Utf16CharacterStarts(units);
    unitCount = units.size();
    octets = Utf16BigEndian(units);
  }
  const PartLimits& limits = split.encoding == SmsEncoding::Gsm7 ? kGsmLimits : kUcs2Limits;
  for (const auto& [begin, end] : PartRanges(starts, unitCount, limits)) {
    // Units are scaled to octets here: the UCS-2 range 67 to 100 copies octets 134 to 200.
    split.parts.emplace_back(
        octets.begin() + static_cast<std::ptrdiff_t>(begin * limits.octetsPerUnit),
        octets.begin() + static_cast<std::ptrdiff_t>(end * limits.octetsPerUnit));
  }
  return split;
}

SmsLength MeasureSms(std::wstring_view text) {
  const SmsSplit split = SplitSms(text);
  const std::size_t octetsPerUnit = split.encoding == SmsEncoding::Gsm7 ? 1 : 2;
  SmsLength length{.encoding = split.encoding, .units = 0, .parts = split.parts.size()};
  for (const std::vector<std::uint8_t>& part : split.parts) {
    length.units += part.size() / octetsPerUnit;
  }
  return length;
}

std::u16string TextToUtf16(std::wstring_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (char32_t c : WideToCodePoints(text)) {
    if (c >= 0x10000) {
      c -= 0x10000;
      // The 20 bits left after the subtraction are shared between the two units: U+1F600 leaves
      // 0xF600, whose upper bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00.
      units += static_cast<char16_t>(0xD800 + (c >> 10));
      units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return units;
}

std::wstring Utf16ToText(std::u16string_view units) {
  std::u32string codePoints;
  codePoints.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      // The increment inside the expression also consumes the low surrogate, so the loop does not
      // read it again as a lone one.
      codePoints += 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                    (static_cast<char32_t>(units[++i]) - 0xDC00);
    } else {
      // A lone surrogate stays one, and CodePointsToWide replaces it.
      codePoints += static_cast<char32_t>(unit);
    }
  }
  return CodePointsToWide(codePoints);
}

std::wstring PayloadText(SmsEncoding encoding, std::span<const std::uint8_t> payload) {
  switch (encoding) {
    case SmsEncoding::Gsm7:
      return GsmSeptetsToText(payload);
    case SmsEncoding::Ucs2: {
      std::u16string units;
      units.reserve(payload.size() / 2);
      for (std::size_t i = 0; i + 1 < payload.size(); i += 2) {
        // High octet first, the reverse of Utf16BigEndian: 0x04 and 0x10 make 0x0410.
        units += static_cast<char16_t>((payload[i] << 8) | payload[i + 1]);
      }
      return Utf16ToText(units);
    }
    case SmsEncoding::EightBit:
      break;
  }
  return {};
}

}  // namespace tavio
