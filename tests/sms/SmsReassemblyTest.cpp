/*
 * Checks that SmsReassembler collects the parts of concatenated messages and that Add gives a
 * message at the moment its last missing part arrives. Parts come from two sources: ReceivedParts
 * takes a real text through encoding and decoding, and Part builds one by hand to choose the exact
 * header and payload. A reassembler keeps waiting parts between calls, so the order of the Add
 * calls matters and each case starts with a new one.
 */
#include "sms/SmsReassembly.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sms/GsmAlphabet.h"
#include "tests/sms/SmsTestSupport.h"

namespace tavio {
namespace {

// The received parts of `text` sent to `number`, as the modem lists them.
std::vector<SmsDeliver> ReceivedParts(const std::wstring& number, const std::wstring& text,
                                      std::uint8_t reference, std::string_view timeStamp) {
  std::vector<SmsDeliver> parts;
  // The loop's range is a member of the temporary that EncodeSubmit returns, which keeps the whole
  // temporary alive until the loop ends.
  for (const SubmitPdu& pdu :
       EncodeSubmit(number, text, {.concatenationReference = reference}).pdus) {
    DeliverDecoding decoding = DecodeDeliver(test::DeliverOfSubmit(pdu.hex, timeStamp));
    // An ASSERT needs a function returning void, so a failure here goes on and value() throws if
    // there is no message.
    EXPECT_EQ(decoding.error, PduError::None);
    parts.push_back(std::move(decoding.message.value()));
  }
  return parts;
}

SmsDeliver Part(const std::wstring& sender, SmsConcatenation concatenation, SmsEncoding encoding,
                std::vector<std::uint8_t> payload) {
  SmsDeliver part;
  part.sender = sender;
  part.encoding = encoding;
  part.concatenation = concatenation;
  // The text has to be decoded before the next line moves the payload away.
  part.text = PayloadText(encoding, payload);
  part.payload = std::move(payload);
  return part;
}

const std::wstring kUnit = L"+393331234567";
const std::wstring kOtherUnit = L"+393479876543";

// Two units answer with one reference, a third message comes alone; parts
// arrive out of order and one twice.
TEST(SmsReassembler, GivesEachMessageWhenItsLastPartComes) {
  // Each repeat is 19 characters but 21 septets, as the braces need escapes: 18 * 21 = 378
  // septets, three parts of up to 153. The other answer is 80 UCS-2 units, two parts of up to 67.
  const std::wstring longAnswer = test::Repeat(L"Stato rel\u00E8 ON {1}. ", 18);
  const std::wstring otherAnswer = test::Repeat(L"\u00C8 ", 40);
  const std::vector<SmsDeliver> a = ReceivedParts(kUnit, longAnswer, 0x2A, "62305080030040");
  const std::vector<SmsDeliver> b = ReceivedParts(kOtherUnit, otherAnswer, 0x2A, "62305080130040");
  const std::vector<SmsDeliver> c =
      ReceivedParts(kUnit, L"Allarme ingresso 1", 0, "62305080230040");
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 2u);
  ASSERT_EQ(c.size(), 1u);

  const struct {
    const char* step;
    const SmsDeliver& part;
    // Empty while the message still lacks a part; a repeated part must not count as the missing
    // one.
    std::optional<std::wstring> whole;
  } steps[] = {
      {"a3", a[2], std::nullopt},         {"b2", b[1], std::nullopt},
      {"a1", a[0], std::nullopt},         {"a3 again", a[2], std::nullopt},
      {"c", c[0], L"Allarme ingresso 1"}, {"b1", b[0], otherAnswer},
      {"b1 again", b[0], std::nullopt},   {"a2", a[1], longAnswer},
  };
  SmsReassembler reassembler;
  for (const auto& step : steps) {
    const std::optional<ReceivedSms> message = reassembler.Add(step.part);
    ASSERT_EQ(message.has_value(), step.whole.has_value()) << step.step;
    if (message) {
      EXPECT_EQ(message->text, *step.whole) << step.step;
      EXPECT_EQ(message->sender, step.part.sender) << step.step;
    }
  }
  // "b1 again" came after b was whole: it waits for a b2 of a new message.
  EXPECT_TRUE(reassembler.HasIncomplete());
}

TEST(SmsReassembler, TheFirstPartGivesTheTimeStamp) {
  const std::vector<SmsDeliver> parts =
      ReceivedParts(kUnit, test::Repeat(L"x", 200), 7, "62305080030040");
  std::vector<SmsDeliver> later =
      ReceivedParts(kUnit, test::Repeat(L"x", 200), 7, "62305080530040");
  SmsReassembler reassembler;
  // Part 2 is stamped 08:35 and arrives first, part 1 is stamped 08:30, so neither arrival order
  // nor the latest stamp may decide.
  EXPECT_FALSE(reassembler.Add(later[1]));
  const std::optional<ReceivedSms> message = reassembler.Add(parts[0]);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->timeStamp, parts[0].timeStamp);
  EXPECT_FALSE(reassembler.HasIncomplete());
}

