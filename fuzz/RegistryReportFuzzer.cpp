// A station report of any bytes, as the registry imports it.
// Properties: it never fails, a line's verdict is OK exactly when it says
// "OK", and a byte-order mark in front changes nothing; and a report the
// station itself wrote gives back each unit's end, row, port, SIM, verdict
// and POD code (one without blanks around it, which a rerun drops) whatever
// they hold (the fuzz bytes make a few units: the rest after the
// first byte, split at NUL bytes, gives their texts; the first byte's bits
// which of them ended OK).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"
#include "base/CsvText.h"
#include "base/UnicodeSpace.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/WrittenText.h"
#include "registry/RegistryImport.h"
#include "station/StationReport.h"
#include "station/UnitRecord.h"

namespace {

using tavio::fuzz::AsWritten;
using tavio::fuzz::ReadBack;

bool SameLines(const std::vector<tavio::ReportLine>& a, const std::vector<tavio::ReportLine>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const tavio::ReportLine& x, const tavio::ReportLine& y) {
                      return x.row == y.row && x.endedMs == y.endedMs && x.port == y.port &&
                             x.podCode == y.podCode && x.simNumber == y.simNumber &&
                             x.verdict == y.verdict && x.ok == y.ok &&
                             x.csqMeanTenths == y.csqMeanTenths && x.durationMs == y.durationMs;
                    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);

  const tavio::LinesRead<tavio::ReportLine> read = tavio::ReadReportLines(input);
  FUZZ_CHECK(!read.fault || read.lines.empty());
  for (const tavio::ReportLine& line : read.lines) {
    FUZZ_CHECK(line.ok == (tavio::TrimUnicodeSpace(line.verdict) == L"OK"));
    FUZZ_CHECK(line.durationMs >= 0);
  }
  if (!input.starts_with(tavio::kUtf8ByteOrderMark)) {
    const auto marked =
        tavio::ReadReportLines(std::string(tavio::kUtf8ByteOrderMark) + std::string(input));
    FUZZ_CHECK(SameLines(marked.lines, read.lines) && marked.fault == read.fault);
  }

  if (input.empty()) {
    return 0;
  }
  const unsigned verdicts = static_cast<unsigned char>(input[0]);
  const std::vector<std::wstring> texts = tavio::fuzz::TextsAtNuls(input.substr(1), 32);
  std::string report = std::string(tavio::kUtf8ByteOrderMark) + tavio::StationReportHeader() +
                       std::string(tavio::kCsvLineEnd);
  std::vector<tavio::UnitRecord> records;
  const auto start = std::chrono::sys_days(std::chrono::year(2026) / 12 / 14);
  for (std::size_t at = 0; at + 4 <= texts.size() && records.size() < 8; at += 4) {
    tavio::UnitRecord record;
    record.ended = start + std::chrono::milliseconds(7654321 * (at + 1));
    record.started = record.ended - std::chrono::milliseconds(1500 * at);
    record.row = static_cast<int>(records.size()) + 2;
    record.port = texts[at];
    record.podCode = texts[at + 1];
    record.simNumber = texts[at + 2];
    record.ok = (verdicts >> records.size() & 1U) != 0;
    record.verdict = record.ok ? L"OK" : texts[at + 3];
    report += tavio::FormatStationReportLine(record) + std::string(tavio::kCsvLineEnd);
    records.push_back(std::move(record));
  }
  const tavio::LinesRead<tavio::ReportLine> written = tavio::ReadReportLines(report);
  FUZZ_CHECK(!written.fault && written.unreadable == 0 && written.lines.size() == records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const tavio::UnitRecord& record = records[i];
    const tavio::ReportLine& line = written.lines[i];
    FUZZ_CHECK(
        line.endedMs ==
        std::chrono::floor<std::chrono::milliseconds>(record.ended).time_since_epoch().count());
    FUZZ_CHECK(ReadBack(line.port, record.port));
    FUZZ_CHECK(ReadBack(line.simNumber, record.simNumber));
    FUZZ_CHECK(ReadBack(line.verdict, record.verdict));
    // Blanks around a code would be dropped before its text mark is looked at.
    const std::wstring pod = AsWritten(record.podCode);
    if (tavio::TrimUnicodeSpace(pod) == pod) {
      FUZZ_CHECK(ReadBack(line.podCode, record.podCode));
    }
    FUZZ_CHECK(line.unitsRow == record.row);
    if (record.ok) {
      FUZZ_CHECK(line.ok);
    }
  }
  return 0;
}
