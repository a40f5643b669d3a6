// "Salva CSV ..." for a spreadsheet set to Italian: ";" between fields, a
// UTF-8 mark, the local time beside the UTC one, formulas kept as text.
#include "operations/SpreadsheetCsv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FixedTimeZone.h"

namespace tavio::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

// 2026-03-01T08:30:00Z.
constexpr system_clock::time_point kMorning{seconds(1772353800)};

// Input and output states are the same in each reading; only the columns the cases vary are
// parameters. A number without a value stands for one the device did not give.
StatusReading Reading(system_clock::time_point time, std::wstring operatorName,
                      std::optional<int> rssi, std::optional<int> ber, std::optional<int> dbm) {
  return {time, L"ALTO", L"ASSENTE", std::move(operatorName), rssi, ber, dbm};
}

struct LineCase {
  std::string name;
  StatusReading reading;
  std::string line;
};

// The UTC field keeps milliseconds and the local one drops them: 08:30:02.100 becomes 09:30:02.
// Three absent numbers leave three empty fields, so the line ends in three semicolons and the
// column count stays the same. Quotes appear only where a field holds a semicolon or a quote. In
// the last case, one hour ahead of 23:59:59 on 29 February 2028 is already 1 March.
const LineCase kLineCases[] = {
    {"Plain", Reading(kMorning + milliseconds(2100), L"I TIM", 17, 99, -79),
     "2026-03-01T08:30:02.100Z;01/03/2026 09:30:02;ALTO;ASSENTE;I TIM;17;99;-79"},
    {"AbsentValuesEmpty",
     Reading(kMorning, L"Nessuna rete", std::nullopt, std::nullopt, std::nullopt),
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;Nessuna rete;;;"},
    // A comma is no separator here; a semicolon is.
    {"CommaPlain", Reading(kMorning, L"Rete, Uno", 31, 0, -51),
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;Rete, Uno;31;0;-51"},
    {"SemicolonQuoted", Reading(kMorning, L"Rete; Uno", 31, 0, -51),
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;\"Rete; Uno\";31;0;-51"},
    {"QuotesDoubled", Reading(kMorning, L"La \"Rete\"", 0, 7, -113),
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;\"La \"\"Rete\"\"\";0;7;-113"},
    // The formula rule's wiring (its cases in CsvTextTest).
    {"FormulaKeptAsText", Reading(kMorning, L"=1+1", 20, 0, -73),
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;'=1+1;20;0;-73"},
    {"Utf8", Reading(kMorning, L"Città €", 20, 0, -73),
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;Citt\xC3\xA0 "
     "\xE2\x82\xAC;20;0;-73"},
    // The local day and month follow the local time, not the UTC one.
    {"LocalDayAfterUtcMidnight",
     Reading(system_clock::time_point(seconds(1835481599) + milliseconds(999)), L"I TIM", 16, 0,
             -81),
     "2028-02-29T23:59:59.999Z;01/03/2028 00:59:59;ALTO;ASSENTE;I TIM;16;0;-81"},
};

class SpreadsheetCsvLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SpreadsheetCsvLine, ColumnsInOrder) {
  // The zone is passed in as a fixed UTC+1, so the local column does not depend on the machine
  // that runs the test.
  EXPECT_EQ(FormatSpreadsheetCsvLine(GetParam().reading, RomeInWinter), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(SpreadsheetCsv, SpreadsheetCsvLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return info.param.name; });

TEST(SpreadsheetCsvTest, MarkHeaderThenOneLinePerReadingEachEndedByCrLf) {
  // The readings and their expected lines come from the table above, so this test is only about
  // how a file is put together.
  const std::vector<StatusReading> readings = {kLineCases[0].reading, kLineCases[1].reading};
  EXPECT_EQ(SpreadsheetCsvHeader(), "ora UTC;ora locale;ingresso;uscita;gestore;rssi;ber;dBm");
  // The mark stands once, before the header; the last line is ended as well.
  EXPECT_EQ(FormatSpreadsheetCsv(readings, RomeInWinter), "\xEF\xBB\xBF" + SpreadsheetCsvHeader() +
                                                              "\r\n" + kLineCases[0].line + "\r\n" +
                                                              kLineCases[1].line + "\r\n");
  // Without readings the file still has its mark and header, so it opens with its columns named.
  EXPECT_EQ(FormatSpreadsheetCsv({}, RomeInWinter),
            "\xEF\xBB\xBF" + SpreadsheetCsvHeader() + "\r\n");
}

// The plain form for scripts stays as it was.
TEST(SpreadsheetCsvTest, TheScriptsFormKeepsCommas) {
  // The same reading without the local time column and with commas between the fields. A program
  // that reads this form relies on its column order, so changes to the spreadsheet form must not
  // reach it.
  EXPECT_EQ(FormatStatusCsvLine(kLineCases[0].reading),
            "2026-03-01T08:30:02.100Z,ALTO,ASSENTE,I TIM,17,99,-79");
}

}  // namespace
}  // namespace tavio::test
