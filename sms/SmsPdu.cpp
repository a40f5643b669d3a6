/*
 * Translates text messages to and from the hex PDUs a modem exchanges, SUBMIT for sending and
 * DELIVER for receiving. Decoding turns the hex into octets and hands one OctetReader from helper
 * to helper; each consumes its own field, so the calls must follow the order of the fields, and
 * the first error ends the decoding. Encoding splits the text, builds the octets of each part from
 * front to back and turns them into hex at the end. The functions keep no state between calls.
 */
#include "sms/SmsPdu.h"

#include <algorithm>
#include <span>

#include "sms/GsmAlphabet.h"

namespace tavio {
namespace {

// ---------------------------------------------------------------------------
// Octets and hex

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

void AppendHex(std::string& hex, std::uint8_t octet) {
  hex += kHexDigits[octet >> 4];
  hex += kHexDigits[octet & 0x0F];
}

std::string OctetsToHex(std::span<const std::uint8_t> octets) {
  std::string hex;
  hex.reserve(2 * octets.size());
  for (const std::uint8_t octet : octets) {
    AppendHex(hex, octet);
  }
  return hex;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// Appends to octets and leaves there what was read before a bad digit, so a caller has to look at
// the returned error before it uses them.
PduError HexToOctets(std::string_view hex, std::vector<std::uint8_t>& octets) {
  if (hex.size() % 2 != 0) {
    return PduError::OddHexLength;
  }
  octets.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) {
      return PduError::NotHex;
    }
    octets.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return PduError::None;
}

// Reads fields in order; every read past the end fails.
class OctetReader {
 public:
  // The reader and the spans it hands out are views: the octets behind them must outlive both and
  // must not be reallocated meanwhile.
  explicit OctetReader(std::span<const std::uint8_t> octets) : octets_(octets) {}

  std::optional<std::uint8_t> Next() {
    if (position_ >= octets_.size()) {
      return std::nullopt;
    }
    return octets_[position_++];
  }

  std::optional<std::span<const std::uint8_t>> Take(std::size_t count) {
    // Compares with what is left instead of adding to position_. Since position_ cannot pass the
    // end, the subtraction cannot wrap, and a failed Take leaves the position where it was.
    if (count > octets_.size() - position_) {
      return std::nullopt;
    }
    const std::span<const std::uint8_t> taken = octets_.subspan(position_, count);
    position_ += count;
    return taken;
  }

  std::span<const std::uint8_t> Rest() const { return octets_.subspan(position_); }

