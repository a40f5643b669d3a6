#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavio {

// How the user data of an SMS is written (TS 23.038, 4). A text is sent as
// GSM 7-bit when it can be, else as UCS-2; 8-bit data is only received.
enum class SmsEncoding { Gsm7, EightBit, Ucs2 };

// What one SMS holds (TS 23.040, 9.2.3.16), alone and as one part of a
// concatenated message, whose header takes 6 octets (7 septets).
inline constexpr std::size_t kGsmSeptetsInOneSms = 160;
inline constexpr std::size_t kGsmSeptetsInOnePart = 153;
inline constexpr std::size_t kUcs2UnitsInOneSms = 70;
inline constexpr std::size_t kUcs2UnitsInOnePart = 67;
// A concatenated message numbers its parts in one octet.
inline constexpr std::size_t kMostSmsParts = 255;

// The length of a text as an SMS: the encoding it goes in, its length in that
// encoding's units (septets, an extension character counting two; UTF-16 code
// units, a character beyond U+FFFF counting two) and the number of SMS it
// takes. An empty text takes one SMS.
struct SmsLength {
  SmsEncoding encoding = SmsEncoding::Gsm7;
  std::size_t units = 0;
  std::size_t parts = 1;

  friend bool operator==(const SmsLength&, const SmsLength&) = default;
};
SmsLength MeasureSms(std::wstring_view text);

// A text cut into the SMS it takes, never between an escape and its
// extension code nor inside a surrogate pair: each part's septets (GSM 7-bit)
// or UTF-16 big-endian octets (UCS-2), not yet packed.
struct SmsSplit {
  SmsEncoding encoding = SmsEncoding::Gsm7;
  std::vector<std::vector<std::uint8_t>> parts;
};
SmsSplit SplitSms(std::wstring_view text);

// UTF-16 code units of a text and back; a lone surrogate reads as U+FFFD.
std::u16string TextToUtf16(std::wstring_view text);
std::wstring Utf16ToText(std::u16string_view units);

// The text of a message's user data without its header: septets for GSM
// 7-bit, UTF-16 big-endian octets for UCS-2 (an odd last octet is dropped).
// Eight-bit data has no text: empty.
std::wstring PayloadText(SmsEncoding encoding, std::span<const std::uint8_t> payload);

}  // namespace tavio
