/*
 * Pins the PDU code in both directions: EncodeSubmit turns a number, a text and options into
 * SMS-SUBMIT hex with its TPDU length, and DecodeDeliver turns SMS-DELIVER hex into a message or
 * an error. Literal PDUs fix the layout on the wire. The round trips then feed one direction into
 * the other through test::DeliverOfSubmit; a mistake made alike on both sides would cancel out
 * there, so the literals are needed as well. The cases are mostly tables: a struct holds input and
 * expected result, and a parameterised fixture runs one test for each row.
 */
#include "sms/SmsPdu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sms/SmsTestSupport.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// SMS-SUBMIT

struct SubmitCase {
  const char* name;
  std::wstring destination;
  std::wstring text;
  SubmitOptions options;
  // The single part expected; texts that need several parts are tested under ConcatenatedSubmit.
  SubmitPdu pdu;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// SubmitCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SubmitCase& c, std::ostream* out) {
  *out << c.name;
}

class OneSubmit : public testing::TestWithParam<SubmitCase> {};

TEST_P(OneSubmit, HexAndTpduLength) {
  const SubmitCase& c = GetParam();
  const SubmitEncoding encoding = EncodeSubmit(c.destination, c.text, c.options);
  EXPECT_EQ(encoding.error, SubmitError::None);
  // Comparing the whole vector also checks that the text made exactly one part.
  EXPECT_EQ(encoding.pdus, std::vector<SubmitPdu>{c.pdu});
}

// The number beside each PDU counts the octets after the service centre. HelloHelloInternational
// has 24 octets and its leading 00 is an empty service centre, so 23 remain; GivenServiceCentre
// puts eight octets there and stays at 23. Without validity the first octet falls from 11 to 01
// and the AA octet is gone, and ten digits take one octet fewer than eleven, which gives 21. Empty
// options mean 24 hours, octet A7. The accented capital is outside the GSM alphabet, so the coding
// octet becomes 08 and the length 02 counts octets, not septets.
INSTANTIATE_TEST_SUITE_P(
    Pdus, OneSubmit,
    testing::Values(
        // The SMS-SUBMIT of "hellohello" that PDU-mode tutorials build field
        // by field (TS 23.040, 9.2.2.2), valid for four days.
        SubmitCase{"HelloHelloInternational",
                   L"+46708251358",
                   L"hellohello",
                   {.validity = 96h},
                   {"0011000B916407281553F80000AA0AE8329BFD4697D9EC37", 23}},
        SubmitCase{"NationalNumberWithoutValidity",
                   L"0708251358",
                   L"hellohello",
                   {.validity = std::nullopt},
                   {"0001000A81708052318500000AE8329BFD4697D9EC37", 21}},
        SubmitCase{"GivenServiceCentre",
                   L"+46708251358",
                   L"hellohello",
                   {.serviceCentre = L"+27381000015", .validity = 96h},
                   {"07917283010010F5"
                    "11000B916407281553F80000AA0AE8329BFD4697D9EC37",
                    23}},
        SubmitCase{"Ucs2ForAnAccentedCapital",
                   L"+393331234567",
                   L"\u00C8",
                   {},
                   {"0011000C919333133254760008A70200C8", 16}},
        SubmitCase{"EmptyText", L"+393331234567", L"", {}, {"0011000C919333133254760000A700", 14}}),
    test::kCaseName);