 private:
  std::span<const std::uint8_t> octets_;
  std::size_t position_ = 0;
};

// ---------------------------------------------------------------------------
// Addresses (TS 23.040, 9.1.2.3 and 9.1.2.5)

// An address field holds at most 20 semi-octets of digits.
constexpr std::size_t kMostAddressDigits = 20;
constexpr int kTypeOfNumberInternational = 1;
constexpr int kTypeOfNumberAlphanumeric = 5;

struct NumberToSend {
  std::uint8_t type = kNationalNumber;
  std::string digits;
};

// Accepts an optional leading "+" and 1 to 20 digits, the sign not counted. Blanks and other
// separators are refused, not dropped, which is also how SenderField tells a name from a number.
std::optional<NumberToSend> ParseNumberToSend(std::wstring_view number) {
  NumberToSend parsed;
  if (number.starts_with(L'+')) {
    parsed.type = kInternationalNumber;
    number.remove_prefix(1);
  }
  if (number.empty() || number.size() > kMostAddressDigits) {
    return std::nullopt;
  }
  for (const wchar_t c : number) {
    if (c < L'0' || c > L'9') {
      return std::nullopt;
    }
    parsed.digits += static_cast<char>(c);
  }
  return parsed;
}

// Digits two to an octet, the first in the low half; an odd count ends in F.
std::vector<std::uint8_t> SwappedSemiOctets(std::string_view digits) {
  std::vector<std::uint8_t> octets;
  // For "39123" this gives 0x93, 0x21 and 0xF3: the last digit has no partner, so its high half
  // becomes the filler.
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int low = digits[i] - '0';
    const int high = i + 1 < digits.size() ? digits[i + 1] - '0' : 0x0F;
    octets.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return octets;
}

// Semi-octet values 10 to 14 stand for these (15 is the filler).
constexpr std::wstring_view kSemiOctetSigns = L"*#abc";

// `digitCount` semi-octets of `octets`; nullopt on a filler among them.
std::optional<std::wstring> ReadSemiOctets(std::span<const std::uint8_t> octets,
                                           std::size_t digitCount) {
  std::wstring digits;
  // The caller must supply at least (digitCount + 1) / 2 octets, as there is no bounds check here.
  // With an odd count the last high half is not looked at, so a filler there does no harm.
  for (std::size_t i = 0; i < digitCount; ++i) {
    const int value = i % 2 == 0 ? octets[i / 2] & 0x0F : octets[i / 2] >> 4;
    if (value == 0x0F) {
      return std::nullopt;
    }
    digits += value < 10 ? static_cast<wchar_t>(L'0' + value) : kSemiOctetSigns[value - 10];
  }
  return digits;
}

std::wstring NumberText(std::uint8_t type, std::wstring digits) {
  // Bits 6 to 4 of the type octet hold the type of number: 0x91 shifted by 4 is 9, and masked with
  // 7 it is 1, international. An address without digits stays empty and does not turn into a lone
  // "+".
  if (((type >> 4) & 0x07) == kTypeOfNumberInternational && !digits.empty()) {
    digits.insert(digits.begin(), L'+');
  }
  return digits;
}

// The service centre's address: its length in octets, the type, the digits.
PduError ReadServiceCentre(OctetReader& reader, std::wstring& number) {
  const std::optional<std::uint8_t> length = reader.Next();
  if (!length) {
    return PduError::Truncated;
  }
  // Zero means that the PDU names no service centre. No type octet follows in that case, so
  // reading on would swallow the first octet of the message itself; number stays as it was.
  if (*length == 0) {
    return PduError::None;
  }
  // At most one type octet and ten octets of digits, 11 in all. With zero handled above, the
  // subtraction of 1 below cannot wrap.
  if (*length > 1 + kMostAddressDigits / 2) {
    return PduError::BadAddress;
  }
  const std::optional<std::uint8_t> type = reader.Next();
  const auto digitOctets = reader.Take(*length - 1u);
  if (!type || !digitOctets) {
    return PduError::Truncated;
  }
  // The count is in octets: a filler ends an odd number of digits.
  std::size_t digitCount = 2 * digitOctets->size();
  // Length 3 with the digit octets 0x93 0xF1 starts at four semi-octets; the filler in the last
  // high half brings it to three, "391".
  if (digitCount > 0 && (digitOctets->back() >> 4) == 0x0F) {
    --digitCount;
  }
  const std::optional<std::wstring> digits = ReadSemiOctets(*digitOctets, digitCount);
  if (!digits) {
    return PduError::BadAddress;
  }
  number = NumberText(*type, *digits);
  return PduError::None;
}

// The sender's address: its length in semi-octets, the type, the digits or
// the packed septets of a name.
PduError ReadSender(OctetReader& reader, SmsDeliver& message) {
  const std::optional<std::uint8_t> semiOctetCount = reader.Next();
  const std::optional<std::uint8_t> type = reader.Next();
  if (!semiOctetCount || !type) {
    return PduError::Truncated;
  }
  if (*semiOctetCount > kMostAddressDigits) {
    return PduError::BadAddress;
  }
  // Rounds up, because an odd number of digits still fills a whole last octet: 11 digits take 6
  // octets.
  const auto octets = reader.Take((*semiOctetCount + 1u) / 2);
  if (!octets) {
    return PduError::Truncated;
  }
  message.senderType = *type;
  if (((*type >> 4) & 0x07) == kTypeOfNumberAlphanumeric) {
    // For a name the length still counts semi-octets of 4 bits, so it is converted to septets of 7
    // bits. Length 13 means 52 bits and gives 7 characters; rounding down drops the 3 bits that
    // are left over.
    const std::optional<std::vector<std::uint8_t>> septets =
        UnpackSeptets(*octets, *semiOctetCount * 4u / 7);
    // A name that does not unpack leaves the sender empty and is not an error, so the rest of the
    // message is still decoded.
    message.sender = GsmSeptetsToText(septets.value_or(std::vector<std::uint8_t>()));
    return PduError::None;
  }
  const std::optional<std::wstring> digits = ReadSemiOctets(*octets, *semiOctetCount);
  if (!digits) {
    return PduError::BadAddress;
  }
  message.sender = NumberText(*type, *digits);
  return PduError::None;
}

// ---------------------------------------------------------------------------
// Time stamp (TS 23.040, 9.2.3.11)

std::optional<int> SwappedDecimal(std::uint8_t octet) {
  // The low half holds the tens: 0x42 reads as 2 * 10 + 4 = 24. A half above 9 is no decimal digit
  // and is refused.
  const int low = octet & 0x0F;
  const int high = octet >> 4;
  if (low > 9 || high > 9) {
    return std::nullopt;
  }
  return low * 10 + high;
}

// Builds the date without checking it. ReadTimeStamp calls ok() on the result, which turns down
// month 0 or 30 February.
std::chrono::year_month_day DateOf(const SmsTimeStamp& stamp) {
  return {std::chrono::year(stamp.year), std::chrono::month(static_cast<unsigned>(stamp.month)),
          std::chrono::day(static_cast<unsigned>(stamp.day))};
}

PduError ReadTimeStamp(OctetReader& reader, SmsTimeStamp& stamp) {
  const auto octets = reader.Take(7);
  if (!octets) {
    return PduError::Truncated;
  }
  int fields[6] = {};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::optional<int> value = SwappedDecimal((*octets)[i]);
    if (!value) {
      return PduError::BadTimeStamp;
    }
    fields[i] = *value;
  }
  // The zone's first semi-octet (the low half) carries the sign in its top bit.
  const std::uint8_t zone = (*octets)[6];
  // The sign bit is cleared before the decimal digits are read, otherwise it would add 8 to the
  // tens. Zone 0x4A becomes 0x42, 24 quarters of an hour, and its set sign bit makes that -24, six
  // hours behind UTC.
  const std::optional<int> quarters = SwappedDecimal(zone & 0xF7);
  if (!quarters) {
    return PduError::BadTimeStamp;
  }
  // The stamp carries two digits of the year: 90 to 99 become 1990 to 1999, and 0 to 89 become
  // 2000 to 2089.
  stamp.year = fields[0] >= 90 ? 1900 + fields[0] : 2000 + fields[0];
  stamp.month = fields[1];
  stamp.day = fields[2];
  stamp.hour = fields[3];
  stamp.minute = fields[4];
  stamp.second = fields[5];
  stamp.utcOffsetQuarterHours = (zone & 0x08) != 0 ? -*quarters : *quarters;
  if (!DateOf(stamp).ok() || stamp.hour > 23 || stamp.minute > 59 || stamp.second > 59) {
    return PduError::BadTimeStamp;
  }
  return PduError::None;
}

// ---------------------------------------------------------------------------
// Data coding (TS 23.038, 4)

struct Coding {
  SmsEncoding encoding = SmsEncoding::Gsm7;
  bool compressed = false;
};

// The high half of the octet selects the coding group, and the group decides what the lower bits
// mean. For example, 0x08 is in a general group and its alphabet bits 10 give UCS-2, uncompressed.
Coding CodingOf(std::uint8_t dcs) {
  // Alphabet bits 3-2 of the general groups: 00 GSM, 01 8-bit, 10 UCS-2.
  const auto generalAlphabet = [dcs] {
    switch ((dcs >> 2) & 0x03) {
      case 1:
        return SmsEncoding::EightBit;
      case 2:
        return SmsEncoding::Ucs2;
      default:
        return SmsEncoding::Gsm7;  // 11 is reserved: read as the default alphabet
    }
  };
  switch (dcs >> 4) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:  // automatic deletion groups: as the general ones
    case 0x5:
    case 0x6:
    case 0x7:
      // Bit 5 marks compressed text in these groups only. Both decoders stop with CompressedText
      // when it is set, since unpacking such data as plain characters would give nonsense.
      return {generalAlphabet(), (dcs & 0x20) != 0};
    case 0xE:  // message waiting, store, UCS-2
      return {SmsEncoding::Ucs2, false};
    case 0xF:  // data coding and message class
      // A single bit picks the alphabet here: 0xF5 gives 8-bit data, 0xF1 GSM 7-bit. Bit 5 is set
      // throughout this group as part of its number, so it must not be taken for the compression
      // flag.
      return {(dcs & 0x04) != 0 ? SmsEncoding::EightBit : SmsEncoding::Gsm7, false};
    default:  // message waiting in GSM 7-bit, and the reserved groups, read as GSM 7-bit
      return {SmsEncoding::Gsm7, false};
  }
}

