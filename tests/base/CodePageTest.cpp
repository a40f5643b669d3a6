/*
 * Pins the conversions between byte strings and wide text: Windows-1252 and UTF-8 in both
 * directions, and wide text to and from code points. The parameterised tests check both directions
 * from one row, so a row there must be reversible. Input that loses something on the way, where a
 * replacement character stands in, has one-way tests of its own. The Windows-1252 part is compiled
 * only off Windows.
 */
#include "base/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace tavio {
namespace {

#ifndef _WIN32
// The name becomes the end of the test's name, so it must be unique in the suite and hold only
// letters and digits.
struct AnsiCase {
  const char* name;
  std::string bytes;
  std::wstring text;
};
void PrintTo(const AnsiCase& c, std::ostream* out) {
  *out << c.name;
}

class Windows1252Test : public testing::TestWithParam<AnsiCase> {};

TEST_P(Windows1252Test, ConvertsBothWays) {
  EXPECT_EQ(AnsiToWide(GetParam().bytes), GetParam().text);
  EXPECT_EQ(WideToAnsi(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Characters, Windows1252Test,
                         testing::Values(AnsiCase{"Ascii", "utenza $POD", L"utenza $POD"},
                                         AnsiCase{"ItalianAccents", "perch\xE9 citt\xE0 pi\xF9",
                                                  L"perch\u00E9 citt\u00E0 pi\u00F9"},
                                         AnsiCase{"EuroAndOthersIn80To9F", "\x80 \x8A \x9F \x99",
                                                  L"\u20AC \u0160 \u0178 \u2122"},
                                         AnsiCase{"LatinOneEdges", "\xA0\xFF", L"\u00A0\u00FF"},
                                         // The five bytes the code page leaves undefined.
                                         AnsiCase{"UndefinedBytes", "\x81\x8D\x8F\x90\x9D",
                                                  L"\u0081\u008D\u008F\u0090\u009D"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Windows1252, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Starts at 1, so the null byte is not covered. The five undefined bytes are included and
  // survive because each maps to the control character of the same number.
  for (int b = 1; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
}

TEST(Windows1252, UnrepresentableCharactersBecomeQuestionMarks) {
  // One question mark for each character without a byte: U+0100 is not softened to a plain A, and
  // U+0080 has none because byte 80 is the euro sign.
  EXPECT_EQ(WideToAnsi(L"a\u0100b\u4E2D\U0001F600c\u0080"), "a?b??c?");
}
#endif

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::wstring text;
};
void PrintTo(const Utf8Case& c, std::ostream* out) {
  *out << c.name;
}

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, DecodesAndEncodes) {
  EXPECT_EQ(Utf8ToWide(GetParam().bytes), GetParam().text);
  EXPECT_EQ(WideToUtf8(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Valid, Utf8Test,
                         testing::Values(Utf8Case{"Empty", "", L""},
                                         Utf8Case{"Ascii", "stato =1", L"stato =1"},
                                         Utf8Case{"TwoBytes", "\xC3\xA0\xC3\xA9", L"\u00E0\u00E9"},
                                         Utf8Case{"ThreeBytes", "\xE2\x82\xAC", L"\u20AC"},
                                         Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", L"\U0001F600"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checked one way only, since a replacement character does not encode back to the bytes it stands
// for. The number of replacements matters: E2 82 is a proper start of a sequence and gives one,
// while A0 may not follow ED, so ED A0 80 gives one for each of its three bytes.
TEST(Utf8, InvalidSequencesBecomeReplacementCharacters) {
  const struct {
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"a\x80z", L"a\uFFFDz"},                            // stray continuation byte
      {"a\xC3", L"a\uFFFD"},                              // truncated at the end
      {"\xC3z", L"\uFFFDz"},                              // truncated before an ASCII byte
      {"\xC0\xAF", L"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},            // UTF-16 surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE2\x82z", L"\uFFFDz"},                          // maximal subpart is one character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.bytes), c.text) << testing::PrintToString(c.bytes);
  }
}

// A character beyond U+FFFF is one code point whatever the size of wchar_t.
TEST(CodePoints, JoinSurrogatePairsAndReplaceWhatIsNoCharacter) {
  // Where wchar_t has 16 bits the wide literal holds a surrogate pair that must be joined; where
  // it has 32 bits it holds one element. The code points are four either way.
  EXPECT_EQ(WideToCodePoints(L"a\u00E0\U0001F600z"), U"a\u00E0\U0001F600z");
  EXPECT_EQ(CodePointsToWide(U"a\u00E0\U0001F600z"), L"a\u00E0\U0001F600z");
  // Both ends of the surrogate range and the first value past U+10FFFF.
  const char32_t notCharacters[] = {0xD800, 0xDFFF, 0x110000};
  for (const char32_t c : notCharacters) {
    EXPECT_EQ(CodePointsToWide(std::u32string(1, c)), L"\uFFFD") << static_cast<unsigned>(c);
  }
  std::wstring loneSurrogate = L"x";
  loneSurrogate += static_cast<wchar_t>(0xD83D);
  EXPECT_EQ(WideToCodePoints(loneSurrogate), U"x\uFFFD");
}

}  // namespace
}  // namespace tavio