// A header of six octets and one fill bit before each part's 153 septets.
TEST(ConcatenatedSubmit, PartsCarryReferenceCountAndNumber) {
  // 161 letters are one more than the 160 septets a single part holds, so the text is cut into 153
  // and 8.
  const SubmitEncoding encoding =
      EncodeSubmit(L"+393331234567", test::Repeat(L"a", 161), {.concatenationReference = 0x2A});
  ASSERT_EQ(encoding.error, SubmitError::None);
  ASSERT_EQ(encoding.pdus.size(), 2u);
  // A0 is 160: header and fill bit are 49 bits, or seven septets, and 153 letters follow. The
  // first octet 51 is the usual 11 plus the header flag 40, and C2 is the letter 61 moved up by
  // the fill bit.
  EXPECT_TRUE(encoding.pdus[0].hex.starts_with("0051000C919333133254760000A7A00500032A0201C2E170"))
      << encoding.pdus[0].hex;
  // 14 octets come before the user data, and 160 septets fill 140 more.
  EXPECT_EQ(encoding.pdus[0].tpduLength, 154);
  // 0F is seven septets of header plus eight letters. These 15 septets are 105 bits, so 14 octets,
  // and the 14 octets in front make 28.
  EXPECT_EQ(encoding.pdus[1],
            (SubmitPdu{"0051000C919333133254760000A70F0500032A0202C2E170381C0E8701", 28}));
}

TEST(ConcatenatedSubmit, TheTpduLengthIsTheOctetsAfterTheServiceCentre) {
  // A UCS-2 part with this header holds 67 units, so 200 characters give 67, 67 and 66.
  const SubmitEncoding encoding = EncodeSubmit(L"+393331234567", test::Repeat(L"\u00C0", 200),
                                               {.serviceCentre = L"+393359609600"});
  ASSERT_EQ(encoding.pdus.size(), 3u);
  for (const SubmitPdu& pdu : encoding.pdus) {
    // The service centre takes eight octets here: length, type and six for twelve digits. Each
    // octet is two hex digits. AT+CMGS announces the length without the service centre, so
    // counting it would leave the modem waiting for octets that never come.
    EXPECT_EQ(pdu.hex.size(), 2u * (8 + pdu.tpduLength)) << pdu.hex;
  }
}

// An address holds at most 20 digits after an optional plus, and the part number is a single
// octet, which limits a message to 255 parts. Each row breaks one rule, so its error can be told
// from the others.
TEST(SubmitErrors, NumbersThatCannotBeAddressedAndTextsTooLong) {
  const struct {
    const char* name;
    std::wstring destination;
    std::wstring serviceCentre;
    std::wstring text;
    SubmitError error;
  } cases[] = {
      {"EmptyDestination", L"", L"", L"x", SubmitError::BadDestination},
      {"OnlyAPlus", L"+", L"", L"x", SubmitError::BadDestination},
      {"Blank", L"333 1234567", L"", L"x", SubmitError::BadDestination},
      {"TwentyOneDigits", L"+" + test::Repeat(L"1", 21), L"", L"x", SubmitError::BadDestination},
      {"LetterInCentre", L"+393331234567", L"+39A", L"x", SubmitError::BadServiceCentre},
      {"MoreThan255Parts", L"+393331234567", L"", test::Repeat(L"a", 255 * 153 + 1),
       SubmitError::TooLong},
  };
  for (const auto& c : cases) {
    const SubmitEncoding encoding =
        EncodeSubmit(c.destination, c.text, {.serviceCentre = c.serviceCentre});
    EXPECT_EQ(encoding.error, c.error) << c.name;
    // An error comes with no PDUs at all, so a caller cannot send the first parts of a text that
    // does not fit.
    EXPECT_TRUE(encoding.pdus.empty()) << c.name;
  }
  // The largest input accepted: 20 digits, and 255 * 153 = 39015 letters. One letter more is the
  // MoreThan255Parts row.
  EXPECT_EQ(EncodeSubmit(L"+" + test::Repeat(L"1", 20), test::Repeat(L"a", 255 * 153)).pdus.size(),
            255u);
}

// ---------------------------------------------------------------------------
// TP-VP

TEST(ValidityPeriod, EveryOctetIsTheOctetOfItsOwnPeriod) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end. The way back gives the same octet for all 256 values only if no two octets share a period
  // and an exact period is not rounded up.
  for (int octet = 0; octet <= 255; ++octet) {
    const auto value = static_cast<std::uint8_t>(octet);
    EXPECT_EQ(ValidityPeriodOctet(ValidityPeriodOf(value)), value) << octet;
  }
}