// ---------------------------------------------------------------------------
// User data (TS 23.040, 9.2.3.16 and 9.2.3.24)

constexpr std::uint8_t kConcatenation8BitReference = 0x00;
constexpr std::uint8_t kConcatenation16BitReference = 0x08;
constexpr std::size_t kMostUserDataOctets = 140;

// Septets that a header of `headerOctets` octets (its length octet included)
// takes with the fill bits after it.
std::size_t HeaderSeptets(std::size_t headerOctets) {
  // Adding 6 before the division rounds up to whole septets: a header of 6 octets has 48 bits and
  // takes 7 septets (49 bits), and no header takes 0.
  return (8 * headerOctets + 6) / 7;
}

int FillBits(std::size_t headerOctets) {
  // The result lies between 0 and 6: one bit for a header of 6 octets (49 - 48), none for 7
  // octets, whose 56 bits are exactly 8 septets.
  return static_cast<int>(7 * HeaderSeptets(headerOctets) - 8 * headerOctets);
}

// The elements of a header without its length octet; the last valid
// concatenation element counts.
PduError ReadHeader(std::span<const std::uint8_t> header, SmsDeliver& message) {
  OctetReader reader(header);
  // Each element is an identifier, a length and that many octets. From 00 03 2A 03 01 comes
  // reference 0x2A, 3 parts in all, part 1. Elements with other identifiers are stepped over by
  // their length; one that runs past the header makes the whole header invalid.
  while (!reader.Rest().empty()) {
    const std::optional<std::uint8_t> identifier = reader.Next();
    const std::optional<std::uint8_t> length = reader.Next();
    if (!identifier || !length) {
      return PduError::BadUserDataHeader;
    }
    const auto data = reader.Take(*length);
    if (!data) {
      return PduError::BadUserDataHeader;
    }
    const auto& element = *data;
    std::optional<SmsConcatenation> concatenation;
    if (*identifier == kConcatenation8BitReference && element.size() == 3) {
      concatenation = SmsConcatenation{element[0], false, element[1], element[2]};
    } else if (*identifier == kConcatenation16BitReference && element.size() == 4) {
      concatenation = SmsConcatenation{static_cast<std::uint16_t>(element[0] << 8 | element[1]),
                                       true, element[2], element[3]};
    }
    // Part numbers start at 1, so this also rules out a total of 0. An element that fails the test
    // is ignored without an error, and a valid one found earlier is kept.
    if (concatenation && concatenation->number >= 1 &&
        concatenation->number <= concatenation->total) {
      message.concatenation = concatenation;
    }
  }
  return PduError::None;
}

