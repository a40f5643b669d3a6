/*
 * Measures the SMS texts of a configuration as they would go out with their placeholders at the
 * longest, and words an Italian warning for those that do not fit one GSM 7-bit message.
 * SmsLengthWarnings walks the field table and hands each value to SmsLengthWarningText, which
 * passes over other fields, fills the placeholders, measures the result and picks one of two
 * wordings. No state is kept between calls, and the configuration is only read.
 */
#include "config/SmsLengthWarnings.h"

#include <array>

#include "base/CodePage.h"
#include "config/ConfigChecks.h"
#include "sms/GsmAlphabet.h"
#include "sms/SmsText.h"

namespace tavio {
namespace {

constexpr std::string_view kCommandPrefix = "comando ";
constexpr std::string_view kReplyPrefix = "risposta ";

struct Placeholder {
  std::wstring_view name;
  std::wstring_view longest;
};

// Ties the literal in the header to the field limit: if the limit changes alone, the build stops
// instead of measuring $POD at a wrong length.
static_assert(kLongestPodCode.size() == kMaxFieldChars);

// FillPlaceholdersAtLongest takes the first name that matches, so a new name that begins with
// another one here must stand before it. Among these four no name begins another.
constexpr std::array<Placeholder, 4> kPlaceholders{{
    {L"$POD", kLongestPodCode},
    {L"$IN", kLongestDigitalState},
    {L"$OUT", kLongestDigitalState},
    {L"$ESITO", kLongestResetOutcome},
}};

// "Il comando distacco", "La risposta stato": the field as its key names it.
std::wstring Subject(const ConfigField& field) {
  std::string_view key = field.key;
  // Cut without a check, so the key must end in these two characters. The widening below goes char
  // by char, which suits ASCII keys only.
  key.remove_suffix(2);  // " ="
  const std::wstring name(key.begin(), key.end());
  return (key.starts_with(kCommandPrefix) ? L"Il " : L"La ") + name;
}

// The first character that takes the text out of the GSM alphabet.
std::wstring FirstUcs2Character(std::wstring_view text) {
  // Goes by code points, not by wchar_t, so that a character held as a surrogate pair on Windows
  // is tested and shown whole.
  for (const char32_t c : WideToCodePoints(text)) {
    std::wstring character = CodePointsToWide(std::u32string(1, c));
    if (!IsGsmText(character)) {
      return character;
    }
  }
  return {};
}

}  // namespace

std::wstring FillPlaceholdersAtLongest(std::wstring_view text) {
  std::wstring filled;
  filled.reserve(text.size());
  while (!text.empty()) {
    const Placeholder* found = nullptr;
    for (const Placeholder& placeholder : kPlaceholders) {
      // No word boundary is asked for: "$INPUT" becomes "1PUT". What is filled in goes to the
      // result and is not searched again. "POD $POD: $IN", 13 characters, comes out as 4 + 15 + 2
      // + 1 = 22.
      if (text.starts_with(placeholder.name)) {
        found = &placeholder;
        break;
      }
    }
    if (found != nullptr) {
      filled += found->longest;
      text.remove_prefix(found->name.size());
    } else {
      filled += text.front();
      text.remove_prefix(1);
    }
  }
  return filled;
}

bool IsSmsTextField(const ConfigField& field) {
  return field.key.starts_with(kCommandPrefix) || field.key.starts_with(kReplyPrefix);
}

std::optional<std::wstring> SmsLengthWarningText(const ConfigField& field,
                                                 std::wstring_view value) {
  if (!IsSmsTextField(field)) {
    return std::nullopt;
  }
  const std::wstring filled = FillPlaceholdersAtLongest(value);
  const SmsLength length = MeasureSms(filled);
  const std::wstring units = std::to_wstring(length.units);
  const std::wstring parts = std::to_wstring(length.parts) + L" SMS";
  // Tested before the number of parts, because a UCS-2 text gets its warning even when it fits one
  // SMS.
  if (length.encoding == SmsEncoding::Ucs2) {
    return Subject(field) + L" è in UCS-2 per il carattere «" + FirstUcs2Character(filled) +
           L"»: al massimo " + std::to_wstring(kUcs2UnitsInOneSms) + L" caratteri per SMS (ora " +
           units + L", " + parts + L")";
  }
  if (length.parts > 1) {
    return Subject(field) + L" richiede " + parts + L" (" + units + L" caratteri GSM)";
  }
  return std::nullopt;
}

std::vector<SmsLengthWarning> SmsLengthWarnings(const ConfigData& data) {
  std::vector<SmsLengthWarning> warnings;
  for (const ConfigField& field : kConfigFields) {
    if (auto text = SmsLengthWarningText(field, data.*field.member)) {
      // The loop variable is a reference, so this address is that of the table's own entry and
      // outlives the loop.
      warnings.push_back({&field, std::move(*text)});
    }
  }
  return warnings;
}

}  // namespace tavio
