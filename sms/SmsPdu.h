#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sms/SmsText.h"

namespace tavio {

// SMS in PDU mode (TS 27.005, 3 and 4; TS 23.040, 9.2): the SMS-SUBMIT a
// modem sends with AT+CMGS and the SMS-DELIVER it lists with AT+CMGL, as hex
// text that starts with the service centre's address.

// ---------------------------------------------------------------------------
// Sending

// One SMS to send: `hex` after AT+CMGS=<tpduLength>, the octets of the PDU
// without the service centre's address.
struct SubmitPdu {
  std::string hex;
  int tpduLength = 0;

  friend bool operator==(const SubmitPdu&, const SubmitPdu&) = default;
};

struct SubmitOptions {
  // "+39..." or national digits; empty takes the centre stored in the modem.
  std::wstring serviceCentre{};
  // How long the centre keeps trying, rounded up to a value TP-VP can say;
  // none leaves it to the centre.
  std::optional<std::chrono::minutes> validity = std::chrono::days(1);
  // Tells the parts of one concatenated message from another's; the caller
  // changes it from one message to the next.
  std::uint8_t concatenationReference = 0;
};

enum class SubmitError {
  None,
  BadDestination,    // empty, not "+digits" or digits, or more than 20 digits
  BadServiceCentre,  // not "+digits" or digits, or more than 20 digits
  TooLong,           // more than 255 parts
};

struct SubmitEncoding {
  SubmitError error = SubmitError::None;
  std::vector<SubmitPdu> pdus;  // one per part, in order; none on an error
};

// The PDUs of `text` to `destination`: an international number ("+39...")
// as type 0x91, national digits as 0x81; PID 00; DCS 00 (GSM 7-bit) or 08
// (UCS-2); a text longer than one SMS in parts with a concatenation header
// (8-bit reference).
SubmitEncoding EncodeSubmit(std::wstring_view destination, std::wstring_view text,
                            const SubmitOptions& options = {});

// The relative validity period (TS 23.040, 9.2.3.12.1): the octet of the
// shortest period at least `period` long (5 minutes to 63 weeks), and back.
std::uint8_t ValidityPeriodOctet(std::chrono::minutes period);
std::chrono::minutes ValidityPeriodOf(std::uint8_t octet);

// ---------------------------------------------------------------------------
// Receiving

// The service centre's time stamp: its local time and that time's offset
// from UTC in quarters of an hour (negative west of Greenwich). A year 90 to
// 99 is of the 1900s, others of the 2000s.
struct SmsTimeStamp {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utcOffsetQuarterHours = 0;

  std::chrono::sys_seconds Utc() const;
  friend bool operator==(const SmsTimeStamp&, const SmsTimeStamp&) = default;
};

// Part `number` of `total` of a concatenated message (TS 23.040,
// 9.2.3.24.1 and .8).
struct SmsConcatenation {
  std::uint16_t reference = 0;
  bool sixteenBitReference = false;
  std::uint8_t total = 1;
  std::uint8_t number = 1;