// Needs message.encoding to be set already, because it decides whether the length octet counts
// septets or octets. It has to be the last field read, as it claims all the octets that remain.
PduError ReadUserData(OctetReader& reader, bool hasHeader, SmsDeliver& message) {
  const std::optional<std::uint8_t> length = reader.Next();
  if (!length) {
    return PduError::Truncated;
  }
  const bool septets = message.encoding == SmsEncoding::Gsm7;
  if (*length > (septets ? kGsmSeptetsInOneSms : kMostUserDataOctets)) {
    return PduError::UserDataTooLong;
  }
  // Septets are rounded up to whole octets: 10 of them are 70 bits and take 9 octets. The PDU must
  // hold exactly this many more; both a shortage and a surplus are errors.
  const std::size_t octetCount = septets ? (*length * 7u + 7) / 8 : *length;
  const std::span<const std::uint8_t> rest = reader.Rest();
  if (rest.size() < octetCount) {
    return PduError::Truncated;
  }
  if (rest.size() > octetCount) {
    return PduError::TrailingOctets;
  }
  std::size_t headerOctets = 0;
  if (hasHeader) {
    // The first octet counts the header octets after itself, hence the 1 added. The test for empty
    // comes first because rest[0] is read right after it; a message that announces a header but
    // has no data is refused here.
    if (rest.empty() || 1u + rest[0] > rest.size()) {
      return PduError::BadUserDataHeader;
    }
    headerOctets = 1u + rest[0];
    if (const PduError error = ReadHeader(rest.subspan(1, rest[0]), message);
        error != PduError::None) {
      return error;
    }
  }
  if (septets) {
    const std::size_t skipped = HeaderSeptets(headerOctets);
    // The announced length includes the septets of the header, so this test keeps the subtraction
    // below from wrapping. It can fail although the octets fit: length 6 takes 6 octets, enough
    // for a header of 6 octets, but that header needs 7 septets.
    if (skipped > *length) {
      return PduError::BadUserDataHeader;
    }
    // The fill bits bring the text to the septet boundary after the header.
    const std::optional<std::vector<std::uint8_t>> text =
        UnpackSeptets(rest.subspan(headerOctets), *length - skipped, FillBits(headerOctets));
    if (!text) {
      return PduError::Truncated;
    }
    message.payload = *text;
  } else {
    // Octet data starts right after the header, with no fill bits. UCS-2 characters take two
    // octets each, so an odd remainder cannot be read as text.
    message.payload.assign(rest.begin() + static_cast<std::ptrdiff_t>(headerOctets), rest.end());
    if (message.encoding == SmsEncoding::Ucs2 && message.payload.size() % 2 != 0) {
      return PduError::OddUcs2Length;
    }
  }
  message.text = PayloadText(message.encoding, message.payload);
  return PduError::None;
}

// ---------------------------------------------------------------------------
// SMS-SUBMIT (TS 23.040, 9.2.2.2)

constexpr std::uint8_t kSubmitType = 0x01;
constexpr std::uint8_t kRelativeValidity = 0x10;  // TP-VPF 10
// The bit has the same place in SUBMIT and DELIVER, so the encoders and decoders of both share it,
// and RelaySubmit can copy it from one to the other.
constexpr std::uint8_t kHasUserDataHeader = 0x40;
constexpr std::uint8_t kDcsGsm7 = 0x00;
constexpr std::uint8_t kDcsUcs2 = 0x08;

// Leaves the length octet to the caller, because its unit differs: a service centre counts the
// octets including the type, a destination or sender counts the digits.
void AppendAddress(std::vector<std::uint8_t>& octets, const NumberToSend& number) {
  const std::vector<std::uint8_t> digits = SwappedSemiOctets(number.digits);
  octets.push_back(number.type);
  octets.insert(octets.end(), digits.begin(), digits.end());
}

// The header of part `index` (from 0) of `total`, its length octet first.
std::vector<std::uint8_t> ConcatenationHeader(std::uint8_t reference, std::size_t total,
                                              std::size_t index) {
  // Part 2 of 3 with reference 0x2A becomes 05 00 03 2A 03 02. The parts of one message must share
  // the reference to be joined again. The casts to one octet rely on the callers having checked
  // the number of parts against kMostSmsParts.
  return {0x05,      kConcatenation8BitReference,      0x03,
          reference, static_cast<std::uint8_t>(total), static_cast<std::uint8_t>(index + 1)};
}

