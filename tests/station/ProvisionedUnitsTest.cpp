// The units a station report shows as OK, read back for their labels: the
// POD code, the SIM number and the end of each, from the report as the
// station writes it and as a spreadsheet may have saved it again.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/CsvText.h"
#include "station/StationReport.h"
#include "tests/support/TempDir.h"

namespace tavio {
namespace {

// A unit as the test expects it: its end as IsoUtcTime writes it, or empty.
struct ExpectedUnit {
  std::wstring podCode;
  std::wstring simNumber;
  std::string endedUtc;

  friend bool operator==(const ExpectedUnit&, const ExpectedUnit&) = default;
};

void PrintTo(const ExpectedUnit& unit, std::ostream* out) {
  *out << '{' << testing::PrintToString(unit.podCode) << ", "
       << testing::PrintToString(unit.simNumber) << ", "
       << (unit.endedUtc.empty() ? "no end" : unit.endedUtc) << '}';
}

std::vector<ExpectedUnit> AsExpected(const std::vector<ProvisionedUnit>& units) {
  std::vector<ExpectedUnit> shown;
  for (const ProvisionedUnit& unit : units) {
    shown.push_back({unit.podCode, unit.simNumber, unit.ended ? IsoUtcTime(*unit.ended) : ""});
  }
  return shown;
}

std::chrono::system_clock::time_point At(int hour, int minute) {
  using namespace std::chrono;
  return sys_days(2026y / December / 14) + hours(hour) + minutes(minute) + seconds(3) +
         milliseconds(412);
}

// A report line as the station writes it.
std::string Line(const std::wstring& pod, const std::wstring& sim, bool ok,
                 std::chrono::system_clock::time_point ended) {
  UnitRecord record;
  record.port = L"COM3";
  record.row = 2;
  record.podCode = pod;
  record.simNumber = sim;
  record.ok = ok;
  record.verdict = ok ? L"OK" : L"Rilettura: il Tavio conserva valori diversi (numeri)";
  record.started = ended - std::chrono::seconds(40);
  record.ended = ended;
  return FormatStationReportLine(record) + "\r\n";
}

const std::string kReport = std::string(kUtf8ByteOrderMark) + StationReportHeader() + "\r\n";

struct ReportCase {
  const char* name;
  std::string text;
  std::vector<ExpectedUnit> units;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadProvisionedUnitsTest : public testing::TestWithParam<ReportCase> {};

TEST_P(ReadProvisionedUnitsTest, GivesEachOkUnitWithItsSimAndEnd) {
  EXPECT_EQ(AsExpected(ReadProvisionedUnits(GetParam().text)), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadProvisionedUnitsTest,
    testing::Values(
        ReportCase{"Empty", "", {}}, ReportCase{"HeaderOnly", kReport, {}},
        // The SIM's leading "+" is written with the formula rule's mark: read without it.
        ReportCase{"AsTheStationWritesIt",
                   kReport + Line(L"IT001E00000001", L"+393330000001", true, At(21, 15)) +
                       Line(L"IT001E00000002", L"+393330000002", false, At(21, 16)) +
                       Line(L"IT001E00000003", L"", true, At(21, 17)),
                   {{L"IT001E00000001", L"+393330000001", "2026-12-14T21:15:03.412Z"},
                    {L"IT001E00000003", L"", "2026-12-14T21:17:03.412Z"}}},
        // Failed first, then OK on another unit; then OK again on a third
        // unit, in another case: the last OK line stands for the POD code.
        ReportCase{"ProvisionedAgain",
                   kReport + Line(L"IT001E00000001", L"+391", false, At(9, 0)) +
                       Line(L"IT001E00000001", L"+392", true, At(9, 5)) +
                       Line(L"IT001E00000009", L"+399", true, At(9, 6)) +
                       Line(L"it001e00000001", L"+393", true, At(9, 10)),
                   {{L"IT001E00000009", L"+399", "2026-12-14T09:06:03.412Z"},
                    {L"it001e00000001", L"+393", "2026-12-14T09:10:03.412Z"}}},
        // Saved again by a spreadsheet: "," between cells, columns moved,
        // no "ora UTC" (so no end), the text mark gone.
        ReportCase{"SavedAgainBySpreadsheet",
                   "esito,numero SIM,\"codice POD\"\r\n"
                   "OK,+39001,IT1\r\n"
                   "\"Misura segnale: CSQ medio 4,0\",+39002,IT2\r\n"
                   "OK,,IT3\r\n",
                   {{L"IT1", L"+39001", ""}, {L"IT3", L"", ""}}},
        // A time the spreadsheet rewrote in its own form is no end.
        ReportCase{"TimeRewritten",
                   "ora UTC;codice POD;numero SIM;esito\r\n"
                   "14/12/2026 21:15;IT1;+39001;OK\r\n"
                   "2026-12-14T21:15:03.412Z;IT2;+39002;OK\r\n"
                   "2026-13-14T21:15:03.412Z;IT3;+39003;OK\r\n",
                   {{L"IT1", L"+39001", ""},
                    {L"IT2", L"+39002", "2026-12-14T21:15:03.412Z"},
                    {L"IT3", L"+39003", ""}}},
        ReportCase{"NotAReport", "codice;numeri\r\nIT1;333\r\n", {}},
        ReportCase{"LineWithoutPod", "codice POD;numero SIM;esito\r\n;+39001;OK\r\n", {}}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(LoadProvisionedUnitsTest, ReadsTheFileAndGivesNothingWithoutOne) {
  const test::TempDir folder("tavio-provisioned");
  const std::filesystem::path report = folder.Path() / "registro.csv";
  EXPECT_TRUE(LoadProvisionedUnits(report).empty());
  std::ofstream(report, std::ios::binary)
      << kReport + Line(L"IT001E00000001", L"+393330000001", true, At(21, 15));
  EXPECT_EQ(AsExpected(LoadProvisionedUnits(report)),
            (std::vector<ExpectedUnit>{
                {L"IT001E00000001", L"+393330000001", "2026-12-14T21:15:03.412Z"}}));
}

}  // namespace
}  // namespace tavio
