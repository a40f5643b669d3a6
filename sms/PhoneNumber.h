#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavio {

// A phone number in international form, "+" and digits, for telling whether
// an SMS came from a unit's SIM: written with blanks, dots, dashes, slashes or
// parentheses, as "+<country>...", "00<country>...", "39" and an Italian
// number, or as an Italian national number (mobile "3..." of 9 or 10 digits,
// fixed "0..." of 6 to 11 digits). Nullopt for what is none of these: a
// sender's name, a short service number, letters.
std::optional<std::wstring> InternationalPhoneNumber(std::wstring_view number);

// True when both are numbers and the same one in international form.
bool SamePhoneNumber(std::wstring_view first, std::wstring_view second);

}  // namespace tavio
