#include "sms/SmsText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sms/GsmAlphabet.h"
#include "tests/sms/SmsTestSupport.h"

namespace tavio {
namespace {

const std::wstring kEmoji = L"\U0001F600";  // two UTF-16 units
const std::wstring kCapitalEGrave = L"\u00C8";

struct LengthCase {
  const char* name;
  std::wstring text;
  SmsLength length;
};
void PrintTo(const LengthCase& c, std::ostream* out) {
  *out << c.name;
}

class SmsLengthOfText : public testing::TestWithParam<LengthCase> {};

TEST_P(SmsLengthOfText, EncodingUnitsAndParts) {
  EXPECT_EQ(MeasureSms(GetParam().text), GetParam().length);
}

constexpr SmsEncoding kGsm = SmsEncoding::Gsm7;
constexpr SmsEncoding kUcs2 = SmsEncoding::Ucs2;

INSTANTIATE_TEST_SUITE_P(
    Texts, SmsLengthOfText,
    testing::Values(
        LengthCase{"Empty", L"", {kGsm, 0, 1}},
        LengthCase{"StatusAnswer", L"Stato: rel\u00E8 ON, ingresso 1", {kGsm, 26, 1}},
        LengthCase{"FullSingleGsm", test::Repeat(L"a", 160), {kGsm, 160, 1}},
        LengthCase{"OneSeptetOver", test::Repeat(L"a", 161), {kGsm, 161, 2}},
        LengthCase{"AStatusAnswerOf172", test::Repeat(L"a", 172), {kGsm, 172, 2}},
        LengthCase{"TwoFullParts", test::Repeat(L"a", 306), {kGsm, 306, 2}},
        LengthCase{"ThreeParts", test::Repeat(L"a", 307), {kGsm, 307, 3}},
        LengthCase{"ExtensionCountsTwo", test::Repeat(L"a", 159) + L"\u20AC", {kGsm, 161, 2}},
        // 152 + 2 would be 154 in the first part: the euro sign starts the second.
        LengthCase{"EscapePairNeverSplit",
                   test::Repeat(L"a", 152) + L"\u20AC" + test::Repeat(L"a", 152),
                   {kGsm, 306, 3}},
        LengthCase{"AccentedCapitalNeedsUcs2", L"CITT\u00C0", {kUcs2, 5, 1}},
        LengthCase{"FullSingleUcs2", test::Repeat(kCapitalEGrave, 70), {kUcs2, 70, 1}},
        LengthCase{"OneUnitOver", test::Repeat(kCapitalEGrave, 71), {kUcs2, 71, 2}},
        LengthCase{"EmojiCountsTwo", test::Repeat(kEmoji, 35), {kUcs2, 70, 1}},
        LengthCase{"SurrogatePairNeverSplit",
                   test::Repeat(kCapitalEGrave, 66) + kEmoji + test::Repeat(kCapitalEGrave, 66),
                   {kUcs2, 134, 3}}),
    test::kCaseName);

std::vector<std::uint8_t> Joined(const SmsSplit& split) {
  std::vector<std::uint8_t> all;
  for (const auto& part : split.parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

TEST(SplitSms, AnEscapePairGoesWholeToTheNextPart) {
  const std::wstring text = test::Repeat(L"a", 152) + L"\u20AC" + test::Repeat(L"b", 10);
  const SmsSplit split = SplitSms(text);
  ASSERT_EQ(split.encoding, SmsEncoding::Gsm7);
  ASSERT_EQ(split.parts.size(), 2u);
  EXPECT_EQ(split.parts[0], std::vector<std::uint8_t>(152, 0x61));
  EXPECT_EQ(split.parts[1].front(), kGsmEscape);
  EXPECT_EQ(split.parts[1][1], 0x65);
  EXPECT_EQ(Joined(split), TextToGsmSeptets(text));
}

TEST(SplitSms, ASurrogatePairGoesWholeToTheNextPart) {
  const std::wstring text = test::Repeat(L"x", 66) + kEmoji + test::Repeat(kCapitalEGrave, 3);
  const SmsSplit split = SplitSms(text);
  ASSERT_EQ(split.encoding, SmsEncoding::Ucs2);
  ASSERT_EQ(split.parts.size(), 2u);
  EXPECT_EQ(split.parts[0].size(), 2u * 66);
  EXPECT_EQ(split.parts[1], (std::vector<std::uint8_t>{0xD8, 0x3D, 0xDE, 0x00, 0x00, 0xC8, 0x00,
                                                       0xC8, 0x00, 0xC8}));
  EXPECT_EQ(PayloadText(SmsEncoding::Ucs2, Joined(split)), text);
}

// Every part but the last is full up to the width of the character that
// did not fit.
TEST(SplitSms, PartsAreFilledAndGiveTheTextBack) {
  const std::wstring texts[] = {test::Repeat(L"{a}", 200), test::Repeat(L"\u00C0" + kEmoji, 100)};
  for (const std::wstring& text : texts) {
    const SmsSplit split = SplitSms(text);
    const bool gsm = split.encoding == SmsEncoding::Gsm7;
    const std::size_t most = gsm ? kGsmSeptetsInOnePart : 2 * kUcs2UnitsInOnePart;
    const std::size_t widestCharacter = gsm ? 2 : 4;
    for (std::size_t i = 0; i < split.parts.size(); ++i) {
      EXPECT_LE(split.parts[i].size(), most) << "part " << i;
      if (i + 1 < split.parts.size()) {
        EXPECT_GT(split.parts[i].size() + widestCharacter, most) << "part " << i;
      }
    }
    EXPECT_EQ(PayloadText(split.encoding, Joined(split)), text);
  }
}

TEST(Utf16, CharactersBeyondTheBasicPlaneTakeTwoUnits) {
  EXPECT_EQ(TextToUtf16(L"a\u00C0" + kEmoji), (std::u16string{u'a', 0x00C0, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToText(std::u16string{u'a', 0x00C0, 0xD83D, 0xDE00}), L"a\u00C0" + kEmoji);
  EXPECT_EQ(Utf16ToText(std::u16string{u'a', 0xD83D}), L"a\uFFFD");
  EXPECT_EQ(Utf16ToText(std::u16string{0xDE00, u'a'}), L"\uFFFDa");
}

TEST(PayloadText, ByEncoding) {
  const std::vector<std::uint8_t> ucs2{0x00, 0xC0, 0x00, 0x41, 0x00};
  EXPECT_EQ(PayloadText(SmsEncoding::Ucs2, ucs2), L"\u00C0A");
  EXPECT_EQ(PayloadText(SmsEncoding::Gsm7, std::vector<std::uint8_t>{0x1B, 0x65, 0x7F}),
            L"\u20AC\u00E0");
  EXPECT_EQ(PayloadText(SmsEncoding::EightBit, ucs2), L"");
}

}  // namespace
}  // namespace tavio
