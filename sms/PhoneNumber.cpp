/*
 * Reduces the many spellings of a phone number to one, so that two of them can be compared as
 * plain strings. Separators are dropped first, then the prefix decides: after "+" or "00" a
 * plausible length is enough, while bare digits must fit an Italian pattern.
 */
#include "sms/PhoneNumber.h"

#include <algorithm>

#include "base/UnicodeSpace.h"

namespace tavio {
namespace {

constexpr std::wstring_view kItaly = L"39";
// ITU-T E.164: a country code and number of at most 15 digits.
constexpr std::size_t kMostInternationalDigits = 15;
constexpr std::size_t kFewestInternationalDigits = 7;

bool AllDigits(std::wstring_view text) {
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// An Italian number without the country code.
bool IsItalianNationalNumber(std::wstring_view digits) {
  if (digits.starts_with(L'3')) {
    return digits.size() == 9 || digits.size() == 10;
  }
  if (digits.starts_with(L'0')) {
    return digits.size() >= 6 && digits.size() <= 11;
  }
  return false;
}

std::optional<std::wstring> International(std::wstring_view digits) {
  if (digits.size() < kFewestInternationalDigits || digits.size() > kMostInternationalDigits ||
      digits.starts_with(L'0')) {
    return std::nullopt;
  }
  return L"+" + std::wstring(digits);
}

}  // namespace

std::optional<std::wstring> InternationalPhoneNumber(std::wstring_view number) {
  std::wstring compact;
  for (const wchar_t c : number) {
    if (!IsUnicodeSpace(c) && std::wstring_view(L".-/()").find(c) == std::wstring_view::npos) {
      compact += c;
    }
  }
  std::wstring_view digits = compact;
  const bool plus = digits.starts_with(L'+');
  if (plus) {
    digits.remove_prefix(1);
  }
  if (digits.empty() || !AllDigits(digits)) {
    return std::nullopt;
  }
  if (plus) {
    return International(digits);
  }
  if (digits.starts_with(L"00")) {
    return International(digits.substr(2));
  }
  // Tried before the "39" prefix, since Italian mobile numbers can begin with 39 too: 3912345678
  // has 10 digits and becomes +393912345678.
  if (IsItalianNationalNumber(digits)) {
    return L"+" + std::wstring(kItaly) + std::wstring(digits);
  }
  if (digits.starts_with(kItaly) && IsItalianNationalNumber(digits.substr(kItaly.size()))) {
    return L"+" + std::wstring(digits);
  }
  return std::nullopt;
}

bool SamePhoneNumber(std::wstring_view first, std::wstring_view second) {
  const std::optional<std::wstring> a = InternationalPhoneNumber(first);
  // Two texts that are no numbers both give nullopt, and those compare equal; testing a first
  // keeps them from counting as the same number.
  return a && a == InternationalPhoneNumber(second);
}

}  // namespace tavio
