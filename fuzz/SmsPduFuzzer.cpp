// SMS-DELIVER PDUs of any content, read as the over-the-air check reads the
// modem's list. The input's bytes are the PDU's octets (written as hex for the
// decoder), and the input itself is read as hex text too.
//
// Properties: a message comes exactly when there is no error; its text is its
// payload's text, within one SMS's length; a GSM 7-bit text can be written in
// GSM 7-bit again; a concatenation numbers a part within its total; a time
// stamp is a real date; one more octet after the user data is refused; the
// text cut into SMS and joined again is the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzHex.h"
#include "sms/GsmAlphabet.h"
#include "sms/SmsPdu.h"
#include "sms/SmsReassembly.h"
#include "sms/SmsText.h"

namespace {

void CheckSplitGivesTextBack(const std::wstring& text) {
  const tavio::SmsSplit split = tavio::SplitSms(text);
  std::vector<std::uint8_t> joined;
  for (const std::vector<std::uint8_t>& part : split.parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  FUZZ_CHECK(tavio::PayloadText(split.encoding, joined) == text);
  FUZZ_CHECK(tavio::MeasureSms(text).parts == split.parts.size());
}

void CheckDecoding(const std::string& hex) {
  const tavio::DeliverDecoding decoding = tavio::DecodeDeliver(hex);
  FUZZ_CHECK((decoding.error == tavio::PduError::None) == decoding.message.has_value());
  if (!decoding.message) {
    return;
  }
  const tavio::SmsDeliver& message = *decoding.message;
  FUZZ_CHECK(message.text == tavio::PayloadText(message.encoding, message.payload));
  switch (message.encoding) {
    case tavio::SmsEncoding::Gsm7:
      FUZZ_CHECK(message.payload.size() <= tavio::kGsmSeptetsInOneSms);
      for (const std::uint8_t septet : message.payload) {
        FUZZ_CHECK(septet < 0x80);
      }
      FUZZ_CHECK(tavio::IsGsmText(message.text));
      break;
    case tavio::SmsEncoding::Ucs2:
      FUZZ_CHECK(message.payload.size() % 2 == 0 && message.payload.size() <= 140);
      break;
    case tavio::SmsEncoding::EightBit:
      FUZZ_CHECK(message.payload.size() <= 140 && message.text.empty());
      break;
  }
  if (message.concatenation) {
    FUZZ_CHECK(message.concatenation->number >= 1);
    FUZZ_CHECK(message.concatenation->number <= message.concatenation->total);
  }
  const tavio::SmsTimeStamp& stamp = message.timeStamp;
  FUZZ_CHECK(stamp.year >= 1990 && stamp.year <= 2089);
  FUZZ_CHECK(stamp.month >= 1 && stamp.month <= 12 && stamp.day >= 1 && stamp.day <= 31);
  FUZZ_CHECK(stamp.hour <= 23 && stamp.minute <= 59 && stamp.second <= 59);
  FUZZ_CHECK(stamp.utcOffsetQuarterHours >= -79 && stamp.utcOffsetQuarterHours <= 79);
  FUZZ_CHECK(message.sender.size() <= 21 && message.serviceCentre.size() <= 21);
  FUZZ_CHECK(tavio::DecodeDeliver(hex + "00").error == tavio::PduError::TrailingOctets);
  CheckSplitGivesTextBack(message.text);

  tavio::SmsReassembler reassembler;
  const std::optional<tavio::ReceivedSms> whole = reassembler.Add(message);
  const bool alone = !message.concatenation || message.concatenation->total == 1;
  FUZZ_CHECK(whole.has_value() == alone);
  FUZZ_CHECK(!whole || whole->text == message.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  CheckDecoding(FuzzHex(bytes, size));
  CheckDecoding(std::string(reinterpret_cast<const char*>(bytes), size));
  return 0;
}
