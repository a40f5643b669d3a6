#include "sms/GsmAlphabet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/sms/SmsTestSupport.h"

namespace tavio {
namespace {

using Septets = std::vector<std::uint8_t>;

struct SeptetCase {
  const char* name;
  std::wstring text;
  Septets septets;
};
void PrintTo(const SeptetCase& c, std::ostream* out) {
  *out << c.name;
}

class GsmSeptets : public testing::TestWithParam<SeptetCase> {};

TEST_P(GsmSeptets, WriteAndReadBack) {
  EXPECT_TRUE(IsGsmText(GetParam().text));
  EXPECT_EQ(TextToGsmSeptets(GetParam().text), GetParam().septets);
  EXPECT_EQ(GsmSeptetsToText(GetParam().septets), GetParam().text);
}

// Code values from the tables of TS 23.038, 6.2.1 and 6.2.1.1.
INSTANTIATE_TEST_SUITE_P(
    Alphabet, GsmSeptets,
    testing::Values(SeptetCase{"Empty", L"", {}},
                    SeptetCase{"AsciiLetters", L"Az09", {0x41, 0x7A, 0x30, 0x39}},
                    SeptetCase{
                        "SignsAwayFromAscii", L"@$_\u00A4\u00A3", {0x00, 0x02, 0x11, 0x24, 0x01}},
                    SeptetCase{"ItalianSmallAccents",
                               L"\u00E0\u00E8\u00E9\u00EC\u00F2\u00F9",
                               {0x7F, 0x04, 0x05, 0x07, 0x08, 0x06}},
                    SeptetCase{"CapitalEAcuteAndCedilla", L"\u00C9\u00C7", {0x1F, 0x09}},
                    SeptetCase{"GreekCapitals", L"\u0394\u03A9\u03A3", {0x10, 0x15, 0x18}},
                    SeptetCase{"LineEnds", L"a\r\nb", {0x61, 0x0D, 0x0A, 0x62}},
                    SeptetCase{"EveryExtensionCharacter",
                               L"\f^{}\\[~]|\u20AC",
                               {0x1B, 0x0A, 0x1B, 0x14, 0x1B, 0x28, 0x1B, 0x29, 0x1B, 0x2F,
                                0x1B, 0x3C, 0x1B, 0x3D, 0x1B, 0x3E, 0x1B, 0x40, 0x1B, 0x65}},
                    SeptetCase{"ExtensionAmongDefault", L"a\u20ACb", {0x61, 0x1B, 0x65, 0x62}}),
    test::kCaseName);

TEST(GsmSeptets, EveryCodeReadsBackAsItself) {
  Septets all;
  for (std::uint8_t septet = 0; septet < 0x80; ++septet) {
    if (septet != kGsmEscape) {
      all.push_back(septet);
    }
  }
  EXPECT_EQ(TextToGsmSeptets(GsmSeptetsToText(all)), all);
}

// Accented capitals other than É, the cedilla's small letter and anything
// beyond Latin need UCS-2.
TEST(GsmSeptets, CharactersOutsideBothTablesHaveNoSeptets) {
  const std::wstring texts[] = {L"\u00C0", L"\u00C8", L"\u00CC", L"\u00D2", L"\u00D9", L"\u00E7",
                                L"`", L"ok \U0001F600", L"\u20AC\u00E1", std::wstring(1, L'\0'),
                                // What the table keeps in the escape's place.
                                L"\uFFFF"};
  for (const std::wstring& text : texts) {
    EXPECT_FALSE(IsGsmText(text)) << testing::PrintToString(text);
    EXPECT_EQ(TextToGsmSeptets(text), std::nullopt) << testing::PrintToString(text);
  }
}

TEST(GsmSeptets, OnlyTheExtensionTableTakesTwoSeptets) {
  for (const char32_t c : std::u32string_view(U"\f^{}\\[~]|\u20AC")) {
    EXPECT_TRUE(IsGsmExtensionCharacter(c)) << static_cast<unsigned>(c);
  }
  for (const char32_t c : std::u32string_view(U"@a\u00E9\n\u00C0\x1B")) {
    EXPECT_FALSE(IsGsmExtensionCharacter(c)) << static_cast<unsigned>(c);
  }
}

// TS 23.038, 6.2.1.1: a code the extension table lacks shows as the default
// alphabet's; the escape before another escape is a blank for now.
TEST(GsmSeptets, StrayEscapesReadAsThePhonesShowThem) {
  const struct {
    const char* name;
    Septets septets;
    std::wstring text;
  } cases[] = {
      {"BeforeACodeTheExtensionLacks", {0x1B, 0x41, 0x62}, L"Ab"},
      {"BeforeAnotherEscape", {0x61, 0x1B, 0x1B, 0x62}, L"a b"},
      {"AtTheEnd", {0x61, 0x1B}, L"a "},
      {"HighBitIgnored", {0xC1, 0x9B, 0xE5}, L"A\u20AC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GsmSeptetsToText(c.septets), c.text) << c.name;
  }
}

struct PackingCase {
  const char* name;
  Septets septets;
  int fillBits;
  Septets octets;
};
void PrintTo(const PackingCase& c, std::ostream* out) {
  *out << c.name;
}

class SeptetPacking : public testing::TestWithParam<PackingCase> {};

TEST_P(SeptetPacking, PacksAndUnpacks) {
  const PackingCase& c = GetParam();
  EXPECT_EQ(PackSeptets(c.septets, c.fillBits), c.octets);
  EXPECT_EQ(UnpackSeptets(c.octets, c.septets.size(), c.fillBits), c.septets);
}

INSTANTIATE_TEST_SUITE_P(
    Octets, SeptetPacking,
    testing::Values(
        // TS 23.038's worked example, 6.1.2.1.1.
        PackingCase{"HelloHello",
                    *TextToGsmSeptets(L"hellohello"),
                    0,
                    {0xE8, 0x32, 0x9B, 0xFD, 0x46, 0x97, 0xD9, 0xEC, 0x37}},
        PackingCase{"EightSeptetsFillSevenOctets",
                    Septets(8, 0x7F),
                    0,
                    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        PackingCase{"OneFillBitAfterASixOctetHeader", {0x41, 0x42}, 1, {0x82, 0x42}},
        PackingCase{"SixFillBits", {0x7F}, 6, {0xC0, 0x1F}}, PackingCase{"Nothing", {}, 0, {}}),
    test::kCaseName);

TEST(SeptetPacking, TooFewOctetsUnpackToNothing) {
  const Septets octets = PackSeptets(*TextToGsmSeptets(L"hellohello"));
  EXPECT_EQ(UnpackSeptets(octets, 11), std::nullopt);
  EXPECT_EQ(UnpackSeptets(octets, 10, 3), std::nullopt);
  EXPECT_EQ(UnpackSeptets({}, 1), std::nullopt);
  EXPECT_EQ(UnpackSeptets(std::span(octets).first(8), 10), std::nullopt);
}

}  // namespace
}  // namespace tavio
