// The network's side of PDU mode, as the modem simulator uses it: the
// SMS-SUBMIT a sender hands over read back, and the SMS-DELIVER its
// recipient lists written.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sms/SmsPdu.h"
#include "sms/SmsReassembly.h"
#include "tests/sms/SmsTestSupport.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// SMS-SUBMIT read back

struct SubmitReadCase {
  const char* name;
  std::string hex;
  std::wstring serviceCentre;
  std::uint8_t messageReference;
  std::wstring destination;
  std::uint8_t destinationType;
  std::optional<std::chrono::minutes> validity;
  SmsEncoding encoding;
  std::wstring text;
  std::optional<SmsConcatenation> concatenation;
  int tpduLength;
};
void PrintTo(const SubmitReadCase& c, std::ostream* out) {
  *out << c.name;
}

class SubmitRead : public testing::TestWithParam<SubmitReadCase> {};

TEST_P(SubmitRead, FieldsAndText) {
  const SubmitReadCase& c = GetParam();
  const SubmitDecoding decoding = DecodeSubmit(c.hex);
  ASSERT_EQ(decoding.error, PduError::None);
  ASSERT_TRUE(decoding.message.has_value());
  const SmsSubmit& submit = *decoding.message;
  EXPECT_EQ(submit.serviceCentre, c.serviceCentre);
  EXPECT_EQ(submit.messageReference, c.messageReference);
  EXPECT_EQ(submit.destination, c.destination);
  EXPECT_EQ(submit.destinationType, c.destinationType);
  EXPECT_EQ(submit.validity, c.validity);
  EXPECT_EQ(submit.encoding, c.encoding);
  EXPECT_EQ(submit.text, c.text);
  EXPECT_EQ(submit.concatenation, c.concatenation);
  EXPECT_EQ(decoding.tpduLength, c.tpduLength);
}

INSTANTIATE_TEST_SUITE_P(
    Pdus, SubmitRead,
    testing::Values(
        // The "hellohello" SMS-SUBMIT that PDU-mode tutorials build field by
        // field (TS 23.040, 9.2.2.2): the modem's centre, four days' validity.
        SubmitReadCase{"HelloHelloInternational",
                       "0011000B916407281553F80000AA0AE8329BFD4697D9EC37", L"", 0, L"+46708251358",
                       kInternationalNumber, 96h, SmsEncoding::Gsm7, L"hellohello", std::nullopt,
                       23},
        SubmitReadCase{"GivenServiceCentreAndReference",
                       "07917283010010F5"
                       "11A70B916407281553F80000AA0AE8329BFD4697D9EC37",
                       L"+27381000015", 0xA7, L"+46708251358", kInternationalNumber, 96h,
                       SmsEncoding::Gsm7, L"hellohello", std::nullopt, 23},
        SubmitReadCase{"NationalNumberWithoutValidity",
                       "0001000A81708052318500000AE8329BFD4697D9EC37", L"", 0, L"0708251358",
                       kNationalNumber, std::nullopt, SmsEncoding::Gsm7, L"hellohello",
                       std::nullopt, 21},
        // TP-VPF 11: seven octets of an absolute time, skipped.
        SubmitReadCase{"AbsoluteValidity",
                       "0019000A8170805231850000"
                       "62305080030040"
                       "0AE8329BFD4697D9EC37",
                       L"", 0, L"0708251358", kNationalNumber, std::nullopt, SmsEncoding::Gsm7,
                       L"hellohello", std::nullopt, 28},
        SubmitReadCase{"Ucs2AccentedCapital", "0011000C919333133254760008A70200C8", L"", 0,
                       L"+393331234567", kInternationalNumber, 24h, SmsEncoding::Ucs2, L"\u00C8",
                       std::nullopt, 16},
        // The second part of a 161-septet text: header of six octets, one
        // fill bit, eight septets.
        SubmitReadCase{"SecondOfTwoParts",
                       "0051000C919333133254760000A70F0500032A0202C2E170381C0E8701", L"", 0,
                       L"+393331234567", kInternationalNumber, 24h, SmsEncoding::Gsm7, L"aaaaaaaa",
                       SmsConcatenation{0x2A, false, 2, 2}, 28},
        // What Debian's gammu 1.42 hands a modem for `gammu sendsms TEXT
        // +393330000001 -text ...`: the centre the modem gave, 63 weeks.
        SubmitReadCase{"WrittenByGammu",
                       "0791934307000000"
                       "11000C919333030000100000FF2A757AD9AD0F839254182C5684C16030180C1603CDE961"
                       "FA1B9474C3EB74500BF4ACD3E1753A",
                       L"+393470000000", 0, L"+393330000001", kInternationalNumber,
                       std::chrono::weeks(63), SmsEncoding::Gsm7,
                       L"utenza IT001E00000001 stato Input - Output", std::nullopt, 51},
        SubmitReadCase{"EmptyText", "0011000C919333133254760000A700", L"", 0, L"+393331234567",
                       kInternationalNumber, 24h, SmsEncoding::Gsm7, L"", std::nullopt, 14}),
    test::kCaseName);

