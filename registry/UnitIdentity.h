#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavio {

// What a unit is known by in the registry: its SIM's number (in
// international form, InternationalPhoneNumber) and, when the module told
// them, its IMEI and its SIM's IMSI, with the firmware version it runs.
// The texts are the replies as read; the registry keeps only what they prove.
struct UnitIdentity {
  std::wstring simNumber;
  std::wstring imeiReply;  // empty: not asked
  std::wstring imsiReply;  // empty: not asked
  std::wstring firmwareVersion;
};

// The IMEI of a module's reply: blanks around it dropped, exactly 15 digits
// whose last is the Luhn check digit of the 14 before. Nothing for any other
// reply (an ERROR, a serial number of another form, a digit misread), so that
// an unknown IMEI is never recorded as a wrong one.
std::optional<std::string> ImeiOf(std::wstring_view reply);

// The IMSI of a SIM's reply: blanks around it dropped, 14 or 15 digits (a
// country code of three, a network of two or three, the subscriber's). Nothing else.
std::optional<std::string> ImsiOf(std::wstring_view reply);

// True when the last digit of `digits` (all digits) is the Luhn check digit
// of those before it.
bool LuhnCheckDigitValid(std::string_view digits);

}  // namespace tavio
