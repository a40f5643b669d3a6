#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "sms/SmsPdu.h"
#include "sms/SmsText.h"

namespace tavio {

// Readable failures: the values the SMS tests compare.
void PrintTo(SmsEncoding encoding, std::ostream* out);
void PrintTo(const SmsLength& length, std::ostream* out);
void PrintTo(const SubmitPdu& pdu, std::ostream* out);
void PrintTo(const SmsConcatenation& concatenation, std::ostream* out);
void PrintTo(const SmsTimeStamp& stamp, std::ostream* out);
void PrintTo(PduError error, std::ostream* out);

}  // namespace tavio

namespace tavio::test {

// Parameterised cases are named by their own `name`.
inline constexpr auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

// `piece` `count` times.
std::wstring Repeat(std::wstring_view piece, std::size_t count);

// The SMS-DELIVER a phone receives for an SMS-SUBMIT's hex PDU: its
// destination as the sender, its PID, DCS, header bit and user data, the
// time stamp `timeStamp` (14 hex digits), no service centre.
std::string DeliverOfSubmit(std::string_view submitHex,
                            std::string_view timeStamp = "62305080030040");

}  // namespace tavio::test
