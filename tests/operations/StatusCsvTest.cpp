// The readings of test mode in both CSV forms: the plain comma form for
// scripts and the one for a spreadsheet set to Italian.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "operations/SpreadsheetCsv.h"
#include "operations/StatusCsv.h"
#include "operations/StatusReplies.h"
#include "tests/support/FixedTimeZone.h"

namespace tavio::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

// 2026-03-01T08:30:00Z.
constexpr system_clock::time_point kMorning{seconds(1772353800)};

struct QualityCase {
  std::string name;
  std::wstring reply;
  std::optional<int> rssi;
  std::optional<int> ber;
};

class CsqQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(CsqQuality, RssiAndBerAsTheDeviceGaveThem) {
  const SignalQuality quality = ParseSignalQuality(GetParam().reply);
  EXPECT_EQ(quality.rssi, GetParam().rssi);
  EXPECT_EQ(quality.ber, GetParam().ber);
}

const QualityCase kQualityCases[] = {
    {"Both", L"\r\n+CSQ: 17,99\r\n\r\nOK\r\n", 17, 99},
    {"AfterEcho", L"csq\r\r\n+CSQ: 5,3\r\nOK", 5, 3},
    {"UnknownRssiKept", L"+CSQ: 99,99\r\nOK", 99, 99},
    {"NoBer", L"+CSQ: 17\r\nOK\r\n", 17, std::nullopt},
    {"BerWithoutDigits", L"+CSQ: 17,\r\nOK\r\n", 17, std::nullopt},
    // The signal text reads an rssi without digits as 0; the reading agrees with it.
    {"RssiWithoutDigits", L"+CSQ: abc,2", 0, 2},
    {"MarkerOnly", L"+CSQ:", std::nullopt, std::nullopt},
    {"NoMarker", L"\r\nERROR\r\n", std::nullopt, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(StatusCsv, CsqQuality, ::testing::ValuesIn(kQualityCases),
                         [](const auto& info) { return info.param.name; });

struct LineCase {
  std::string name;
  StatusReading reading;
  std::string line;
};

StatusReading Reading(system_clock::time_point time, std::wstring operatorName,
                      std::optional<int> rssi, std::optional<int> ber, std::optional<int> dbm) {
  return {time, L"ALTO", L"ASSENTE", std::move(operatorName), rssi, ber, dbm};
}

const LineCase kStatusLines[] = {
    {"Plain", Reading(kMorning + milliseconds(2100), L"I TIM", 17, 99, -79),
     "2026-03-01T08:30:02.100Z,ALTO,ASSENTE,I TIM,17,99,-79"},
    {"NotAvailableLeavesDbmEmpty", Reading(kMorning, L"Nessuna rete", 99, 99, std::nullopt),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,Nessuna rete,99,99,"},
    {"NoCsqValues", Reading(kMorning, L"I TIM", std::nullopt, std::nullopt, std::nullopt),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,I TIM,,,"},
    {"CommaQuoted", Reading(kMorning, L"Rete, Uno", 31, 0, -51),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,\"Rete, Uno\",31,0,-51"},
    {"QuotesDoubled", Reading(kMorning, L"La \"Rete\"", 0, 7, -113),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,\"La \"\"Rete\"\"\",0,7,-113"},
    {"LineBreakQuoted", Reading(kMorning, L"A\r\nB", 1, 0, -111),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,\"A\r\nB\",1,0,-111"},
    {"Utf8", Reading(kMorning, L"Città €", 20, 0, -73),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,Citt\xC3\xA0 \xE2\x82\xAC,20,0,-73"},
    // 2028-02-29T23:59:59.999Z: a leap day, the last millisecond before midnight.
    {"LeapDayBeforeMidnight",
     Reading(system_clock::time_point(seconds(1835481599) + milliseconds(999)), L"I TIM", 16, 0,
             -81),
     "2028-02-29T23:59:59.999Z,ALTO,ASSENTE,I TIM,16,0,-81"},
};

class StatusCsvLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(StatusCsvLine, ColumnsInOrder) {
  EXPECT_EQ(FormatStatusCsvLine(GetParam().reading), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(StatusCsv, StatusCsvLine, ::testing::ValuesIn(kStatusLines),
                         [](const auto& info) { return info.param.name; });

// The texts follow CsvLine's formula rule (its cases in CsvTextTest).
TEST(StatusCsvTest, AFormulaLikeOperatorStaysTextAndTheNumbersStayNumbers) {
  const StatusReading reading =
      Reading(kMorning, L"=HYPERLINK(\"http://x.invalid\",\"TIM\")", 17, 99, -79);
  EXPECT_EQ(FormatStatusCsvLine(reading),
            "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,"
            "\"'=HYPERLINK(\"\"http://x.invalid\"\",\"\"TIM\"\")\",17,99,-79");
}

// The numeric columns are never guarded: a negative level stays a number.
TEST(StatusCsvTest, NumbersAreWrittenAsPlainNumbers) {
  for (const int dbm : {-113, -111, -79, -51}) {
    const StatusReading reading = Reading(kMorning, L"-", 0, 0, dbm);
    EXPECT_EQ(FormatStatusCsvLine(reading),
              "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,'-,0,0," + std::to_string(dbm));
  }
}

TEST(StatusCsvTest, Header) {
  EXPECT_EQ(StatusCsvHeader(), "time,input,output,operator,rssi,ber,dBm");
}

// "Salva CSV ..." for a spreadsheet set to Italian: ";" between fields, a
// UTF-8 mark, the local time beside the UTC one, formulas kept as text.
const LineCase kSpreadsheetLines[] = {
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
  EXPECT_EQ(FormatSpreadsheetCsvLine(GetParam().reading, RomeInWinter), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(SpreadsheetCsv, SpreadsheetCsvLine, ::testing::ValuesIn(kSpreadsheetLines),
                         [](const auto& info) { return info.param.name; });

TEST(SpreadsheetCsvTest, MarkHeaderThenOneLinePerReadingEachEndedByCrLf) {
  const std::vector<StatusReading> readings = {kSpreadsheetLines[0].reading,
                                               kSpreadsheetLines[1].reading};
  EXPECT_EQ(SpreadsheetCsvHeader(), "ora UTC;ora locale;ingresso;uscita;gestore;rssi;ber;dBm");
  EXPECT_EQ(FormatSpreadsheetCsv(readings, RomeInWinter),
            "\xEF\xBB\xBF" + SpreadsheetCsvHeader() + "\r\n" + kSpreadsheetLines[0].line + "\r\n" +
                kSpreadsheetLines[1].line + "\r\n");
  EXPECT_EQ(FormatSpreadsheetCsv({}, RomeInWinter),
            "\xEF\xBB\xBF" + SpreadsheetCsvHeader() + "\r\n");
}

// The plain form for scripts stays as it was.
TEST(SpreadsheetCsvTest, TheScriptsFormKeepsCommas) {
  EXPECT_EQ(FormatStatusCsvLine(kSpreadsheetLines[0].reading),
            "2026-03-01T08:30:02.100Z,ALTO,ASSENTE,I TIM,17,99,-79");
}

}  // namespace
}  // namespace tavio::test
