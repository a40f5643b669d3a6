#include "operations/SpreadsheetCsv.h"

#include <cstdio>
#include <string_view>

#include "config/CodePage.h"
#include "operations/StatusCsv.h"

namespace tavio {
namespace {

constexpr char kSeparator = ';';

std::string ItalianDateTime(const std::tm& local) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

std::tm SystemLocalTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  return local;
}

std::string SpreadsheetCsvHeader() {
  return "ora UTC;ora locale;ingresso;uscita;gestore;rssi;ber;dBm";
}

std::string FormatSpreadsheetCsvLine(const StatusReading& reading, const LocalTimeOf& localTime) {
  std::string line = IsoUtcTime(reading.time);
  line += kSeparator;
  line += ItalianDateTime(localTime(reading.time));
  for (const std::wstring* text : {&reading.input, &reading.output, &reading.operatorName}) {
    line += kSeparator;
    AppendCsvField(line, SpreadsheetText(WideToUtf8(*text)), kSeparator);
  }
  for (const std::optional<int>* value : {&reading.rssi, &reading.ber, &reading.dbm}) {
    line += kSeparator;
    AppendCsvNumber(line, *value);
  }
  return line;
}

std::string FormatSpreadsheetCsv(std::span<const StatusReading> readings,
                                 const LocalTimeOf& localTime) {
  std::string csv(kUtf8ByteOrderMark);
  csv += SpreadsheetCsvHeader() + "\r\n";
  for (const StatusReading& reading : readings) {
    csv += FormatSpreadsheetCsvLine(reading, localTime);
    csv += "\r\n";
  }
  return csv;
}

}  // namespace tavio
