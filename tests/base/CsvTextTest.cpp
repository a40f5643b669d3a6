// The times and fields of the tool's CSV files: the formula rule and the
// quoting of both forms, the numbers, the times.
#include "base/CsvText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/CodePage.h"
#include "base/CsvRecords.h"
#include "tests/support/FixedTimeZone.h"

namespace tavio::test {
namespace {

using namespace std::chrono_literals;

// A field quoted only when it must be, as the status CSV writes it.
constexpr CsvForm kAsNeeded{.separator = ','};
// Every field quoted and every record one line, as the journal writes it.
constexpr CsvForm kQuotedOneLine{
    .separator = ',', .quoteEveryField = true, .lineBreaksAsBlanks = true};

struct TextCase {
  std::string name;
  std::wstring text;
  std::string asNeeded;       // the field in kAsNeeded
  std::string quotedOneLine;  // the field in kQuotedOneLine
};
void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.name;
}

// Texts come from the device, the network and the operator: one that starts
// like a formula must reach a spreadsheet as text.
const TextCase kTextCases[] = {
    {"Hyperlink", L"=HYPERLINK(\"http://x.invalid\",\"TIM\")",
     "\"'=HYPERLINK(\"\"http://x.invalid\"\",\"\"TIM\"\")\"",
     "\"'=HYPERLINK(\"\"http://x.invalid\"\",\"\"TIM\"\")\""},
    {"Plus", L"+39", "'+39", "\"'+39\""},
    {"Minus", L"-x", "'-x", "\"'-x\""},
    {"MinusNumber", L"-79", "'-79", "\"'-79\""},
    {"At", L"@SUM(A1:A2)", "'@SUM(A1:A2)", "\"'@SUM(A1:A2)\""},
    {"Tab", L"\t=1+1", "'\t=1+1", "\"'\t=1+1\""},
    // The mark goes in before the break becomes a blank.
    {"CarriageReturn", L"\r=1+1", "\"'\r=1+1\"", "\"' =1+1\""},
    {"FormulaWithComma", L"=SUM(1,2)", "\"'=SUM(1,2)\"", "\"'=SUM(1,2)\""},
    {"Plain", L"TIM", "TIM", "\"TIM\""},
    {"SignInside", L"TIM = Vodafone + 1", "TIM = Vodafone + 1", "\"TIM = Vodafone + 1\""},
    {"LeadingBlankThenSign", L" =1", " =1", "\" =1\""},
    {"Comma", L"Rete, Uno", "\"Rete, Uno\"", "\"Rete, Uno\""},
    {"Quotes", L"La \"Rete\"", "\"La \"\"Rete\"\"\"", "\"La \"\"Rete\"\"\""},
    // A text that already starts with the mark takes one more, which is what
    // reading it back takes away.
    {"MarkBeforeFormula", L"'=IT001E00000001", "''=IT001E00000001", "\"''=IT001E00000001\""},
    {"TwoMarksBeforeFormula", L"''+1", "'''+1", "\"'''+1\""},
    {"MarkBeforePlainText", L"'IT001", "'IT001", "\"'IT001\""},
    {"TwoLines", L"Impossibile leggere\nProseguire?", "\"Impossibile leggere\nProseguire?\"",
     "\"Impossibile leggere Proseguire?\""},
    {"Utf8", L"Citt\u00e0 \u20ac", "Citt\xC3\xA0 \xE2\x82\xAC", "\"Citt\xC3\xA0 \xE2\x82\xAC\""},
    {"Empty", L"", "", "\"\""},
};

class CsvTextField : public ::testing::TestWithParam<TextCase> {};

TEST_P(CsvTextField, StaysTextInBothForms) {
  EXPECT_EQ(CsvLine(kAsNeeded).Text(GetParam().text).Line(), GetParam().asNeeded);
  EXPECT_EQ(CsvLine(kQuotedOneLine).Text(GetParam().text).Line(), GetParam().quotedOneLine);
}

// Every text written reads back as it was given, through the reader of the
// report's rerun.
TEST_P(CsvTextField, ReadsBackEqual) {
  const std::wstring& text = GetParam().text;
  const std::wstring line = Utf8ToWide(CsvLine(kAsNeeded).Text(text).Field("end").Line());
  CsvRecords records(line, L',');
  CsvRecord record;
  ASSERT_TRUE(records.Next(record));
  ASSERT_EQ(record.cells.size(), 2u);
  EXPECT_EQ(CsvTextValue(record.cells[0]), text);
}

INSTANTIATE_TEST_SUITE_P(Texts, CsvTextField, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return info.param.name; });

// The separator between fields only; numbers never take the text mark or quotes.
TEST(CsvLineTest, FieldsTextsAndNumbersInOrder) {
  const auto line = [](const CsvForm& form) {
    return CsvLine(form).Field("a;b").Number(std::nullopt).Number(-79).Text(L"-x").Number(0).Line();
  };
  EXPECT_EQ(line(CsvForm{.separator = ';'}), "\"a;b\";;-79;'-x;0");
  EXPECT_EQ(line(kAsNeeded), "a;b,,-79,'-x,0");
  EXPECT_EQ(line(kQuotedOneLine), "\"a;b\",,-79,\"'-x\",0");
  EXPECT_EQ(CsvLine(kAsNeeded).Line(), "");
}

// 2026-03-05 07:08:09.250 UTC: 08:08:09 in Rome in winter.
const std::chrono::system_clock::time_point kTime =
    std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + 7h + 8min + 9s + 250ms;

TEST(CsvTimeTest, UtcWithMillisecondsAndTheThreeLocalForms) {
  EXPECT_EQ(IsoUtcTime(kTime), "2026-03-05T07:08:09.250Z");
  EXPECT_EQ(LocalTimeText(kTime, kJournalLocalTime, RomeInWinter), "2026-03-05 08:08:09");
  EXPECT_EQ(LocalTimeText(kTime, kItalianLocalTime, RomeInWinter), "05/03/2026 08:08:09");
  EXPECT_EQ(LocalTimeText(kTime, kFileNameLocalTime, RomeInWinter), "20260305-080809");
}

// The local day and month follow the local time, not the UTC one.
TEST(CsvTimeTest, TheLocalDayFollowsTheLocalTime) {
  const auto lastMillisecond =
      std::chrono::sys_days{std::chrono::year{2028} / 2 / 29} + 23h + 59min + 59s + 999ms;
  EXPECT_EQ(IsoUtcTime(lastMillisecond), "2028-02-29T23:59:59.999Z");
  EXPECT_EQ(LocalTimeText(lastMillisecond, kItalianLocalTime, RomeInWinter), "01/03/2028 00:59:59");
}

}  // namespace
}  // namespace tavio::test