TEST(SubmitRead, WhatTheSendingSideWritesReadsBack) {
  const std::wstring texts[] = {
      L"utenza IT001E00000001 stato Input - Output",
      L"utenza \u00C0 \u20AC [x]",
      test::Repeat(L"0123456789", 40),
      test::Repeat(L"\u00C8", 150),
  };
  for (const std::wstring& text : texts) {
    const SubmitEncoding encoding =
        EncodeSubmit(L"+393331234567", text, {.concatenationReference = 7});
    ASSERT_EQ(encoding.error, SubmitError::None);
    SmsReassembler reassembler;
    std::optional<ReceivedSms> whole;
    for (const SubmitPdu& pdu : encoding.pdus) {
      const SubmitDecoding decoding = DecodeSubmit(pdu.hex);
      ASSERT_EQ(decoding.error, PduError::None) << pdu.hex;
      EXPECT_EQ(decoding.tpduLength, pdu.tpduLength) << pdu.hex;
      // The recipient's copy, then reassembled as the tool reassembles answers.
      const DeliverEncoding relayed = RelaySubmit(*decoding.message, L"+393330000001");
      ASSERT_EQ(relayed.pdus.size(), 1u);
      const DeliverDecoding part = DecodeDeliver(relayed.pdus.front());
      ASSERT_EQ(part.error, PduError::None) << relayed.pdus.front();
      whole = reassembler.Add(*part.message);
    }
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->text, text);
    EXPECT_EQ(whole->sender, L"+393330000001");
  }
}

TEST(SubmitRead, MalformedPdusGiveTheirError) {
  const struct {
    const char* name;
    std::string hex;
    PduError error;
  } cases[] = {
      {"OddLength", "0011000", PduError::OddHexLength},
      {"NotHex", "00110G", PduError::NotHex},
      {"Empty", "", PduError::Truncated},
      {"NoReference", "0011", PduError::Truncated},
      // The standard's SMS-DELIVER example is no SUBMIT.
      {"ADeliver", "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37",
       PduError::NotSubmit},
      {"EndsInsideTheDestination", "0011000B916407", PduError::Truncated},
      {"NoValidityOctet", "0011000B916407281553F80000", PduError::Truncated},
      {"UserDataShort", "0011000B916407281553F80000AA0AE8329BFD", PduError::Truncated},
      {"OctetAfterTheUserData", "0011000B916407281553F80000AA0AE8329BFD4697D9EC3700",
       PduError::TrailingOctets},
      {"OddUcs2", "0011000C919333133254760008A70300C800", PduError::OddUcs2Length},
      {"Compressed", "0011000C919333133254760020A70100", PduError::CompressedText},
      {"HeaderPastTheData", "0051000C919333133254760008A70209FF", PduError::BadUserDataHeader},
  };
  for (const auto& c : cases) {
    const SubmitDecoding decoding = DecodeSubmit(c.hex);
    EXPECT_EQ(decoding.error, c.error) << c.name;
    EXPECT_FALSE(decoding.message.has_value()) << c.name;
  }
}