// TP-UDL and TP-UD of one part: its septets packed after the header and its
// fill bits, or its octets after the header.
void AppendUserData(std::vector<std::uint8_t>& tpdu, bool gsm,
                    const std::vector<std::uint8_t>& header,
                    const std::vector<std::uint8_t>& part) {
  if (gsm) {
    const std::vector<std::uint8_t> packed = PackSeptets(part, FillBits(header.size()));
    const std::size_t headerSeptets = header.empty() ? 0 : HeaderSeptets(header.size());
    // Counts septets over header and text together, as ReadUserData expects: a header of 6 octets
    // counts as 7, so 153 septets of text give 160.
    tpdu.push_back(static_cast<std::uint8_t>(headerSeptets + part.size()));
    tpdu.insert(tpdu.end(), header.begin(), header.end());
    tpdu.insert(tpdu.end(), packed.begin(), packed.end());
  } else {
    tpdu.push_back(static_cast<std::uint8_t>(header.size() + part.size()));
    tpdu.insert(tpdu.end(), header.begin(), header.end());
    tpdu.insert(tpdu.end(), part.begin(), part.end());
  }
}

// ---------------------------------------------------------------------------
// The network's side

constexpr std::uint8_t kTypeMask = 0x03;
constexpr std::uint8_t kValidityFormatMask = 0x18;
constexpr std::uint8_t kStatusReportRequest = 0x20;
// TP-MMS set: no more messages wait at the centre.
constexpr std::uint8_t kDeliverNoMoreMessages = 0x04;
// Eleven septets are 77 bits and fit the 80 bits of 20 semi-octets, the most an address holds;
// twelve would need 84.
constexpr std::size_t kMostNameCharacters = 11;

// The service centre's address field: its length in octets, then as an
// address; a lone 00 when there is none.
std::optional<std::vector<std::uint8_t>> ServiceCentreField(std::wstring_view number) {
  std::vector<std::uint8_t> field{0x00};
  if (number.empty()) {
    return field;
  }
  const std::optional<NumberToSend> centre = ParseNumberToSend(number);
  if (!centre) {
    return std::nullopt;
  }
  AppendAddress(field, *centre);
  // The length is known only once the address is appended, so it replaces the 0x00 put there at
  // the start. For "+39123" the type and three digit octets give 4.
  field[0] = static_cast<std::uint8_t>(field.size() - 1);
  return field;
}

// TP-OA: a number, or a name in packed septets.
std::optional<std::vector<std::uint8_t>> SenderField(std::wstring_view sender) {
  std::vector<std::uint8_t> field;
  // Numbers are tried first, so a sender of 1 to 20 digits goes out as a number. Anything else, a
  // number written with blanks included, is treated as a name and must then fit the limit for
  // names.
  if (const std::optional<NumberToSend> number = ParseNumberToSend(sender)) {
    field.push_back(static_cast<std::uint8_t>(number->digits.size()));
    AppendAddress(field, *number);
    return field;
  }
  const std::optional<std::vector<std::uint8_t>> septets = TextToGsmSeptets(sender);
  if (sender.empty() || !septets || septets->size() > kMostNameCharacters) {
    return std::nullopt;
  }
  // Seven septets are 49 bits and fill 13 semi-octets, (49 + 3) / 4. ReadSender takes 7 octets for
  // that length and gets 7 septets back.
  const std::vector<std::uint8_t> packed = PackSeptets(*septets);
  // The length counts the semi-octets the septets fill.
  field.push_back(static_cast<std::uint8_t>((septets->size() * 7 + 3) / 4));
  field.push_back(kAlphanumericAddress);
  field.insert(field.end(), packed.begin(), packed.end());
  return field;
}

std::uint8_t SwappedDecimalOctet(int value) {
  // The reverse of SwappedDecimal: 24 becomes 0x42. Values have to lie between 0 and 99, as the
  // hundreds are dropped.
  return static_cast<std::uint8_t>((value % 10) << 4 | (value / 10) % 10);
}

void AppendTimeStamp(std::vector<std::uint8_t>& tpdu, const SmsTimeStamp& stamp) {
  // Just two digits of the year are written, so ReadTimeStamp gives the same year back only from
  // 1990 to 2089. The fields are not checked here.
  for (const int field :
       {stamp.year % 100, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second}) {
    tpdu.push_back(SwappedDecimalOctet(field));
  }
  const int quarters = stamp.utcOffsetQuarterHours;
  // The sign takes the top bit of the half that holds the tens, which leaves three bits for them,
  // up to 7; hence the cap at 79. An offset of -24 gives 0x42 and, with the sign, 0x4A.
  std::uint8_t zone = SwappedDecimalOctet(std::min(quarters < 0 ? -quarters : quarters, 79));
  if (quarters < 0) {
    zone |= 0x08;  // the sign, in the first semi-octet
  }
  tpdu.push_back(zone);
}

// The header of a DELIVER up to its time stamp, then the time stamp.
std::optional<std::vector<std::uint8_t>> DeliverStart(std::wstring_view sender,
                                                      std::uint8_t firstOctet,
                                                      std::uint8_t protocolId,
                                                      std::uint8_t dataCoding,
                                                      const SmsTimeStamp& stamp) {
  // The sender is the one thing that can fail here, which is why the callers report nullopt as
  // BadSender.
  const std::optional<std::vector<std::uint8_t>> from = SenderField(sender);
  if (!from) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> tpdu{firstOctet};
  tpdu.insert(tpdu.end(), from->begin(), from->end());
  tpdu.push_back(protocolId);
  tpdu.push_back(dataCoding);
  AppendTimeStamp(tpdu, stamp);
  return tpdu;
}

}  // namespace

