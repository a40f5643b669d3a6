/*
 * Checks both directions between a configuration record and its text: formatting writes one line
 * per field, and parsing finds the keys again and returns 0 or an error number. The exact sizes
 * matter, because the text has a fixed upper limit and a refused one must leave the buffer as it
 * was. The parser tests start from the default text, take out or alter a line and compare the
 * whole record, so a side effect on another field shows as well.
 */
#include "config/ConfigText.h"

#include "tests/config/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tavio {
namespace {

using testing_support::ReplaceAll;
const std::string& kDefaultText = testing_support::kDefaultConfigText;

ConfigData Defaults() {
  ConfigData data;
  SetDefaults(data);
  return data;
}

// Parses `text` into `data`; returns the error number.
int Parse(const std::string& text, ConfigData& data) {
  // Assign can refuse a text; the check keeps a refused one from passing for a parser result.
  auto buffer = std::make_unique<ConfigText>();
  EXPECT_TRUE(buffer->Assign(text));
  return ParseConfigText(*buffer, data);
}

TEST(FormatConfigText, DefaultRecordGivesTheDefaultText) {
  auto text = std::make_unique<ConfigText>();
  EXPECT_EQ(FormatConfigText(Defaults(), *text), 481u);
  EXPECT_EQ(text->Text(), kDefaultText);
}

TEST(FormatConfigText, ReplacesLongerPreviousText) {
  auto text = std::make_unique<ConfigText>();
  // The old text is longer than the new one, so any rest of it would show in the size.
  text->Assign(std::string(1000, 'x'));
  ConfigData data = Defaults();
  EXPECT_EQ(FormatConfigText(data, *text), 481u);
  EXPECT_EQ(text->Text().size(), 481u);
}

TEST(FormatConfigText, TextIs197BytesLongerThanTheValues) {
  ConfigData data{};
  auto text = std::make_unique<ConfigText>();
  // With every value empty only the fixed part is left: 173 bytes for the 12 keys with their
  // equals signs and 24 for the 12 CR LF.
  EXPECT_EQ(FormatConfigText(data, *text), 197u);
  data.Callers = L"3331234567;3337654321";
  data.ResetReply = L"perch\u00E9";
  // Two numbers of ten digits and a semicolon make 21 bytes. The six letters of the reply make 6
  // because the accented one takes a single byte; in UTF-8 it would take two.
  EXPECT_EQ(FormatConfigText(data, *text), 197u + 21u + 6u);
}

TEST(FormatConfigText, WritesValuesInTheAnsiCodePage) {
  ConfigData data = Defaults();
  data.PodCode = L"IT001E\u00E0\u20AC";
  auto text = std::make_unique<ConfigText>();
  ASSERT_TRUE(FormatConfigText(data, *text));
  // 12 bytes of key, 6 of plain letters, one each for à and the euro sign, and CR LF make 22.
  EXPECT_EQ(text->Text().substr(0, 22), "codice POD =IT001E\xE0\x80\r\n");
}

TEST(FormatConfigText, RefusesTextThatWouldNotFitAndLeavesTheBufferAlone) {
  auto text = std::make_unique<ConfigText>();
  ASSERT_TRUE(FormatConfigText(Defaults(), *text));
  ConfigData data = Defaults();
  // 197 bytes of keys and line ends: 65535 - 197 bytes of values just fit.
  data.ResetReply = std::wstring(kBufferSize - 1 - 197 - (481 - 197 - 50), L'x');
  const auto fitting = FormatConfigText(data, *text);
  ASSERT_TRUE(fitting);
  EXPECT_EQ(*fitting, kBufferSize - 1);
  const std::string before(text->Text());

  // One byte more is refused, and the text that just fitted must still be in the buffer.
  data.ResetReply += L'x';
  EXPECT_FALSE(FormatConfigText(data, *text));
  EXPECT_EQ(text->Text(), before);
}

TEST(ParseConfigText, DefaultTextRestoresTheDefaultRecord) {
  ConfigData data;
  // The default POD code is empty, so parsing has to clear the old value and not merely skip the
  // field.
  data.PodCode = L"old";
  EXPECT_EQ(Parse(kDefaultText, data), 0);
  EXPECT_EQ(data, Defaults());
}

TEST(ParseConfigText, AnyLineEndReadsLikeCrLf) {
  // The longer line ends also put blank lines between the fields, which must not count as errors.
  for (const std::string_view lineEnd : {"\n", "\r", "\r\r\n", "\r\n\r\n", "\n\n\r"}) {
    ConfigData data;
    EXPECT_EQ(Parse(ReplaceAll(kDefaultText, "\r\n", lineEnd), data), 0)
        << testing::PrintToString(std::string(lineEnd));
    EXPECT_EQ(data, Defaults());
  }
}

TEST(ParseConfigText, EmptyTextLeavesEveryFieldEmptyAndReturns1) {
  ConfigData data = Defaults();
  EXPECT_EQ(Parse("", data), 1);
  // Parsing clears the fields first: nothing of the defaults set above may remain.
  EXPECT_EQ(data, ConfigData{});
}

std::string WithoutLine(std::string text, std::string_view key) {
  // The LF before the key makes it match only at the start of a line, so "stato =" does not hit
  // "comando stato =". For the key that opens the text nothing is found, and npos + 1 wraps to 0,
  // its start. A key that is not in the text would remove the first line in the same way, so pass
  // only keys the text has.
  const std::size_t start = text.find("\n" + std::string(key)) + 1;
  text.erase(start, text.find('\n', start) + 1 - start);
  return text;
}

// A missing line leaves its field empty and gives that field's error number;
// the other fields keep what the text supplied.
TEST(ParseConfigText, MissingLineGivesTheErrorNumberOfItsField) {
  // "stato =" is not in this table: without its own line it takes another one, as a later test
  // shows. The POD code and the callers give no error when empty, as the default text parses with
  // 0.
  const struct {
    std::string_view key;
    std::wstring ConfigData::*field;
    int number;
  } cases[] = {
      {"case =", &ConfigData::CaseSensitive, 2},
      {"comando distacco =", &ConfigData::DisconnectCommand, 3},
      {"comando ripristino =", &ConfigData::RestoreCommand, 4},
      {"comando stato =", &ConfigData::StatusCommand, 5},
      {"comando reset =", &ConfigData::ResetCommand, 6},
      {"risposta distacco =", &ConfigData::DisconnectReply, 7},
      {"risposta ripristino =", &ConfigData::RestoreReply, 8},
      {"risposta stato =", &ConfigData::StatusReply, 9},
      {"risposta reset =", &ConfigData::ResetReply, 10},
  };
  for (const auto& c : cases) {
    ConfigData data;
    EXPECT_EQ(Parse(WithoutLine(kDefaultText, c.key), data), c.number) << c.key;
    ConfigData expected = Defaults();
    expected.*c.field = L"";
    EXPECT_EQ(data, expected) << c.key;
  }
}

TEST(ParseConfigText, EmptyValueGivesTheErrorOfItsField) {
  std::string text =
      ReplaceAll(kDefaultText, "comando reset =RESET utenza $POD", "comando reset =  \t");
  ConfigData data;
  EXPECT_EQ(Parse(text, data), 6);
  EXPECT_EQ(data.ResetCommand, L"");
  EXPECT_EQ(data.ResetReply, Defaults().ResetReply);
}

struct LineCase {
  const char* name;
  std::string text;
  std::wstring ConfigData::*field;
  std::wstring expected;
};
// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

class ParseLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ParseLineTest, ReadsTheFieldAsTheRulesSay) {
  ConfigData data;
  // The error number is ignored: texts this short lack most fields, so it says nothing about the
  // rule under test.
  Parse(GetParam().text, data);
  EXPECT_EQ(data.*GetParam().field, GetParam().expected);
}