// The steps widen as the period grows, and a period between two steps takes the longer one. 12 h
// is 720 min, or 144 steps of 5 min, octet 143; one minute more goes to 12 h 30 min, octet 144.
// Above 24 h the steps are days, so 25 h becomes two days, octet 168. Above 30 days they are
// weeks, so 30 days and a minute become five weeks, octet 197. Zero gives the shortest period, and
// anything over 63 weeks is held at 255.
TEST(ValidityPeriod, PeriodsRoundUpToTheNextValue) {
  const struct {
    std::chrono::minutes period;
    int octet;
  } cases[] = {
      {0min, 0},           {5min, 0},
      {6min, 1},           {12h, 143},
      {12h + 1min, 144},   {24h, 167},
      {25h, 168},          {96h, 170},
      {30 * 24h, 196},     {30 * 24h + 1min, 197},
      {63 * 7 * 24h, 255}, {2 * 365 * 24h, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidityPeriodOctet(c.period), c.octet) << c.period.count() << " min";
  }
  // Fixed values for the reverse direction, since the loop over all octets would also pass with
  // two conversions that are wrong in matching ways.
  EXPECT_EQ(ValidityPeriodOf(0xAA), 96h);
  EXPECT_EQ(ValidityPeriodOf(0xFF), 63 * 7 * 24h);
}

// ---------------------------------------------------------------------------
// SMS-DELIVER

