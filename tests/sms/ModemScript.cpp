#include "tests/sms/ModemScript.h"

#include "sms/SmsPdu.h"
#include "tests/sms/SmsTestSupport.h"

namespace tavio::test {

std::string ModemOk(std::string_view lines) {
  std::string reply;
  if (!lines.empty()) {
    reply += "\r\n" + std::string(lines) + "\r\n";
  }
  return reply + "\r\nOK\r\n";
}

std::string CmglReply(const std::vector<std::pair<int, std::string>>& messages) {
  std::string reply;
  for (const auto& [index, pdu] : messages) {
    const std::size_t centreOctets = std::stoul(pdu.substr(0, 2), nullptr, 16);
    const std::size_t length = pdu.size() / 2 - 1 - centreOctets;
    reply += "\r\n+CMGL: " + std::to_string(index) + ",0,," + std::to_string(length) + "\r\n" + pdu;
  }
  return reply + "\r\n\r\nOK\r\n";
}

std::vector<std::string> DeliverFrom(std::wstring_view sender, std::wstring_view text,
                                     std::uint8_t reference) {
  std::vector<std::string> parts;
  for (const SubmitPdu& pdu :
       EncodeSubmit(sender, text, {.concatenationReference = reference}).pdus) {
    parts.push_back(DeliverOfSubmit(pdu.hex));
  }
  return parts;
}

void AnswerReadyModem(FakeLink& link) {
  link.Answer(kLinkDone, "ATE0\r" + ModemOk())
      .Answer(kLinkDone, ModemOk())
      .Answer(kLinkDone, ModemOk())
      .Answer(kLinkDone, ModemOk("+CPIN: READY"))
      .Answer(kLinkDone, ModemOk("+CREG: 0,1"))
      .Answer(kLinkDone, ModemOk("+CSCA: \"+393359609600\",145"))
      .Answer(kLinkDone, ModemOk("+CNUM: \"\",\"+393401234567\",145"));
}

}  // namespace tavio::test