// Four scales follow each other, in steps of 5 minutes, 30 minutes, a day and a week. A period
// between two steps is rounded up, so it is not shortened; only one above 63 weeks is cut, to 255.
// Zero and negative periods give the shortest value, 5 minutes.
std::uint8_t ValidityPeriodOctet(std::chrono::minutes period) {
  const auto count = period.count();
  const auto ceilDiv = [](long long a, long long b) { return (a + b - 1) / b; };
  if (count <= 5) {
    return 0;
  }
  if (count <= 12 * 60) {
    // 12 minutes round up to 3 steps and give 2, which ValidityPeriodOf reads as 15 minutes. The
    // scale ends with 143 for 12 hours.
    return static_cast<std::uint8_t>(ceilDiv(count, 5) - 1);
  }
  if (count <= 24 * 60) {
    // 13 hours are 2 half hours beyond the first 12 and give 145; 24 hours give 167.
    return static_cast<std::uint8_t>(143 + ceilDiv(count - 12 * 60, 30));
  }
  if (count <= 30 * 24 * 60) {
    // Days start at 2 with octet 168, right after the 167 of 24 hours: 36 hours round up to 2
    // days. The scale ends with 196 for 30 days.
    return static_cast<std::uint8_t>(166 + std::max(2LL, ceilDiv(count, 24 * 60)));
  }
  if (count <= 63 * 7 * 24 * 60) {
    // Weeks start at 5 with octet 197: 31 days round up to 5 weeks.
    return static_cast<std::uint8_t>(192 + std::max(5LL, ceilDiv(count, 7 * 24 * 60)));
  }
  return 255;
}

// The limits must match those of ValidityPeriodOctet. 167 gives 12 hours and 24 half hours, a full
// day; 255 gives 63 weeks.
std::chrono::minutes ValidityPeriodOf(std::uint8_t octet) {
  using std::chrono::minutes;
  if (octet <= 143) {
    return minutes((octet + 1) * 5);
  }
  if (octet <= 167) {
    return minutes(12 * 60 + (octet - 143) * 30);
  }
  if (octet <= 196) {
    return minutes((octet - 166) * 24 * 60);
  }
  return minutes((octet - 192) * 7 * 24 * 60);
}

// The numbers and the count of parts are checked before the first PDU is built, so on an error
// pdus is empty. All parts repeat the same addresses and options and differ in their header and
// text.
SubmitEncoding EncodeSubmit(std::wstring_view destination, std::wstring_view text,
                            const SubmitOptions& options) {
  SubmitEncoding encoding;
  const std::optional<NumberToSend> to = ParseNumberToSend(destination);
  if (!to) {
    encoding.error = SubmitError::BadDestination;
    return encoding;
  }
  std::vector<std::uint8_t> serviceCentre{0x00};
  if (!options.serviceCentre.empty()) {
    const std::optional<NumberToSend> centre = ParseNumberToSend(options.serviceCentre);
    if (!centre) {
      encoding.error = SubmitError::BadServiceCentre;
      return encoding;
    }
    AppendAddress(serviceCentre, *centre);
    serviceCentre[0] = static_cast<std::uint8_t>(serviceCentre.size() - 1);
  }
  const SmsSplit split = SplitSms(text);
  if (split.parts.size() > kMostSmsParts) {
    encoding.error = SubmitError::TooLong;
    return encoding;
  }
  const bool concatenated = split.parts.size() > 1;
  const bool gsm = split.encoding == SmsEncoding::Gsm7;
  for (std::size_t i = 0; i < split.parts.size(); ++i) {
    std::vector<std::uint8_t> tpdu;
    std::uint8_t firstOctet = kSubmitType;
    // This flag and the validity octet further down must go together: a reader that sees one
    // without the other would take the wrong octet for the length of the text.
    if (options.validity) {
      firstOctet |= kRelativeValidity;
    }
    if (concatenated) {
      firstOctet |= kHasUserDataHeader;
    }
    tpdu.push_back(firstOctet);
    tpdu.push_back(0x00);  // message reference: the modem sets it
    // Counts digits, not octets, and not the "+": "+39123" gives 5 although its digits take 3
    // octets.
    tpdu.push_back(static_cast<std::uint8_t>(to->digits.size()));
    AppendAddress(tpdu, *to);
    tpdu.push_back(0x00);  // protocol identifier
    tpdu.push_back(gsm ? kDcsGsm7 : kDcsUcs2);
    if (options.validity) {
      tpdu.push_back(ValidityPeriodOctet(*options.validity));
    }
    const std::vector<std::uint8_t> header =
        concatenated ? ConcatenationHeader(options.concatenationReference, split.parts.size(), i)
                     : std::vector<std::uint8_t>();
    AppendUserData(tpdu, gsm, header, split.parts[i]);
    // The length handed out is that of the TPDU alone, without the service centre's octets in
    // front of it in the hex; SmsModem::Send puts this number into AT+CMGS.
    encoding.pdus.push_back(
        SubmitPdu{OctetsToHex(serviceCentre) + OctetsToHex(tpdu), static_cast<int>(tpdu.size())});
  }
  return encoding;
}

