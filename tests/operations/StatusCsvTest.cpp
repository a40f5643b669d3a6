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
void PrintTo(const QualityCase& c, std::ostream* out) {
  *out << c.name;
}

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

// One reading in both forms: the plain one for scripts and "Salva CSV ..."
// for a spreadsheet set to Italian (";" between fields, the local time beside
// the UTC one).
struct LineCase {
  std::string name;
  StatusReading reading;
  std::string statusLine;
  std::string spreadsheetLine;  // in Rome in winter
};
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

StatusReading Reading(system_clock::time_point time, std::wstring operatorName,
                      std::optional<int> rssi, std::optional<int> ber, std::optional<int> dbm) {
  return {time, L"ALTO", L"ASSENTE", std::move(operatorName), rssi, ber, dbm};
}

const LineCase kLineCases[] = {
    {"Plain", Reading(kMorning + milliseconds(2100), L"I TIM", 17, 99, -79),
     "2026-03-01T08:30:02.100Z,ALTO,ASSENTE,I TIM,17,99,-79",
     "2026-03-01T08:30:02.100Z;01/03/2026 09:30:02;ALTO;ASSENTE;I TIM;17;99;-79"},
    {"AbsentValuesEmpty",
     Reading(kMorning, L"Nessuna rete", std::nullopt, std::nullopt, std::nullopt),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,Nessuna rete,,,",
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;Nessuna rete;;;"},
    {"NotAvailableLeavesDbmEmpty", Reading(kMorning, L"Nessuna rete", 99, 99, std::nullopt),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,Nessuna rete,99,99,",
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;Nessuna rete;99;99;"},
    {"NoCsqValues", Reading(kMorning, L"I TIM", std::nullopt, std::nullopt, std::nullopt),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,I TIM,,,",
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;I TIM;;;"},
    // Each form quotes its own separator and leaves the other one plain.
    {"Comma", Reading(kMorning, L"Rete, Uno", 31, 0, -51),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,\"Rete, Uno\",31,0,-51",
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;Rete, Uno;31;0;-51"},
    {"Semicolon", Reading(kMorning, L"Rete; Uno", 31, 0, -51),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,Rete; Uno,31,0,-51",
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;\"Rete; Uno\";31;0;-51"},
    {"QuotesDoubled", Reading(kMorning, L"La \"Rete\"", 0, 7, -113),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,\"La \"\"Rete\"\"\",0,7,-113",
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;\"La \"\"Rete\"\"\";0;7;-113"},
    {"LineBreakQuoted", Reading(kMorning, L"A\r\nB", 1, 0, -111),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,\"A\r\nB\",1,0,-111",
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;\"A\r\nB\";1;0;-111"},
    // The formula rule's wiring (its cases in CsvTextTest).
    {"FormulaKeptAsText", Reading(kMorning, L"=1+1", 20, 0, -73),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,'=1+1,20,0,-73",
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;'=1+1;20;0;-73"},
    {"Utf8", Reading(kMorning, L"Città €", 20, 0, -73),
     "2026-03-01T08:30:00.000Z,ALTO,ASSENTE,Citt\xC3\xA0 \xE2\x82\xAC,20,0,-73",
     "2026-03-01T08:30:00.000Z;01/03/2026 09:30:00;ALTO;ASSENTE;Citt\xC3\xA0 "
     "\xE2\x82\xAC;20;0;-73"},
    // 2028-02-29T23:59:59.999Z: a leap day, the last millisecond before
    // midnight; the local day and month follow the local time.
    {"LeapDayBeforeMidnight",
     Reading(system_clock::time_point(seconds(1835481599) + milliseconds(999)), L"I TIM", 16, 0,
             -81),
     "2028-02-29T23:59:59.999Z,ALTO,ASSENTE,I TIM,16,0,-81",
     "2028-02-29T23:59:59.999Z;01/03/2028 00:59:59;ALTO;ASSENTE;I TIM;16;0;-81"},
};

class CsvReading : public ::testing::TestWithParam<LineCase> {};

TEST_P(CsvReading, ColumnsInOrderInBothForms) {
  EXPECT_EQ(FormatStatusCsvLine(GetParam().reading), GetParam().statusLine);
  EXPECT_EQ(FormatSpreadsheetCsvLine(GetParam().reading, RomeInWinter), GetParam().spreadsheetLine);
}

INSTANTIATE_TEST_SUITE_P(Readings, CsvReading, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return info.param.name; });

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

TEST(SpreadsheetCsvTest, MarkHeaderThenOneLinePerReadingEachEndedByCrLf) {
  const std::vector<StatusReading> readings = {kLineCases[0].reading, kLineCases[1].reading};
  EXPECT_EQ(SpreadsheetCsvHeader(), "ora UTC;ora locale;ingresso;uscita;gestore;rssi;ber;dBm");
  EXPECT_EQ(FormatSpreadsheetCsv(readings, RomeInWinter),
            "\xEF\xBB\xBF" + SpreadsheetCsvHeader() + "\r\n" + kLineCases[0].spreadsheetLine +
                "\r\n" + kLineCases[1].spreadsheetLine + "\r\n");
  EXPECT_EQ(FormatSpreadsheetCsv({}, RomeInWinter),
            "\xEF\xBB\xBF" + SpreadsheetCsvHeader() + "\r\n");
}

}  // namespace
}  // namespace tavio::test