// A SUBMIT as a phone or a modem driver writes it, with TP-SRR and a
// reference of its own, relayed unchanged but for the header: the same bytes
// as the test's own independent DELIVER builder gives.
TEST(RelaySubmit, CarriesTheUserDataAsSent) {
  const std::string submits[] = {
      "0031A70C919333133254760000AA0AE8329BFD4697D9EC37",
      "0051000C919333133254760000A70F0500032A0202C2E170381C0E8701",
      "0011000C919333133254760008A70200C8",
  };
  const DeliverOptions options{
      .timeStamp = {2026, 3, 5, 8, 30, 0, 4}};  // 62305080030040 as the builder writes it
  for (const std::string& hex : submits) {
    const SubmitDecoding decoding = DecodeSubmit(hex);
    ASSERT_EQ(decoding.error, PduError::None) << hex;
    const DeliverEncoding relayed = RelaySubmit(*decoding.message, L"+393331234567", options);
    ASSERT_EQ(relayed.error, DeliverError::None);
    EXPECT_EQ(relayed.pdus, std::vector<std::string>{test::DeliverOfSubmit(hex)}) << hex;
  }
  EXPECT_TRUE(DecodeSubmit(submits[0]).message->statusReportRequested);
}

// ---------------------------------------------------------------------------
// SMS-DELIVER written

struct DeliverWriteCase {
  const char* name;
  std::wstring sender;
  std::wstring text;
  DeliverOptions options;
  std::string hex;
};
void PrintTo(const DeliverWriteCase& c, std::ostream* out) {
  *out << c.name;
}

class DeliverWrite : public testing::TestWithParam<DeliverWriteCase> {};

TEST_P(DeliverWrite, Hex) {
  const DeliverWriteCase& c = GetParam();
  const DeliverEncoding encoding = EncodeDeliver(c.sender, c.text, c.options);
  EXPECT_EQ(encoding.error, DeliverError::None);
  EXPECT_EQ(encoding.pdus, std::vector<std::string>{c.hex});
}

// The standard's SMS-DELIVER example (centre +27381000015, 29 March 1999
// 15:16:59 two hours east of Greenwich, "hellohello") from other senders.
constexpr SmsTimeStamp kExampleTime{1999, 3, 29, 15, 16, 59, 8};

INSTANTIATE_TEST_SUITE_P(
    Pdus, DeliverWrite,
    testing::Values(DeliverWriteCase{"InternationalSender",
                                     L"+393331234567",
                                     L"hellohello",
                                     {.serviceCentre = L"+27381000015", .timeStamp = kExampleTime},
                                     "07917283010010F5"
                                     "040C91933313325476000099309251619580"
                                     "0AE8329BFD4697D9EC37"},
                    DeliverWriteCase{"NationalSenderNoCentre",
                                     L"3331234567",
                                     L"hellohello",
                                     {.timeStamp = kExampleTime},
                                     "00040A813313325476000099309251619580"
                                     "0AE8329BFD4697D9EC37"},
                    DeliverWriteCase{"WestOfGreenwich",
                                     L"+393331234567",
                                     L"hellohello",
                                     {.timeStamp = {2024, 12, 31, 23, 59, 58, -20}},
                                     "00040C919333133254760000422113329585"
                                     "0A0AE8329BFD4697D9EC37"},
                    DeliverWriteCase{"Ucs2AccentedCapital",
                                     L"+393331234567",
                                     L"\u00C8",
                                     {.timeStamp = kExampleTime},
                                     "00040C919333133254760008993092516195800200C8"},
                    // A name of seven letters: 49 bits in seven octets, 13 semi-octets.
                    DeliverWriteCase{"AlphanumericSender",
                                     L"Gestore",
                                     L"hellohello",
                                     {.timeStamp = kExampleTime},
                                     "00040DD0C7F29CFE969701000099309251619580"
                                     "0AE8329BFD4697D9EC37"}),
    test::kCaseName);