// A key counts only if its letters' case and its blank match, but it may stand anywhere in the
// line. The value starts after the line's first equals sign, even if that comes before the key:
// "a=b comando reset =RESET" gives "b comando reset =RESET". Only its ends are trimmed. The last
// argument names each test, so the names must be unique and have only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, ParseLineTest,
    testing::Values(
        LineCase{"ValueIsTrimmed", "stato = 0 \r\n", &ConfigData::RestoreRelayState, L"0"},
        LineCase{"UnicodeSpaceIsTrimmed", "comando reset =\xA0\tRESET\x0B\x0C \r\n",
                 &ConfigData::ResetCommand, L"RESET"},
        LineCase{"InnerBlanksStay", "numeri = 333 ; 444 \r\n", &ConfigData::Callers, L"333 ; 444"},
        LineCase{"UpperCaseKeyIsNoKey", "Codice POD =IT001\r\n", &ConfigData::PodCode, L""},
        LineCase{"KeyWithoutBlankIsNoKey", "codice POD=IT001\r\n", &ConfigData::PodCode, L""},
        LineCase{"KeyAnywhereInTheLine", "xx comando reset =RESET $POD\r\n",
                 &ConfigData::ResetCommand, L"RESET $POD"},
        LineCase{"ValueAfterTheLinesFirstEquals", "a=b comando reset =RESET\r\n",
                 &ConfigData::ResetCommand, L"b comando reset =RESET"},
        LineCase{"EqualsInTheValueStay",
                 "risposta reset =utenza $POD RESET $ESITO - Input=$IN - Output=$OUT\n",
                 &ConfigData::ResetReply, L"utenza $POD RESET $ESITO - Input=$IN - Output=$OUT"},
        LineCase{"FirstOfTwoLinesWins", "codice POD =first\r\ncodice POD =second\r\n",
                 &ConfigData::PodCode, L"first"},
        LineCase{"AccentedLetters", "codice POD =citt\xE0 \x80\r\n", &ConfigData::PodCode,
                 L"citt\u00E0 \u20AC"},
        LineCase{"LineWithoutKeyIgnored", "OK\r\n", &ConfigData::PodCode, L""},
        // Stored files keep opening as they always did: only the configuration's
        // editors refuse control characters, the reader keeps them inside a value.
        LineCase{"InnerControlCharactersStay", "comando reset =RE\tSET\x1B$POD\x7F!\r\n",
                 &ConfigData::ResetCommand, L"RE\tSET\x1B$POD\x7F!"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ParseConfigText, ShorterKeyInsideALaterKeyIsTakenFirst) {
  // Without a line of its own, "stato =" takes the "comando stato =" line.
  ConfigData data;
  // The line taken for "stato =" is not used a second time, so the status command stays empty and
  // gives its own number, 5.
  EXPECT_EQ(Parse(WithoutLine(kDefaultText, "stato ="), data), 5);
  EXPECT_EQ(data.RestoreRelayState, L"utenza $POD stato Input - Output");
  EXPECT_EQ(data.StatusCommand, L"");
}

TEST(ParseConfigText, LaterLineUsedForAnotherFreeKey) {
  // The second POD line also holds "numeri =", which is still free.
  ConfigData data;
  Parse("codice POD =A\r\ncodice POD =B numeri =C\r\n", data);
  EXPECT_EQ(data.PodCode, L"A");
  // The value again starts at the first equals sign, the one after POD, and so includes B and the
  // second key.
  EXPECT_EQ(data.Callers, L"B numeri =C");
}

TEST(ParseConfigText, OnlyTheSwitchesReturns3) {
  ConfigData data;
  // Fields 1 and 2 are there and 3 to 10 are missing: the number returned is that of the first one
  // missing.
  EXPECT_EQ(Parse("stato =1\r\ncase =0\r\n", data), 3);
  EXPECT_EQ(data.RestoreRelayState, L"1");
  EXPECT_EQ(data.CaseSensitive, L"0");
}

TEST(ParseConfigText, LeavesTheTextAlone) {
  auto text = std::make_unique<ConfigText>();
  text->Assign(kDefaultText);
  ConfigData data;
  // Searching for the keys must not cut up or mark the buffer, which the caller may go on using.
  ParseConfigText(*text, data);
  EXPECT_EQ(text->Text(), kDefaultText);
}

TEST(ConfigText, RecordRoundTripsThroughText) {
  ConfigData data = Defaults();
  data.PodCode = L"IT001E12345678";
  data.Callers = L"3331111111;3332222222;3333333333";
  data.RestoreRelayState = L"0";
  // An equals sign inside a value must survive, since only the first one of the line separates, as
  // must letters outside ASCII.
  data.DisconnectCommand = L"Distacco citt\u00E0 \u20AC = $POD";
  auto text = std::make_unique<ConfigText>();
  ASSERT_TRUE(FormatConfigText(data, *text));
  ConfigData read;
  EXPECT_EQ(ParseConfigText(*text, read), 0);
  EXPECT_EQ(read, data);
}

}  // namespace
}  // namespace tavio
