/*
 * Formats one reading as a comma-separated row, the UTC time before the shared fields.
 */
#include "operations/StatusCsv.h"

namespace tavio {

std::string StatusCsvHeader() {
  return "time,input,output,operator,rssi,ber,dBm";
}

std::string FormatStatusCsvLine(const StatusReading& reading) {
  CsvLine line(CsvForm{.separator = ','});
  line.Field(IsoUtcTime(reading.time));
  AddReadingFields(line, reading);
  return line.Line();
}

// Both headers end with these six columns in this order, so a change here must be made in both.
void AddReadingFields(CsvLine& line, const StatusReading& reading) {
  line.Text(reading.input).Text(reading.output).Text(reading.operatorName);
  line.Number(reading.rssi).Number(reading.ber).Number(reading.dbm);
}

}  // namespace tavio
