#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/ConfigData.h"
#include "config/ConfigFields.h"

namespace tavio {

// The checks the configuration dialog makes before it stores a configuration,
// shared with every other place that takes values from a person (tavio-cli
// send-config --set), so that both refuse the same values with the same words.

// The POD code and each caller number hold at most this many characters.
inline constexpr std::size_t kMaxFieldChars = 15;
// At most this many enabled callers.
inline constexpr std::size_t kMaxCallers = 10;

// "Non immettere più di 15 caratteri." (the edit's own limit message).
std::wstring TooManyCharsMessage(std::size_t limit);

// "Errore dato POD" for an empty POD code.
std::optional<std::wstring> CheckPodCode(std::wstring_view podCode);

// Asked when no caller is enabled; only Yes goes on.
inline constexpr std::wstring_view kNoCallersQuestion =
    L"Nessun chiamante abilitato.\nVuoi proseguire comunque?";

// The message for the first of the eight SMS texts that is empty, in the
// dialog's order (DISTACCO command and reply, RIPRISTINO, STATO I/O, RESET).
std::optional<std::wstring> CheckMessageTexts(const ConfigData& data);

// A control character: C0 (CR and LF among them), DEL or C1 (U+0080 to
// U+009F). The configuration text gives each field one line, so a CR or LF in
// a value would end it early and start a line of its own, and no SMS text has
// a use for the others. The dialog's edits take none of them as input.
bool IsControlCharacter(wchar_t c);

// "Carattere di controllo non ammesso (U+000D)" for the first control
// character in `value`.
std::optional<std::wstring> CheckNoControlCharacters(std::wstring_view value);

// One value for `field`, as the dialog's controls and its OK accept it: no
// control character in any field; the POD code not empty and at most 15
// characters; callers separated by ";", each at most 15 digits, at most ten
// of them (none at all is allowed here: the caller asks kNoCallersQuestion);
// the two switches "0" or "1"; an SMS text not empty. The message when it is
// refused.
std::optional<std::wstring> CheckFieldValue(const ConfigField& field, std::wstring_view value);

// The callers as the dialog stores them: the non-empty entries between ";",
// joined by one ";".
std::wstring NormalizeCallers(std::wstring_view callers);

}  // namespace tavio
