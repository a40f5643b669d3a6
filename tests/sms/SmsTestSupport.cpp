#include "tests/sms/SmsTestSupport.h"

#include <cstddef>
#include <iomanip>
#include <stdexcept>

#include "base/CodePage.h"

namespace tavio {

void PrintTo(SmsEncoding encoding, std::ostream* out) {
  switch (encoding) {
    case SmsEncoding::Gsm7:
      *out << "GSM 7-bit";
      return;
    case SmsEncoding::EightBit:
      *out << "8-bit";
      return;
    case SmsEncoding::Ucs2:
      *out << "UCS-2";
      return;
  }
}

void PrintTo(const SmsLength& length, std::ostream* out) {
  PrintTo(length.encoding, out);
  *out << ", " << length.units << " units, " << length.parts << " parts";
}

void PrintTo(const SubmitPdu& pdu, std::ostream* out) {
  *out << pdu.hex << " (" << pdu.tpduLength << " octets)";
}

void PrintTo(const SmsConcatenation& concatenation, std::ostream* out) {
  *out << "part " << int{concatenation.number} << " of " << int{concatenation.total}
       << ", reference " << concatenation.reference
       << (concatenation.sixteenBitReference ? " (16 bit)" : " (8 bit)");
}

void PrintTo(const SmsTimeStamp& stamp, std::ostream* out) {
  *out << std::setfill('0') << stamp.year << '-' << std::setw(2) << stamp.month << '-'
       << std::setw(2) << stamp.day << ' ' << std::setw(2) << stamp.hour << ':' << std::setw(2)
       << stamp.minute << ':' << std::setw(2) << stamp.second << ' ' << stamp.utcOffsetQuarterHours
       << " quarters";
}

void PrintTo(PduError error, std::ostream* out) {
  *out << WideToUtf8(PduErrorText(error));
}

}  // namespace tavio

namespace tavio::test {
namespace {

std::size_t OctetAt(std::string_view hex, std::size_t octet) {
  return std::stoul(std::string(hex.substr(2 * octet, 2)), nullptr, 16);
}

}  // namespace

std::wstring Repeat(std::wstring_view piece, std::size_t count) {
  std::wstring text;
  for (std::size_t i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

std::string DeliverOfSubmit(std::string_view submitHex, std::string_view timeStamp) {
  std::size_t octet = 1 + OctetAt(submitHex, 0);  // past the service centre
  const std::size_t firstOctet = OctetAt(submitHex, octet++);
  if ((firstOctet & 0x03) != 0x01) {
    throw std::invalid_argument("not an SMS-SUBMIT");
  }
  ++octet;  // message reference
  const std::size_t addressStart = octet;
  octet += 2 + (OctetAt(submitHex, octet) + 1) / 2;
  octet += 2;  // PID and DCS
  const std::size_t validityFormat = (firstOctet >> 3) & 0x03;
  const std::size_t validityOctets = validityFormat == 0 ? 0 : validityFormat == 2 ? 1 : 7;

  std::string deliver = "00";
  deliver += (firstOctet & 0x40) != 0 ? "44" : "04";
  deliver += submitHex.substr(2 * addressStart, 2 * (octet - addressStart));
  deliver += timeStamp;
  deliver += submitHex.substr(2 * (octet + validityOctets));
  return deliver;
}

}  // namespace tavio::test