std::chrono::sys_seconds SmsTimeStamp::Utc() const {
  // The stamp holds local time, so the offset is subtracted: 12:00 at +8 quarters is 10:00 UTC.
  // The date must be valid, which ReadTimeStamp has checked for a decoded stamp.
  const std::chrono::sys_days date = DateOf(*this);
  return std::chrono::sys_seconds(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second) - std::chrono::minutes(15 * utcOffsetQuarterHours);
}

std::wstring_view PduErrorText(PduError error) {
  switch (error) {
    case PduError::None:
      return L"nessun errore";
    case PduError::OddHexLength:
      return L"PDU con un numero dispari di cifre esadecimali";
    case PduError::NotHex:
      return L"PDU con caratteri che non sono cifre esadecimali";
    case PduError::Truncated:
      return L"PDU troncata";
    case PduError::TrailingOctets:
      return L"PDU più lunga del testo che annuncia";
    case PduError::NotDeliver:
      return L"PDU che non è un SMS ricevuto";
    case PduError::BadAddress:
      return L"indirizzo non valido nella PDU";
    case PduError::BadTimeStamp:
      return L"data e ora del centro servizi non valide";
    case PduError::UserDataTooLong:
      return L"testo più lungo di un SMS";
    case PduError::BadUserDataHeader:
      return L"intestazione del testo non valida";
    case PduError::OddUcs2Length:
      return L"testo UCS-2 con un numero dispari di byte";
    case PduError::CompressedText:
      return L"testo compresso, non supportato";
    case PduError::NotSubmit:
      return L"PDU che non è un SMS da inviare";
  }
  return L"errore sconosciuto";
}

DeliverDecoding DecodeDeliver(std::string_view hex) {
  DeliverDecoding decoding;
  std::vector<std::uint8_t> octets;
  SmsDeliver message;
  // Being a lambda, it can return at the first error while a single place below decides whether
  // message is handed out, so a caller does not get a half-filled one.
  const auto decode = [&]() -> PduError {
    if (const PduError error = HexToOctets(hex, octets); error != PduError::None) {
      return error;
    }
    OctetReader reader(octets);
    if (const PduError error = ReadServiceCentre(reader, message.serviceCentre);
        error != PduError::None) {
      return error;
    }
    const std::optional<std::uint8_t> firstOctet = reader.Next();
    if (!firstOctet) {
      return PduError::Truncated;
    }
    // The two lowest bits give the message type, and 00 is DELIVER in this direction. The layout
    // that follows depends on it, so other types are turned away before any further field is read.
    if ((*firstOctet & 0x03) != 0x00) {
      return PduError::NotDeliver;
    }
    if (const PduError error = ReadSender(reader, message); error != PduError::None) {
      return error;
    }
    const std::optional<std::uint8_t> protocolId = reader.Next();
    const std::optional<std::uint8_t> dataCoding = reader.Next();
    if (!protocolId || !dataCoding) {
      return PduError::Truncated;
    }
    message.protocolId = *protocolId;
    message.dataCoding = *dataCoding;
    const Coding coding = CodingOf(*dataCoding);
    message.encoding = coding.encoding;
    if (const PduError error = ReadTimeStamp(reader, message.timeStamp); error != PduError::None) {
      return error;
    }
    if (coding.compressed) {
      return PduError::CompressedText;
    }
    return ReadUserData(reader, (*firstOctet & kHasUserDataHeader) != 0, message);
  };
  decoding.error = decode();
  if (decoding.error == PduError::None) {
    decoding.message = std::move(message);
  }
  return decoding;
}