struct DeliverCase {
  const char* name;
  std::string hex;
  std::wstring serviceCentre;
  std::wstring sender;
  // The type octet as received. It decides how the sender reads: with a leading plus for an
  // international number, as bare digits, or as packed letters.
  std::uint8_t senderType;
  SmsEncoding encoding;
  // The last member is the zone in quarter hours: 8 is two hours east, -12 three hours west.
  SmsTimeStamp timeStamp;
  std::wstring text;
};
void PrintTo(const DeliverCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadDeliver : public testing::TestWithParam<DeliverCase> {};

TEST_P(ReadDeliver, Fields) {
  const DeliverCase& c = GetParam();
  const DeliverDecoding decoding = DecodeDeliver(c.hex);
  ASSERT_EQ(decoding.error, PduError::None);
  // The message is dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(decoding.message);
  const SmsDeliver& message = *decoding.message;
  EXPECT_EQ(message.serviceCentre, c.serviceCentre);
  EXPECT_EQ(message.sender, c.sender);
  EXPECT_EQ(message.senderType, c.senderType);
  EXPECT_EQ(message.encoding, c.encoding);
  EXPECT_EQ(message.timeStamp, c.timeStamp);
  EXPECT_EQ(message.text, c.text);
  // None of these PDUs sets the header flag, so no concatenation may be reported.
  EXPECT_FALSE(message.concatenation);
}

constexpr SmsEncoding kGsm = SmsEncoding::Gsm7;
constexpr SmsEncoding kUcs2 = SmsEncoding::Ucs2;

// Digits and time stamps are stored with the two halves of each octet swapped, and F fills up an
// odd count of digits. Zone octet 29 swaps to 92, whose top bit is the sign, leaving -12; the 08
// in HowAreYou is a sign without an amount, so 0. The length of an alphanumeric sender counts half
// octets: 09 is 36 bits, room for five septets. In the extension row, length 14 hex is 20 septets
// for 11 characters, because nine of them need an escape in front. Year 99 reads as 1999, 26 as
// 2026.
INSTANTIATE_TEST_SUITE_P(
    Pdus, ReadDeliver,
    testing::Values(
        // The SMS-DELIVER of "hellohello" that PDU-mode tutorials take apart,
        // from a number of type C8 (not international), zone +2 h.
        DeliverCase{"HelloHello",
                    "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37",
                    L"+27381000015",
                    L"27838890001",
                    0xC8,
                    kGsm,
                    {1999, 3, 29, 15, 16, 59, 8},
                    L"hellohello"},
        DeliverCase{"HowAreYou",
                    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07",
                    L"+31624000000",
                    L"+31641600986",
                    kInternationalNumber,
                    kGsm,
                    {2002, 8, 26, 19, 37, 41, 0},
                    L"How are you?"},
        DeliverCase{"AlphanumericSender",
                    "07919333950669000409D0D4B03DFD060000623050800300400E537A98FED681E4657619F474"
                    "02",
                    L"+393359609600",
                    L"Tavio",
                    kAlphanumericAddress,
                    kGsm,
                    {2026, 3, 5, 8, 30, 0, 4},
                    L"Stato: rele ON"},
        DeliverCase{"Ucs2WithEmojiWestOfGreenwich",
                    "00040C9193331332547600086211324100002916004300690074007400E0002000C800C00020"
                    "D83DDE00",
                    L"",
                    L"+393331234567",
                    kInternationalNumber,
                    kUcs2,
                    {2026, 11, 23, 14, 0, 0, -12},
                    L"Citt\u00E0 \u00C8\u00C0 \U0001F600"},
        DeliverCase{"ExtensionCharactersFromANationalNumber",
                    "00040A813313325476000062305080030040141B547893DA94373CF1C6B7016E5E9BDE8602",
                    L"",
                    L"3331234567",
                    kNationalNumber,
                    kGsm,
                    {2026, 3, 5, 8, 30, 0, 4},
                    L"{a}\u20AC[b]|\\~^"},
        // Message class bits, the message waiting groups and a reserved group
        // change nothing in how the text reads.
        DeliverCase{"Ucs2OfClassZero",
                    "00040C9193331332547600186230508003004004004F006B",
                    L"",
                    L"+393331234567",
                    kInternationalNumber,
                    kUcs2,
                    {2026, 3, 5, 8, 30, 0, 4},
                    L"Ok"},
        DeliverCase{"GsmOfClassOne",
                    "00040C9193331332547600F1623050800300400AE8329BFD4697D9EC37",
                    L"",
                    L"+393331234567",
                    kInternationalNumber,
                    kGsm,
                    {2026, 3, 5, 8, 30, 0, 4},
                    L"hellohello"},
        DeliverCase{"MessageWaitingUcs2",
                    "00040C9193331332547600E06230508003004004004F006B",
                    L"",
                    L"+393331234567",
                    kInternationalNumber,
                    kUcs2,
                    {2026, 3, 5, 8, 30, 0, 4},
                    L"Ok"},
        DeliverCase{"ReservedCodingGroupAsGsm",
                    "00040C919333133254760090623050800300400AE8329BFD4697D9EC37",
                    L"",
                    L"+393331234567",
                    kInternationalNumber,
                    kGsm,
                    {2026, 3, 5, 8, 30, 0, 4},
                    L"hellohello"}),
    test::kCaseName);

TEST(DeliverTimeStamp, UtcTakesTheZoneAway) {
  const SmsTimeStamp west{2026, 11, 23, 14, 0, 0, -12};  // 14:00 at UTC-3
  // The zone is subtracted: -12 quarter hours are -3 h, so 14:00 becomes 17:00.
  EXPECT_EQ(west.Utc(), std::chrono::sys_days(std::chrono::year(2026) / 11 / 23) + 17h);
  const SmsTimeStamp east{2026, 1, 1, 0, 30, 0, 4};  // 00:30 at UTC+1
  // Taking one hour from 00:30 crosses midnight and the end of the year, so the date has to move
  // with the time.
  EXPECT_EQ(east.Utc(), std::chrono::sys_days(std::chrono::year(2025) / 12 / 31) + 23h + 30min);
}

struct HeaderCase {
  const char* name;
  std::string hex;
  // Reference, whether it is 16 bits wide, total and part number; empty when the header has no
  // usable element.
  std::optional<SmsConcatenation> concatenation;
  SmsEncoding encoding;
  std::wstring text;
  // User data after the header: one septet per element for GSM text, the plain octets otherwise.
  std::vector<std::uint8_t> payload;
};
void PrintTo(const HeaderCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadUserDataHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(ReadUserDataHeader, ConcatenationAndTextAfterIt) {
  const HeaderCase& c = GetParam();
  const DeliverDecoding decoding = DecodeDeliver(c.hex);
  ASSERT_EQ(decoding.error, PduError::None);
  EXPECT_EQ(decoding.message->concatenation, c.concatenation);
  EXPECT_EQ(decoding.message->encoding, c.encoding);
  EXPECT_EQ(decoding.message->text, c.text);
  EXPECT_EQ(decoding.message->payload, c.payload);
}

// GSM text after a header starts on a septet boundary, so the fill bits depend on the header's
// size. Seven octets are 56 bits, exactly eight septets, and length 14 hex is 8 + 12 letters.
// Twelve octets are 96 bits, two short of fourteen septets, and length 10 hex is 14 + 2. In the
// other encodings the length counts octets: 0A is six of header and four of text. An element of
// another kind is stepped over by its own length. Eight-bit data has an empty text and only a
// payload.
INSTANTIATE_TEST_SUITE_P(
    Pdus, ReadUserDataHeader,
    testing::Values(
        HeaderCase{"SixteenBitReferenceNoFillBits",
                   "00440C9193331332547600006230508003004014060804123402015079BA1D06C1C3727A1904",
                   SmsConcatenation{0x1234, true, 2, 1},
                   kGsm,
                   L"Prima parte ",
                   {0x50, 0x72, 0x69, 0x6D, 0x61, 0x20, 0x70, 0x61, 0x72, 0x74, 0x65, 0x20}},
        HeaderCase{"EightBitReferenceInUcs2",
                   "00440C919333133254760008623050800300400A0500032A020100C80020",
                   SmsConcatenation{0x2A, false, 2, 1},
                   kUcs2,
                   L"\u00C8 ",
                   {0x00, 0xC8, 0x00, 0x20}},
        HeaderCase{"AnotherElementFirstTwoFillBits",
                   "00440C91933313325476000062305080030040100B0A04000200000003070202BCD7",
                   SmsConcatenation{7, false, 2, 2},
                   kGsm,
                   L"ok",
                   {0x6F, 0x6B}},
        HeaderCase{"EightBitData",
                   "00440C9193331332547600046230508003004008050003090101CAFE",
                   SmsConcatenation{9, false, 1, 1},
                   SmsEncoding::EightBit,
                   L"",
                   {0xCA, 0xFE}},
        // TS 23.040, 9.2.3.24.1: an element numbering part 0 or a part beyond
        // the total is ignored; the text still reads.
        HeaderCase{"PartZeroIgnored",
                   "00440C9193331332547600006230508003004009050003070200DE6B",
                   std::nullopt,
                   kGsm,
                   L"ok",
                   {0x6F, 0x6B}},
        HeaderCase{"PartBeyondTotalIgnored",
                   "00440C9193331332547600006230508003004009050003070203DE6B",
                   std::nullopt,
                   kGsm,
                   L"ok",
                   {0x6F, 0x6B}}),
    test::kCaseName);

// ---------------------------------------------------------------------------
// Malformed PDUs

struct MalformedCase {
  const char* name;
  std::string hex;
  PduError error;
};
void PrintTo(const MalformedCase& c, std::ostream* out) {
  *out << c.name;
}

class MalformedDeliver : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDeliver, GivesItsError) {
  const DeliverDecoding decoding = DecodeDeliver(GetParam().hex);
  EXPECT_EQ(decoding.error, GetParam().error);
  // An error comes without a message, so half-read fields cannot be taken for a text.
  EXPECT_FALSE(decoding.message);
}

// A PDU that reads correctly, which EveryCutPduIsRefused asserts; a row built on it therefore
// fails because of what the row adds.
const std::string kHelloHello = "00040C919333133254760000623050800300400AE8329BFD4697D9EC37";

// Some rows depend on which check comes first. BlankInside has an even number of characters, so it
// reaches the digit check. ServiceCentreLongerThanAnAddress supplies all twelve octets it
// announces, and MoreThan160Septets all 141 it needs, so neither is Truncated. In
// LengthBeyondUserData, 11 septets are 77 bits and need ten octets where nine follow. In
// HeaderSeptetsBeyondLength, three header octets are 24 bits and take four septets, but only three
// are announced. In ElementBeyondHeader, four octets of data plus identifier and length make six
// in a header of five.
INSTANTIATE_TEST_SUITE_P(
    Pdus, MalformedDeliver,
    testing::Values(
        MalformedCase{"Empty", "", PduError::Truncated},
        MalformedCase{"OddHexDigits", kHelloHello + "0", PduError::OddHexLength},
        MalformedCase{"NotHex", "00040C919333133254760000623050800300400AE8329BFD4697D9EC3G",
                      PduError::NotHex},
        MalformedCase{"BlankInside", "0 0400", PduError::NotHex},
        MalformedCase{"ServiceCentreLongerThanAnAddress", "0C91" + std::string(22, '1'),
                      PduError::BadAddress},
        MalformedCase{"ServiceCentreBeyondPdu", "0791933395", PduError::Truncated},
        MalformedCase{"SenderLongerThanAnAddress",
                      "0004159100000000000000000000000000623050800300400AE8329BFD4697D9EC37",
                      PduError::BadAddress},
        MalformedCase{"FillerAmongSenderDigits",
                      "00040C9193F3133254760000623050800300400AE8329BFD4697D9EC37",
                      PduError::BadAddress},
        MalformedCase{"MonthThirteen", "00040C919333133254760000623150800300400AE8329BFD4697D9EC37",
                      PduError::BadTimeStamp},
        MalformedCase{"NonDecimalTimeStamp",
                      "00040C9193331332547600006230508003A0400AE8329BFD4697D9EC37",
                      PduError::BadTimeStamp},
        MalformedCase{"LengthBeyondUserData",
                      "00040C919333133254760000623050800300400BE8329BFD4697D9EC37",
                      PduError::Truncated},
        MalformedCase{"OctetsAfterUserData", kHelloHello + "00", PduError::TrailingOctets},
        MalformedCase{"MoreThan160Septets",
                      "00040C91933313325476000062305080030040A1" + std::string(282, '0'),
                      PduError::UserDataTooLong},
        MalformedCase{"HeaderLongerThanUserData",
                      "00440C919333133254760000623050800300400A10329BFD4697D9EC37",
                      PduError::BadUserDataHeader},
        MalformedCase{"ElementBeyondHeader", "00440C9193331332547600046230508003004006050004010201",
                      PduError::BadUserDataHeader},
        MalformedCase{"HeaderSeptetsBeyondLength", "00440C9193331332547600006230508003004003027000",
                      PduError::BadUserDataHeader},
        MalformedCase{"OddUcs2Octets", "00040C9193331332547600086230508003004003004100",
                      PduError::OddUcs2Length},
        MalformedCase{"CompressedText",
                      "00040C919333133254760020623050800300400AE8329BFD4697D9EC37",
                      PduError::CompressedText},
        MalformedCase{"StatusReport", "00060C919333133254760000623050800300400AE8329BFD4697D9EC37",
                      PduError::NotDeliver},
        MalformedCase{"StoredSubmit", "0011000B916407281553F80000AA0AE8329BFD4697D9EC37",
                      PduError::NotDeliver}),
    test::kCaseName);

// A PDU cut anywhere before its end is an error, never a shorter message.
TEST(MalformedDeliver, EveryCutPduIsRefused) {
  // Three shapes to cut: no service centre, a service centre with an alphanumeric sender, and a
  // user data header.
  const std::string pdus[] = {
      kHelloHello,
      "07919333950669000409D0D4B03DFD060000623050800300400E537A98FED681E4657619F47402",
      "00440C91933313325476000062305080030040100B0A04000200000003070202BCD7",
  };
  for (const std::string& pdu : pdus) {
    // The whole PDU has to read first, so that the errors below come from the cut.
    ASSERT_EQ(DecodeDeliver(pdu).error, PduError::None) << pdu;
    for (std::size_t size = 0; size < pdu.size(); ++size) {
      const PduError error = DecodeDeliver(pdu.substr(0, size)).error;
      // An odd number of digits is reported before any content is read. At an even size, 0
      // included, the digits are fine and octets are missing.
      EXPECT_EQ(error, size % 2 == 0 ? PduError::Truncated : PduError::OddHexLength)
          << pdu.substr(0, size);
    }
  }
}

// ---------------------------------------------------------------------------
// Round trips: what the tool sends reads back as the same text.

struct RoundTripCase {
  const char* name;
  std::wstring text;
  // One character outside the GSM alphabet puts the whole text in UCS-2.
  SmsEncoding encoding;
};
void PrintTo(const RoundTripCase& c, std::ostream* out) {
  *out << c.name;
}

class SubmitThenDeliver : public testing::TestWithParam<RoundTripCase> {};

TEST_P(SubmitThenDeliver, GivesTheTextBack) {
  const RoundTripCase& c = GetParam();
  const SubmitEncoding encoding =
      EncodeSubmit(L"+393331234567", c.text, {.concatenationReference = 0xC4});
  ASSERT_EQ(encoding.error, SubmitError::None);
  const std::size_t total = encoding.pdus.size();
  std::vector<std::uint8_t> payload;
  for (std::size_t i = 0; i < total; ++i) {
    // The destination of the submit becomes the sender of the deliver, as the check of the sender
    // below relies on.
    const DeliverDecoding decoding = DecodeDeliver(test::DeliverOfSubmit(encoding.pdus[i].hex));
    ASSERT_EQ(decoding.error, PduError::None);
    const SmsDeliver& part = *decoding.message;
    EXPECT_EQ(part.sender, L"+393331234567");
    EXPECT_EQ(part.encoding, c.encoding);
    if (total == 1) {
      EXPECT_FALSE(part.concatenation);
    } else {
      // Part numbers start at 1, the index at 0.
      EXPECT_EQ(part.concatenation, (SmsConcatenation{0xC4, false, static_cast<std::uint8_t>(total),
                                                      static_cast<std::uint8_t>(i + 1)}));
    }
    // Payloads are joined before they are decoded, so the comparison does not depend on each part
    // being readable alone.
    payload.insert(payload.end(), part.payload.begin(), part.payload.end());
  }
  // MeasureSms and EncodeSubmit have to agree on the number of parts.
  EXPECT_EQ(total, MeasureSms(c.text).parts);
  EXPECT_EQ(PayloadText(c.encoding, payload), c.text);
}

// The last two rows put two-unit characters across the limit of a part. After 152 letters the euro
// sign needs septets 153 and 154, where a part ends at 153; after 66 capitals the emoji needs
// units 67 and 68, where a part ends at 67.
INSTANTIATE_TEST_SUITE_P(
    Texts, SubmitThenDeliver,
    testing::Values(
        RoundTripCase{"Gsm", L"Stato: ingresso 1, rel\u00E8 ON, segnale 18", kGsm},
        RoundTripCase{"ExtensionCharacters", L"{[~]} \u20AC10 | ^\\ \f fine", kGsm},
        RoundTripCase{"AccentedCapitals", L"\u00C0\u00C8\u00CC\u00D2\u00D9 citt\u00E0", kUcs2},
        RoundTripCase{"Emoji", L"Rel\u00E8 ON \U0001F600\U0001F44D", kUcs2},
        RoundTripCase{"GsmInThreePartsWithEscapesAtTheCuts",
                      test::Repeat(L"a", 152) + L"\u20AC" + test::Repeat(L"b", 151) + L"[]" + L"ok",
                      kGsm},
        RoundTripCase{"Ucs2InThreePartsWithEmojiAtTheCuts",
                      test::Repeat(L"\u00C8", 66) + L"\U0001F600" + test::Repeat(L"x", 65) +
                          L"\U0001F44D\U0001F44D",
                      kUcs2}),
    test::kCaseName);

}  // namespace
}  // namespace tavio