TEST(DeliverWrite, TheReaderReadsEveryFieldBack) {
  const DeliverEncoding encoding =
      EncodeDeliver(L"Gestore", L"Credito residuo \u20AC 5",
                    {.serviceCentre = L"+393470000000", .timeStamp = {2027, 1, 3, 11, 24, 17, 4}});
  ASSERT_EQ(encoding.pdus.size(), 1u);
  const DeliverDecoding decoding = DecodeDeliver(encoding.pdus.front());
  ASSERT_EQ(decoding.error, PduError::None) << encoding.pdus.front();
  EXPECT_EQ(decoding.message->sender, L"Gestore");
  EXPECT_EQ(decoding.message->senderType, kAlphanumericAddress);
  EXPECT_EQ(decoding.message->serviceCentre, L"+393470000000");
  EXPECT_EQ(decoding.message->timeStamp, (SmsTimeStamp{2027, 1, 3, 11, 24, 17, 4}));
  EXPECT_EQ(decoding.message->text, L"Credito residuo \u20AC 5");
}

TEST(DeliverWrite, LongTextsGoInPartsThatReassemble) {
  const struct {
    const char* name;
    std::wstring text;
    std::size_t parts;
    SmsEncoding encoding;
  } cases[] = {
      {"Gsm161", test::Repeat(L"a", 161), 2, SmsEncoding::Gsm7},
      {"GsmWithEscapesAtTheCut", test::Repeat(L"a", 152) + L"\u20AC" + test::Repeat(L"b", 10), 2,
       SmsEncoding::Gsm7},
      {"Ucs2Of71", test::Repeat(L"\u00C0", 71), 2, SmsEncoding::Ucs2},
      {"Ucs2Of202", test::Repeat(L"\u00D9", 202), 4, SmsEncoding::Ucs2},
  };
  for (const auto& c : cases) {
    const DeliverEncoding encoding =
        EncodeDeliver(L"+393330000001", c.text, {.concatenationReference = 0x5C});
    ASSERT_EQ(encoding.pdus.size(), c.parts) << c.name;
    SmsReassembler reassembler;
    std::optional<ReceivedSms> whole;
    // Last part first, as a network may hand them over.
    for (auto pdu = encoding.pdus.rbegin(); pdu != encoding.pdus.rend(); ++pdu) {
      const DeliverDecoding part = DecodeDeliver(*pdu);
      ASSERT_EQ(part.error, PduError::None) << c.name << " " << *pdu;
      ASSERT_TRUE(part.message->concatenation.has_value()) << c.name;
      EXPECT_EQ(part.message->concatenation->reference, 0x5C) << c.name;
      EXPECT_EQ(part.message->concatenation->total, c.parts) << c.name;
      EXPECT_EQ(part.message->encoding, c.encoding) << c.name;
      EXPECT_FALSE(whole.has_value()) << c.name;
      whole = reassembler.Add(*part.message);
    }
    ASSERT_TRUE(whole.has_value()) << c.name;
    EXPECT_EQ(whole->text, c.text) << c.name;
  }
}

TEST(DeliverWrite, SendersAndCentresThatCannotBeWritten) {
  const struct {
    const char* name;
    std::wstring sender;
    std::wstring serviceCentre;
    std::wstring text;
    DeliverError error;
  } cases[] = {
      {"EmptySender", L"", L"", L"x", DeliverError::BadSender},
      {"TwelveLetterName", L"Gestore Rete", L"", L"x", DeliverError::BadSender},
      {"NameOutsideTheAlphabet", L"\u00C0lfa", L"", L"x", DeliverError::BadSender},
      {"TwentyOneDigits", L"+" + test::Repeat(L"1", 21), L"", L"x", DeliverError::BadSender},
      {"LetterInCentre", L"+393331234567", L"+39A", L"x", DeliverError::BadServiceCentre},
      {"MoreThan255Parts", L"+393331234567", L"", test::Repeat(L"a", 255 * 153 + 1),
       DeliverError::TooLong},
  };
  for (const auto& c : cases) {
    const DeliverEncoding encoding =
        EncodeDeliver(c.sender, c.text, {.serviceCentre = c.serviceCentre});
    EXPECT_EQ(encoding.error, c.error) << c.name;
    EXPECT_TRUE(encoding.pdus.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tavio