// A sender, reference, total and the reference's size name one message.
TEST(SmsReassembler, PartsOfDifferentMessagesNeverMix) {
  SmsReassembler reassembler;
  const auto gsm = [](std::wstring sender, SmsConcatenation concatenation, char letter) {
    return Part(sender, concatenation, SmsEncoding::Gsm7, {static_cast<std::uint8_t>(letter)});
  };
  // Each differs from the message below in one thing: sender, reference size, total or reference.
  // All are part 2, so if the sender were left out of the comparison, the first part 'a' would
  // come out at once as "ax".
  const SmsDeliver others[] = {
      gsm(kOtherUnit, {5, false, 2, 2}, 'x'),
      gsm(kUnit, {5, true, 2, 2}, 'y'),
      gsm(kUnit, {5, false, 3, 2}, 'z'),
      gsm(kUnit, {6, false, 2, 2}, 'w'),
  };
  for (const SmsDeliver& part : others) {
    EXPECT_FALSE(reassembler.Add(part)) << testing::PrintToString(part.text);
  }
  EXPECT_FALSE(reassembler.Add(gsm(kUnit, {5, false, 2, 1}, 'a')));
  const std::optional<ReceivedSms> message = reassembler.Add(gsm(kUnit, {5, false, 2, 2}, 'b'));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text, L"ab");
}

// Some senders cut a character between two parts; read as one, the message
// still has it.
TEST(SmsReassembler, ACharacterCutBetweenPartsIsWhole) {
  const struct {
    const char* name;
    SmsEncoding encoding;
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    std::wstring text;
  } cases[] = {
      {"EscapePair", SmsEncoding::Gsm7, {0x61, kGsmEscape}, {0x65, 0x62}, L"a\u20ACb"},
      {"SurrogatePair", SmsEncoding::Ucs2, {0x00, 0x61, 0xD8, 0x3D}, {0xDE, 0x00}, L"a\U0001F600"},
  };
  for (const auto& c : cases) {
    SmsReassembler reassembler;
    // The second part goes in first, so the payloads have to be joined by part number. Decoding
    // each part alone and joining the texts would lose the character: 1B and 65 make the euro sign
    // only side by side.
    EXPECT_FALSE(reassembler.Add(Part(kUnit, {1, false, 2, 2}, c.encoding, c.second))) << c.name;
    const std::optional<ReceivedSms> message =
        reassembler.Add(Part(kUnit, {1, false, 2, 1}, c.encoding, c.first));
    ASSERT_TRUE(message) << c.name;
    EXPECT_EQ(message->text, c.text) << c.name;
  }
}

TEST(SmsReassembler, AMessageOfOnePartIsWholeAtOnce) {
  SmsReassembler reassembler;
  // A header that says part 1 of 1 must not leave the message waiting for more.
  const std::optional<ReceivedSms> message =
      reassembler.Add(Part(kUnit, {3, false, 1, 1}, SmsEncoding::EightBit, {0xCA, 0xFE}));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->encoding, SmsEncoding::EightBit);
  EXPECT_EQ(message->payload, (std::vector<std::uint8_t>{0xCA, 0xFE}));
  EXPECT_FALSE(reassembler.HasIncomplete());
}

}  // namespace
}  // namespace tavio
