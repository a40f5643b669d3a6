// SMS-SUBMIT PDUs of any content, read as the modem simulator reads what a
// sender gives after AT+CMGS. The input's bytes are the PDU's octets
// (written as hex for the decoder), and the input itself is read as hex text
// too.
//
// Properties: a message comes exactly when there is no error; its text is its
// payload's text, within one SMS's length; the TPDU length is the octets
// after the service centre; one more octet after the user data is refused;
// the recipient's copy reads back as an SMS-DELIVER with the same text and
// concatenation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzHex.h"
#include "sms/SmsPdu.h"
#include "sms/SmsText.h"

namespace {

void CheckDecoding(const std::string& hex) {
  const tavio::SubmitDecoding decoding = tavio::DecodeSubmit(hex);
  FUZZ_CHECK((decoding.error == tavio::PduError::None) == decoding.message.has_value());
  if (!decoding.message) {
    return;
  }
  const tavio::SmsSubmit& message = *decoding.message;
  FUZZ_CHECK(message.text == tavio::PayloadText(message.encoding, message.payload));
  FUZZ_CHECK(message.payload.size() <= 160);
  FUZZ_CHECK(message.userData.size() <= 140);
  const std::size_t centreOctets = std::stoul(hex.substr(0, 2), nullptr, 16) + 1;
  FUZZ_CHECK(2 * (centreOctets + static_cast<std::size_t>(decoding.tpduLength)) == hex.size());
  FUZZ_CHECK(tavio::DecodeSubmit(hex + "00").error == tavio::PduError::TrailingOctets);
  if (message.concatenation) {
    FUZZ_CHECK(message.concatenation->number >= 1);
    FUZZ_CHECK(message.concatenation->number <= message.concatenation->total);
  }

  const tavio::DeliverEncoding relayed = tavio::RelaySubmit(message, L"+393330000001");
  FUZZ_CHECK(relayed.error == tavio::DeliverError::None && relayed.pdus.size() == 1);
  const tavio::DeliverDecoding delivered = tavio::DecodeDeliver(relayed.pdus.front());
  FUZZ_CHECK(delivered.error == tavio::PduError::None);
  FUZZ_CHECK(delivered.message->text == message.text);
  FUZZ_CHECK(delivered.message->concatenation == message.concatenation);
  FUZZ_CHECK(delivered.message->sender == L"+393330000001");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  CheckDecoding(FuzzHex(bytes, size));
  CheckDecoding(std::string(reinterpret_cast<const char*>(bytes), size));
  return 0;
}