  friend bool operator==(const SmsConcatenation&, const SmsConcatenation&) = default;
};

// The type-of-address octets a number comes with (TS 23.040, 9.1.2.5).
inline constexpr std::uint8_t kInternationalNumber = 0x91;
inline constexpr std::uint8_t kNationalNumber = 0x81;
inline constexpr std::uint8_t kAlphanumericAddress = 0xD0;

struct SmsDeliver {
  std::wstring serviceCentre;  // empty when the PDU names none
  // "+" and digits for an international number, digits for another number,
  // the text of an alphanumeric sender.
  std::wstring sender;
  std::uint8_t senderType = kInternationalNumber;
  std::uint8_t protocolId = 0;
  std::uint8_t dataCoding = 0;
  SmsEncoding encoding = SmsEncoding::Gsm7;
  SmsTimeStamp timeStamp;
  // Set when the header holds a valid concatenation element; an element
  // that numbers part 0 or a part beyond the total is ignored, as the
  // standard asks.
  std::optional<SmsConcatenation> concatenation;
  // The user data without its header: septets for GSM 7-bit, octets else.
  std::vector<std::uint8_t> payload;
  std::wstring text;  // the payload's text; empty for 8-bit data
};

enum class PduError {
  None,
  OddHexLength,
  NotHex,
  Truncated,       // ends inside a field, or before the user data its length says
  TrailingOctets,  // octets after the user data its length says
  NotDeliver,      // another message type: a SUBMIT stored in the modem, a status report
  BadAddress,      // longer than an address can be, or a filler among its digits
  BadTimeStamp,    // not decimal, or no date and time
  UserDataTooLong,
  BadUserDataHeader,  // longer than the user data, or an element beyond the header
  OddUcs2Length,
  CompressedText,  // TS 23.038's compression, which nobody sends
  NotSubmit,       // read as an SMS-SUBMIT (the network's side), another message type
};

// What the check shows when a PDU cannot be read.
std::wstring_view PduErrorText(PduError error);

struct DeliverDecoding {
  PduError error = PduError::None;
  std::optional<SmsDeliver> message;  // set when error is None
};

// Reads the hex PDU of a received SMS, upper or lower case digits. Any input
// gives a message or an error; message class bits of the DCS are ignored.
DeliverDecoding DecodeDeliver(std::string_view hex);

// ---------------------------------------------------------------------------
// The network's side: what a modem hands over and what it is handed

// An SMS-SUBMIT as AT+CMGS gives it (TS 23.040, 9.2.2.2), to see what a
// sender asked for and to carry its user data to the recipient unchanged.
struct SmsSubmit {
  std::wstring serviceCentre;  // empty when the PDU names none (the modem's own)
  std::uint8_t firstOctet = 0x01;
  std::uint8_t messageReference = 0;
  // "+" and digits for an international number, digits for another.
  std::wstring destination;
  std::uint8_t destinationType = kInternationalNumber;
  std::uint8_t protocolId = 0;
  std::uint8_t dataCoding = 0;
  SmsEncoding encoding = SmsEncoding::Gsm7;
  // A relative validity period; none when the PDU has none or gives it in
  // another format.
  std::optional<std::chrono::minutes> validity;
  bool statusReportRequested = false;
  std::optional<SmsConcatenation> concatenation;  // as SmsDeliver's
  std::vector<std::uint8_t> payload;              // as SmsDeliver's
  std::wstring text;
  // TP-UDL and TP-UD as sent, header included: what the recipient gets.
  std::uint8_t userDataLength = 0;
  std::vector<std::uint8_t> userData;
};

struct SubmitDecoding {
  PduError error = PduError::None;
  std::optional<SmsSubmit> message;  // set when error is None
  int tpduLength = 0;  // octets after the service centre's address, the <length> of AT+CMGS
};

// Reads the hex PDU a sender gives after AT+CMGS. Any input gives a message
// or an error.
SubmitDecoding DecodeSubmit(std::string_view hex);

// What a received SMS says of its centre and time.
struct DeliverOptions {
  std::wstring serviceCentre{};  // "+39..." or national digits; empty: none in the PDU
  SmsTimeStamp timeStamp{};
  // As SubmitOptions' for a text in parts.
  std::uint8_t concatenationReference = 0;
};

enum class DeliverError {
  None,
  BadSender,         // empty, more than 20 digits, or a name of more than 11 GSM characters
  BadServiceCentre,  // not "+digits" or digits, or more than 20 digits
  TooLong,           // more than 255 parts
};

struct DeliverEncoding {
  DeliverError error = DeliverError::None;
  std::vector<std::string> pdus;  // hex, service centre first; one per part; none on an error
};

// The SMS-DELIVER PDUs a recipient lists for `text` from `sender`: "+digits"
// as an international number (0x91), digits as another (0x81), any other
// text of the GSM alphabet as an alphanumeric sender (0xD0, at most 11
// characters); PID 00; DCS 00 or 08, in parts as EncodeSubmit cuts them.
DeliverEncoding EncodeDeliver(std::wstring_view sender, std::wstring_view text,
                              const DeliverOptions& options = {});

// The SMS-DELIVER the recipient of `submit` gets from `sender`: the
// submit's PID, DCS, header and user data as they were sent.
DeliverEncoding RelaySubmit(const SmsSubmit& submit, std::wstring_view sender,
                            const DeliverOptions& options = {});

}  // namespace tavio
