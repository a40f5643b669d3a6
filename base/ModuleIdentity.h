#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavio {

// What a unit's cellular module said it is: its IMEI ("AT+CGSN") and its
// SIM's IMSI ("AT+CIMI"). A SIM can be swapped, a module cannot, so the IMEI
// tells a unit apart whatever SIM it holds.
struct ModuleIdentity {
  // The replies as read, the echo and the final result code left out;
  // empty when not asked or nothing came.
  std::wstring imeiReply;
  std::wstring imsiReply;
  // What those replies prove (ImeiOf, ImsiOf); nothing when unknown.
  std::optional<std::string> imei;
  std::optional<std::string> imsi;

  friend bool operator==(const ModuleIdentity&, const ModuleIdentity&) = default;
};

// The identity the two replies prove.
ModuleIdentity ModuleIdentityOf(std::wstring imeiReply, std::wstring imsiReply);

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
