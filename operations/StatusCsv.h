#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// The readings as comma-separated values: "time,input,output,operator,rssi,ber,dBm",
// the time in ISO 8601 UTC with milliseconds, texts in UTF-8, absent values
// empty, a field with a comma, quote or line break quoted with its quotes
// doubled. A text (input, output, operator) that starts with "=", "+", "-",
// "@", TAB or CR gets a leading "'", so that a spreadsheet never evaluates it
// as a formula; the numbers (rssi, ber, dBm, "-79" included) are written as
// plain numbers. Header and line come without a line end.
std::string StatusCsvHeader();
std::string FormatStatusCsvLine(const StatusReading& reading);
// The header and every reading, each line ended by CR LF.
std::string FormatStatusCsv(std::span<const StatusReading> readings);

// A text as a spreadsheet must keep it: one that starts like a formula (with
// "=", "+", "-", "@", TAB or CR) gets a leading "'", which spreadsheets read
// as a text marker and never evaluate.
std::string SpreadsheetText(std::string_view text);
// Appends `field` to a CSV line, quoted with its quotes doubled when it holds
// `separator`, a quote or a line break.
void AppendCsvField(std::string& line, std::string_view field, char separator);
// Appends `field` to a CSV line always quoted, its quotes doubled.
void AppendQuotedCsvField(std::string& line, std::string_view field);
// Appends a number as it is, nothing when it is absent.
void AppendCsvNumber(std::string& line, const std::optional<int>& value);

// Opens a UTF-8 file that spreadsheets on Windows should not read in the
// ANSI code page.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// "2026-03-01T08:30:02.100Z".
std::string IsoUtcTime(std::chrono::system_clock::time_point time);

}  // namespace tavio
