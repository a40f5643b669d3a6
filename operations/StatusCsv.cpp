#include "operations/StatusCsv.h"

#include <cstdio>
#include <string_view>

#include "config/CodePage.h"

namespace tavio {
namespace {

// The first characters that make a spreadsheet take a cell for a formula: the
// formula signs, and TAB and CR, which some applications skip before they look
// at the next character.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

void AppendQuotedIfNeeded(std::string& line, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += field;
    return;
  }
  line += '"';
  for (const char c : field) {
    if (c == '"') {
      line += '"';
    }
    line += c;
  }
  line += '"';
}

// A text field, kept text when the file is opened in a spreadsheet: one that
// starts like a formula gets a leading apostrophe, which spreadsheets read as
// a text marker and never evaluate.
void AppendTextField(std::string& line, std::string_view field) {
  if (!field.empty() && kFormulaStarts.find(field.front()) != std::string_view::npos) {
    AppendQuotedIfNeeded(line, "'" + std::string(field));
  } else {
    AppendQuotedIfNeeded(line, field);
  }
}

void AppendNumber(std::string& line, const std::optional<int>& value) {
  if (value) {
    line += std::to_string(*value);
  }
}

}  // namespace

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
    AppendTextField(line, WideToUtf8(*text));
  }
  for (const std::optional<int>* value : {&reading.rssi, &reading.ber, &reading.dbm}) {
    line += ',';
    AppendNumber(line, *value);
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
