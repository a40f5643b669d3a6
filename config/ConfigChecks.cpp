#include "config/ConfigChecks.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "base/NextToken.h"
#include "res/StringTable.h"

namespace tavio {
namespace {

// Ties a text field to its message through a member pointer, so one table serves any ConfigData
// object.
struct TextCheck {
  std::wstring ConfigData::*member;
  std::wstring_view emptyMessage;
};

// In the order of the dialog's edits 1011 to 1020.
constexpr std::array<TextCheck, 8> kTextChecks{{
    {&ConfigData::DisconnectCommand, L"Errore messaggio Comando Distacco"},
    {&ConfigData::DisconnectReply, L"Errore messaggio Risposta Distacco"},
    {&ConfigData::RestoreCommand, L"Errore messaggio Comando Ripristino"},
    {&ConfigData::RestoreReply, L"Errore messaggio Risposta Ripristino"},
    {&ConfigData::StatusCommand, L"Errore messaggio Comando Stato I/O"},
    {&ConfigData::StatusReply, L"Errore messaggio Risposta Stato I/O"},
    {&ConfigData::ResetCommand, L"Errore messaggio Comando Reset"},
    {&ConfigData::ResetReply, L"Errore messaggio Risposta Reset"},
}};

bool AllDigits(std::wstring_view text) {
  // True for empty text as well. The explicit range refuses digits of other scripts.
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::optional<std::wstring> CheckCallers(std::wstring_view callers) {
  const std::vector<std::wstring> entries = SplitTokens(callers, L";");
  // Entries are judged before they are counted, so a list of eleven with a bad entry reports that
  // entry and not the number.
  for (const std::wstring& entry : entries) {
    if (entry.size() > kMaxFieldChars) {
      return TooManyCharsMessage(kMaxFieldChars);
    }
    if (!AllDigits(entry)) {
      return L"Chiamante abilitato non valido: " + entry + L" (solo cifre da 0 a 9)";
    }
  }
  if (entries.size() > kMaxCallers) {
    return L"Non inserire più di " + std::to_wstring(kMaxCallers) + L" chiamanti abilitati";
  }
  return std::nullopt;
}

}  // namespace

std::wstring TooManyCharsMessage(std::size_t limit) {
  std::wstring text = LoadResString(AFX_IDS_MAX_CHARS);
  // A resource text without "%1" is returned as it is, without the limit.
  if (const auto placeholder = text.find(L"%1"); placeholder != std::wstring::npos) {
    text.replace(placeholder, 2, std::to_wstring(limit));
  }
  return text;
}

std::optional<std::wstring> CheckPodCode(std::wstring_view podCode) {
  if (podCode.empty()) {
    return L"Errore dato POD";
  }
  return std::nullopt;
}

std::optional<std::wstring> CheckMessageTexts(const ConfigData& data) {
  for (const TextCheck& check : kTextChecks) {
    if ((data.*check.member).empty()) {
      return std::wstring(check.emptyMessage);
    }
  }
  return std::nullopt;
}

bool IsControlCharacter(wchar_t c) {
  // Where wchar_t is signed, a negative value would otherwise pass as less than 0x20.
  const auto code = static_cast<std::make_unsigned_t<wchar_t>>(c);
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

std::optional<std::wstring> CheckNoControlCharacters(std::wstring_view value) {
  const auto found = std::find_if(value.begin(), value.end(), IsControlCharacter);
  if (found == value.end()) {
    return std::nullopt;
  }
  const auto code = static_cast<unsigned>(static_cast<std::make_unsigned_t<wchar_t>>(*found));
  std::wstring hex = L"U+0000";
  for (std::size_t digit = 0; digit < 4; ++digit) {
    // Fills the four zeros from the right, one hex digit per step: 0x0D writes "D", then three
    // times "0", giving "U+000D". Four digits are enough because control characters end at 0x9F.
    hex[hex.size() - 1 - digit] = L"0123456789ABCDEF"[(code >> (4 * digit)) & 0xF];
  }
  return L"Carattere di controllo non ammesso (" + hex + L")";
}

std::optional<std::wstring> CheckFieldValue(const ConfigField& field, std::wstring_view value) {
  // This runs before the rules of the single fields, so a line break is reported as such even in a
  // caller number.
  if (auto refused = CheckNoControlCharacters(value)) {
    return refused;
  }
  if (field.member == &ConfigData::PodCode) {
    if (auto refused = CheckPodCode(value)) {
      return refused;
    }
    if (value.size() > kMaxFieldChars) {
      return TooManyCharsMessage(kMaxFieldChars);
    }
    return std::nullopt;
  }
  if (field.member == &ConfigData::Callers) {
    return CheckCallers(value);
  }
  if (field.member == &ConfigData::RestoreRelayState ||
      field.member == &ConfigData::CaseSensitive) {
    if (value != L"0" && value != L"1") {
      return L"Valore non valido: 0 (no) o 1 (sì)";
    }
    return std::nullopt;
  }
  // A field that reached this point is one of the SMS texts; apart from control characters, only
  // emptiness is refused and no length is checked.
  for (const TextCheck& check : kTextChecks) {
    if (check.member == field.member && value.empty()) {
      return std::wstring(check.emptyMessage);
    }
  }
  return std::nullopt;
}

std::wstring NormalizeCallers(std::wstring_view callers) {
  std::wstring joined;
  for (const std::wstring& entry : SplitTokens(callers, L";")) {
    // The separator goes in front of every entry but the first, so ";12;;34;" becomes "12;34".
    // Order and duplicates stay as they are.
    joined += joined.empty() ? entry : L";" + entry;
  }
  return joined;
}

}  // namespace tavio
