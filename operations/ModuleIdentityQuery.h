#pragma once

#include <string>
#include <string_view>

#include "base/ModuleIdentity.h"
#include "operations/DeviceExchange.h"

namespace tavio {

// The module's two read-only identity commands (3GPP TS 27.007), asked in AT mode.
inline constexpr std::string_view kImeiQuery = "AT+CGSN\r";
inline constexpr std::string_view kImsiQuery = "AT+CIMI\r";

// Asks the module, which must be in AT mode, its IMEI and its SIM's IMSI.
// Either is known only when its exchange completed and the reply proves it
// (ImeiOf, ImsiOf); an ERROR, a reply cut short or one of another form
// leaves it unknown. Not knowing the module fails nothing: the exchange's
// first failure stays what it was, so an operation that goes on is judged
// by its own exchanges.
ModuleIdentity AskModuleIdentity(DeviceExchange& exchange);

// What the operator is told of `identity`: "IMEI: <digits> IMSI: <digits>",
// "non letto" for an IMSI not known, "IMEI non letto" when the IMEI is not.
std::wstring ModuleIdentityLine(const ModuleIdentity& identity);

// The information text of a module's reply to `command` ("AT+CGSN\r"): the
// reply without the command's echo, blank lines and the final "OK", its
// other lines joined by "\n", in the device's code page.
std::wstring InformationTextOf(std::string_view reply, std::string_view command);

}  // namespace tavio
