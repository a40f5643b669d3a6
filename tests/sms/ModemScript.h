#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/FakeLink.h"

namespace tavio::test {

// Replies of a modem as they come on the line: the final result code after
// the information lines, each line framed by CR LF (TS 27.007, 4.1, ATV1).
std::string ModemOk(std::string_view lines = {});

// The list AT+CMGL=4 gives for `messages`: each one's index and its
// SMS-DELIVER as hex, starting with the service centre's address.
std::string CmglReply(const std::vector<std::pair<int, std::string>>& messages);

// The SMS-DELIVER hex a modem lists for `text` from `sender`, in parts when
// it takes more than one SMS (`reference` tells its parts from others').
std::vector<std::string> DeliverFrom(std::wstring_view sender, std::wstring_view text,
                                     std::uint8_t reference = 7);

// The replies of a ready modem to SmsModem::Prepare, in order.
void AnswerReadyModem(FakeLink& link);

}  // namespace tavio::test
