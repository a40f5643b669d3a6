/*
 * Turns readings into semicolon-separated rows, each opening with the UTC and local times and
 * closing with the fields shared with the comma form.
 */
#include "operations/SpreadsheetCsv.h"

namespace tavio {

std::string SpreadsheetCsvHeader() {
  return "ora UTC;ora locale;ingresso;uscita;gestore;rssi;ber;dBm";
}

std::string FormatSpreadsheetCsvLine(const StatusReading& reading, const LocalTimeOf& localTime) {
  CsvLine line(CsvForm{.separator = ';'});
  line.Field(IsoUtcTime(reading.time));
  line.Field(LocalTimeText(reading.time, kItalianLocalTime, localTime));
  AddReadingFields(line, reading);
  return line.Line();
}

std::string FormatSpreadsheetCsv(std::span<const StatusReading> readings,
                                 const LocalTimeOf& localTime) {
  std::string csv(kUtf8ByteOrderMark);
  csv += SpreadsheetCsvHeader();
  csv += kCsvLineEnd;
  // An empty span leaves just the mark and the header line; otherwise the last row gets its line
  // end too.
  for (const StatusReading& reading : readings) {
    csv += FormatSpreadsheetCsvLine(reading, localTime);
    csv += kCsvLineEnd;
  }
  return csv;
}

}  // namespace tavio
