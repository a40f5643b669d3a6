#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigData.h"
#include "config/ConfigFields.h"

namespace tavio {

// The unit fills the placeholders of its SMS texts before it sends a reply
// or compares a command it gets, so a text is measured as an SMS with each
// placeholder at its longest: $POD the unit's own code (at most 15
// characters, taken from the GSM alphabet: the code is the unit's, not this
// text's), $IN and $OUT one digit, $ESITO the longest outcome of a reset.
// A text that takes more than one SMS, or goes as UCS-2 and so holds only
// 70 characters in one, is told as a warning: the unit takes it all the same.
inline constexpr std::wstring_view kLongestPodCode = L"XXXXXXXXXXXXXXX";
inline constexpr std::wstring_view kLongestDigitalState = L"1";
inline constexpr std::wstring_view kLongestResetOutcome = L"NON ESEGUITO";

// `text` with $POD, $IN, $OUT and $ESITO filled at their longest.
std::wstring FillPlaceholdersAtLongest(std::wstring_view text);

// True for the eight SMS texts (the commands and the replies).
bool IsSmsTextField(const ConfigField& field);

// "La risposta stato richiede 2 SMS (172 caratteri GSM)", "Il comando
// distacco è in UCS-2 per il carattere «À»: al massimo 70 caratteri per SMS
// (ora 74, 2 SMS)"; nullopt when `value`, filled, fits one SMS in GSM 7-bit,
// and for a field that is no SMS text.
std::optional<std::wstring> SmsLengthWarningText(const ConfigField& field, std::wstring_view value);

struct SmsLengthWarning {
  const ConfigField* field = nullptr;  // one of kConfigFields
  std::wstring text;

  friend bool operator==(const SmsLengthWarning&, const SmsLengthWarning&) = default;
};

// The warnings of `data`'s SMS texts, in the order of the configuration text.
std::vector<SmsLengthWarning> SmsLengthWarnings(const ConfigData& data);

}  // namespace tavio
