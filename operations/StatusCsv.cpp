#include "operations/StatusCsv.h"

#include <cstdio>
#include <string_view>

#include "config/CodePage.h"

namespace tavio {

std::string SpreadsheetText(std::string_view text) {
  // The formula signs, and TAB and CR, which some applications skip before
  // they look at the next character.
  constexpr std::string_view kFormulaStarts = "=+-@\t\r";
  if (!text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos) {
    return "'" + std::string(text);
  }
  return std::string(text);
}

void AppendCsvField(std::string& line, std::string_view field, char separator) {
  const char special[] = {separator, '"', '\r', '\n', '\0'};
  if (field.find_first_of(special) == std::string_view::npos) {
    line += field;
    return;
  }
  AppendQuotedCsvField(line, field);
}

void AppendCsvNumber(std::string& line, const std::optional<int>& value) {
  if (value) {
    line += std::to_string(*value);
  }
}

void AppendQuotedCsvField(std::string& line, std::string_view field) {
  line += '"';
  for (const char c : field) {
    if (c == '"') {
      line += '"';
    }
    line += c;
  }
  line += '"';
}

std::string IsoUtcTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(time);
  const auto day = floor<days>(ms);
  const year_month_day date{day};
  const hh_mm_ss clock{ms - day};
  char text[40];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

std::string StatusCsvHeader() {
  return "time,input,output,operator,rssi,ber,dBm";
}

std::string FormatStatusCsvLine(const StatusReading& reading) {
  std::string line = IsoUtcTime(reading.time);
  for (const std::wstring* text : {&reading.input, &reading.output, &reading.operatorName}) {
    line += ',';
    AppendCsvField(line, SpreadsheetText(WideToUtf8(*text)), ',');
  }
  for (const std::optional<int>* value : {&reading.rssi, &reading.ber, &reading.dbm}) {
    line += ',';
    AppendCsvNumber(line, *value);
  }
  return line;
}

std::string FormatStatusCsv(std::span<const StatusReading> readings) {
  std::string csv = StatusCsvHeader() + "\r\n";
  for (const StatusReading& reading : readings) {
    csv += FormatStatusCsvLine(reading);
    csv += "\r\n";
  }
  return csv;
}

}  // namespace tavio
