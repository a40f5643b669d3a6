// A units file of any bytes, read over the factory configuration.
// Properties: a file is accepted with units or refused with faults, never
// both nor neither; every unit's configuration is one the dialog would store
// (every field passes its check, the POD code is there and no two units share
// one, in any case), fits the configuration file, and rows are numbered in
// order below the header; a UTF-8 file reads the same with a byte-order mark.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "config/ConfigChecks.h"
#include "config/ConfigData.h"
#include "config/ConfigFields.h"
#include "config/ConfigText.h"
#include "station/UnitsFile.h"
#include "fuzz/FuzzCheck.h"

namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    }
  }
  return text;
}

bool SameRead(const tavio::UnitsFileRead& a, const tavio::UnitsFileRead& b) {
  if (a.columns != b.columns || a.faults != b.faults || a.rows.size() != b.rows.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    if (a.rows[i].row != b.rows[i].row || a.rows[i].config != b.rows[i].config ||
        a.rows[i].simNumber != b.rows[i].simNumber ||
        a.rows[i].otherCells != b.rows[i].otherCells) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  static const tavio::ConfigData base = [] {
    tavio::ConfigData data;
    tavio::SetDefaults(data);
    return data;
  }();

  const tavio::UnitsFileRead read = tavio::ReadUnitsFile(input, base);
  FUZZ_CHECK(read.rows.empty() != read.faults.empty());
  FUZZ_CHECK(read.faults.size() <= tavio::kMaxUnitsFileFaults + 1);
  for (const tavio::UnitsFileFault& fault : read.faults) {
    FUZZ_CHECK(fault.row >= 0 && !fault.reason.empty());
  }

  std::set<std::wstring> pods;
  int lastRow = 1;
  for (const tavio::UnitsFileRow& row : read.rows) {
    FUZZ_CHECK(row.row > lastRow);
    lastRow = row.row;
    for (const tavio::ConfigField& field : tavio::kConfigFields) {
      FUZZ_CHECK(!tavio::CheckFieldValue(field, row.config.*field.member));
    }
    FUZZ_CHECK(row.config.Callers == tavio::NormalizeCallers(row.config.Callers));
    FUZZ_CHECK(pods.insert(Lower(row.PodCode())).second);
    static tavio::ConfigText text;
    FUZZ_CHECK(tavio::FormatConfigText(row.config, text));
  }

  if (!input.starts_with("\xEF\xBB\xBF")) {
    const std::string marked = "\xEF\xBB\xBF" + std::string(input);
    const tavio::UnitsFileRead withMark = tavio::ReadUnitsFile(marked, base);
    if (marked.size() <= tavio::kMaxUnitsFileBytes) {
      // Marked, the file is UTF-8 whatever it holds; unmarked too when it is
      // well-formed UTF-8 (U+FFFD marks where it is not).
      if (tavio::Utf8ToWide(input).find(L'\xFFFD') == std::wstring::npos) {
        FUZZ_CHECK(SameRead(read, withMark));
      }
    }
  }
  return 0;
}