SubmitDecoding DecodeSubmit(std::string_view hex) {
  SubmitDecoding decoding;
  std::vector<std::uint8_t> octets;
  SmsSubmit message;
  const auto decode = [&]() -> PduError {
    if (const PduError error = HexToOctets(hex, octets); error != PduError::None) {
      return error;
    }
    OctetReader reader(octets);
    if (const PduError error = ReadServiceCentre(reader, message.serviceCentre);
        error != PduError::None) {
      return error;
    }
    // Measured right after the service centre's field, so it is comparable with the length given
    // to AT+CMGS. It is stored in decoding directly and is there even when a later field fails.
    decoding.tpduLength = static_cast<int>(reader.Rest().size());
    const std::optional<std::uint8_t> firstOctet = reader.Next();
    const std::optional<std::uint8_t> reference = reader.Next();
    if (!firstOctet || !reference) {
      return PduError::Truncated;
    }
    if ((*firstOctet & kTypeMask) != kSubmitType) {
      return PduError::NotSubmit;
    }
    message.firstOctet = *firstOctet;
    message.messageReference = *reference;
    message.statusReportRequested = (*firstOctet & kStatusReportRequest) != 0;
    // The destination is an address as a sender's is; the same reader serves.
    SmsDeliver parts;
    if (const PduError error = ReadSender(reader, parts); error != PduError::None) {
      return error;
    }
    message.destination = parts.sender;
    message.destinationType = parts.senderType;
    const std::optional<std::uint8_t> protocolId = reader.Next();
    const std::optional<std::uint8_t> dataCoding = reader.Next();
    if (!protocolId || !dataCoding) {
      return PduError::Truncated;
    }
    message.protocolId = *protocolId;
    message.dataCoding = *dataCoding;
    const Coding coding = CodingOf(*dataCoding);
    // ReadUserData works on parts, so the encoding has to be set there as well as in message.
    message.encoding = parts.encoding = coding.encoding;
    // TP-VPF: 00 none, 10 relative (one octet), 01 enhanced and 11 absolute (seven).
    switch ((*firstOctet & kValidityFormatMask) >> 3) {
      case 0:
        break;
      case 2: {
        const std::optional<std::uint8_t> validity = reader.Next();
        if (!validity) {
          return PduError::Truncated;
        }
        message.validity = ValidityPeriodOf(*validity);
        break;
      }
      // These formats are stepped over and message.validity is left unset. Their seven octets must
      // still be consumed, or the first of them would be taken for the length of the text.
      default:
        if (!reader.Take(7)) {
          return PduError::Truncated;
        }
        break;
    }
    if (coding.compressed) {
      return PduError::CompressedText;
    }
    // Taken before ReadUserData moves the reader, so this view still begins with the length octet.
    // Once that call succeeds there is at least this one octet, which makes front() and begin() +
    // 1 below valid.
    const std::span<const std::uint8_t> userData = reader.Rest();
    if (const PduError error = ReadUserData(reader, (*firstOctet & kHasUserDataHeader) != 0, parts);
        error != PduError::None) {
      return error;
    }
    message.userDataLength = userData.front();
    message.userData.assign(userData.begin() + 1, userData.end());
    message.concatenation = parts.concatenation;
    message.payload = std::move(parts.payload);
    message.text = std::move(parts.text);
    return PduError::None;
  };
  decoding.error = decode();
  if (decoding.error == PduError::None) {
    decoding.message = std::move(message);
  }
  return decoding;
}

DeliverEncoding EncodeDeliver(std::wstring_view sender, std::wstring_view text,
                              const DeliverOptions& options) {
  DeliverEncoding encoding;
  const std::optional<std::vector<std::uint8_t>> centre = ServiceCentreField(options.serviceCentre);
  if (!centre) {
    encoding.error = DeliverError::BadServiceCentre;
    return encoding;
  }
  const SmsSplit split = SplitSms(text);
  if (split.parts.size() > kMostSmsParts) {
    encoding.error = DeliverError::TooLong;
    return encoding;
  }
  const bool concatenated = split.parts.size() > 1;
  const bool gsm = split.encoding == SmsEncoding::Gsm7;
  // Bits 1 and 0 stay 00, the type of a DELIVER. Each part gets this same first octet, as the
  // header flag depends on the number of parts and not on the position.
  const std::uint8_t firstOctet =
      kDeliverNoMoreMessages | (concatenated ? kHasUserDataHeader : std::uint8_t{0});
  for (std::size_t i = 0; i < split.parts.size(); ++i) {
    std::optional<std::vector<std::uint8_t>> tpdu =
        DeliverStart(sender, firstOctet, 0x00, gsm ? kDcsGsm7 : kDcsUcs2, options.timeStamp);
    if (!tpdu) {
      encoding.error = DeliverError::BadSender;
      encoding.pdus.clear();
      return encoding;
    }
    const std::vector<std::uint8_t> header =
        concatenated ? ConcatenationHeader(options.concatenationReference, split.parts.size(), i)
                     : std::vector<std::uint8_t>();
    AppendUserData(*tpdu, gsm, header, split.parts[i]);
    encoding.pdus.push_back(OctetsToHex(*centre) + OctetsToHex(*tpdu));
  }
  return encoding;
}

// Turns one sent part into one received part without decoding its text: the user data goes over
// octet for octet, concatenation header included, so parts relayed one by one can still be joined.
// Validity, message reference and status report request have no place in the result.
DeliverEncoding RelaySubmit(const SmsSubmit& submit, std::wstring_view sender,
                            const DeliverOptions& options) {
  DeliverEncoding encoding;
  const std::optional<std::vector<std::uint8_t>> centre = ServiceCentreField(options.serviceCentre);
  if (!centre) {
    encoding.error = DeliverError::BadServiceCentre;
    return encoding;
  }
  const std::uint8_t firstOctet = kDeliverNoMoreMessages | (submit.firstOctet & kHasUserDataHeader);
  std::optional<std::vector<std::uint8_t>> tpdu =
      DeliverStart(sender, firstOctet, submit.protocolId, submit.dataCoding, options.timeStamp);
  if (!tpdu) {
    encoding.error = DeliverError::BadSender;
    return encoding;
  }
  // The length octet is copied because it cannot be worked out from the data: 7 octets may hold 7
  // septets or 8.
  tpdu->push_back(submit.userDataLength);
  tpdu->insert(tpdu->end(), submit.userData.begin(), submit.userData.end());
  encoding.pdus.push_back(OctetsToHex(*centre) + OctetsToHex(*tpdu));
  return encoding;
}

}  // namespace tavio
