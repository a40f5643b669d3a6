#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/CsvText.h"

namespace tavio {

// One completed test-mode pass: what the dialog shows, and the signal's raw values.
struct StatusReading {
  std::chrono::system_clock::time_point time;  // when the pass completed
  std::wstring input;                          // "ALTO", "BASSO" or "N/A"
  std::wstring output;                         // "PRESENTE", "ASSENTE" or "N/A"
  std::wstring operatorName;                   // the operator or "Nessuna rete"
  std::optional<int> rssi;                     // of the "+CSQ:" reply, when it gave one
  std::optional<int> ber;                      // of the "+CSQ:" reply, when it gave one
  std::optional<int> dbm;                      // absent when the level shows " N/A"

  bool operator==(const StatusReading&) const = default;
};

// The readings as comma-separated values for scripts (`status --csv`):
// "time,input,output,operator,rssi,ber,dBm", the time as IsoUtcTime writes
// it, the texts (input, output, operator) under CsvLine's formula rule,
// absent values empty, a field quoted only when it must be (CsvText.h).
// Header and line come without a line end.
std::string StatusCsvHeader();
std::string FormatStatusCsvLine(const StatusReading& reading);

// The fields after the time, as both CSV forms of the readings write them.
void AddReadingFields(CsvLine& line, const StatusReading& reading);

}  // namespace tavio
