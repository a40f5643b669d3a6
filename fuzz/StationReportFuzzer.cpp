// A station report of any bytes, as a rerun reads it for the rows already done.
// Properties: it never fails and every POD code it gives is non-empty; a
// byte-order mark in front changes nothing; and a report the station itself
// wrote gives back exactly the POD codes of its units whose verdict is "OK",
// whatever those codes hold (the fuzz bytes make a few units: their codes,
// and which of them ended OK). Left out of the last: codes with a control
// character or blanks around them (no units file lets one through).

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "base/UnicodeSpace.h"
#include "config/ConfigChecks.h"
#include "fuzz/FuzzCheck.h"
#include "station/StationReport.h"
#include "station/UnitRecord.h"

namespace {

bool WrittenAsIs(std::wstring_view pod) {
  return !tavio::CheckNoControlCharacters(pod) && tavio::TrimUnicodeSpace(pod) == pod;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);

  const std::set<std::wstring> pods = tavio::ReadProvisionedPods(input);
  for (const std::wstring& pod : pods) {
    FUZZ_CHECK(!pod.empty());
  }
  if (!input.starts_with("\xEF\xBB\xBF")) {
    FUZZ_CHECK(tavio::ReadProvisionedPods("\xEF\xBB\xBF" + std::string(input)) == pods);
  }

  // The first byte: which units ended OK (one bit each); the rest, split at
  // NUL bytes: their POD codes.
  if (input.empty()) {
    return 0;
  }
  const unsigned verdicts = static_cast<unsigned char>(input[0]);
  std::string_view codes = input.substr(1);
  std::string report = "\xEF\xBB\xBF" + tavio::StationReportHeader() + "\r\n";
  std::set<std::wstring> expected;
  for (int unit = 0; unit < 8 && !codes.empty(); ++unit) {
    const std::size_t end = codes.find('\0');
    tavio::UnitRecord record;
    record.row = unit + 2;
    record.port = L"COM3";
    record.podCode = tavio::Utf8ToWide(codes.substr(0, end));
    codes.remove_prefix(end == std::string_view::npos ? codes.size() : end + 1);
    if (!WrittenAsIs(record.podCode)) {
      continue;
    }
    record.ok = (verdicts >> unit & 1U) != 0;
    record.verdict = record.ok ? L"OK" : L"Invio configurazione: invio non riuscito";
    if (record.ok && !record.podCode.empty()) {
      expected.insert(record.podCode);
    }
    report += tavio::FormatStationReportLine(record) + "\r\n";
  }
  FUZZ_CHECK(tavio::ReadProvisionedPods(report) == expected);
  return 0;
}
