#include "base/CsvText.h"

#include <algorithm>
#include <cstdio>

#include "base/CodePage.h"
#include "base/UnicodeSpace.h"

namespace tavio {
namespace {

// The formula rule of CsvLine::Text: a text that a spreadsheet would take
// for a formula, behind any number of text marks, since one mark is what the
// reader takes away again.
template <typename Char>
bool NeedsTextMark(std::basic_string_view<Char> text) {
  while (!text.empty() && text.front() == Char('\'')) {
    text.remove_prefix(1);
  }
  constexpr std::string_view kFormulaStarts = "=+-@\t\r";
  return !text.empty() &&
         kFormulaStarts.find(static_cast<char>(text.front())) != std::string_view::npos;
}

std::string SpreadsheetText(std::string text) {
  if (NeedsTextMark(std::string_view(text))) {
    text.insert(text.begin(), '\'');
  }
  return text;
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

std::optional<std::chrono::system_clock::time_point> IsoUtcTimeOf(std::wstring_view text) {
  text = TrimUnicodeSpace(text);
  std::size_t at = 0;
  bool whole = true;
  // The next `count` digits as a number; a mismatch spoils the whole text.
  const auto digits = [&](std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i, ++at) {
      if (at >= text.size() || text[at] < L'0' || text[at] > L'9') {
        whole = false;
        return 0;
      }
      value = value * 10 + (text[at] - L'0');
    }
    return value;
  };
  const auto take = [&](wchar_t expected) {
    if (at < text.size() && text[at] == expected) {
      ++at;
      return true;
    }
    return false;
  };
  const int year = digits(4);
  whole = take(L'-') && whole;
  const int month = digits(2);
  whole = take(L'-') && whole;
  const int day = digits(2);
  whole = take(L'T') && whole;
  const int hour = digits(2);
  whole = take(L':') && whole;
  const int minute = digits(2);
  whole = take(L':') && whole;
  const int second = digits(2);
  const int millisecond = take(L'.') ? digits(3) : 0;
  whole = take(L'Z') && whole && at == text.size();
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year),
                            std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  if (!whole || !date.ok() || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  // Four digits reach the year 9999, past what the system clock counts in its
  // own ticks: such a time is no time a report or journal of ours has.
  const sys_time<milliseconds> time =
      sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millisecond);
  if (time < time_point_cast<milliseconds>(system_clock::time_point::min()) ||
      time > time_point_cast<milliseconds>(system_clock::time_point::max())) {
    return std::nullopt;
  }
  return time_point_cast<system_clock::duration>(time);
}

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

std::string LocalTimeText(std::chrono::system_clock::time_point time, const char* format,
                          const LocalTimeOf& localTime) {
  const std::tm local = localTime(time);
  char text[64];
  if (std::strftime(text, sizeof text, format, &local) == 0) {
    return {};
  }
  return text;
}

std::wstring CsvTextValue(std::wstring_view field) {
  if (!field.empty() && field.front() == L'\'' && NeedsTextMark(field.substr(1))) {
    field.remove_prefix(1);
  }
  return std::wstring(field);
}

CsvLine& CsvLine::Text(std::wstring_view text) {
  return Field(SpreadsheetText(WideToUtf8(text)));
}

CsvLine& CsvLine::Field(std::string_view field) {
  StartField();
  std::string text(field);
  if (form_.lineBreaksAsBlanks) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  }
  const char special[] = {form_.separator, '"', '\r', '\n', '\0'};
  if (!form_.quoteEveryField && text.find_first_of(special) == std::string::npos) {
    line_ += text;
    return *this;
  }
  line_ += '"';
  for (const char c : text) {
    if (c == '"') {
      line_ += '"';
    }
    line_ += c;
  }
  line_ += '"';
  return *this;
}

CsvLine& CsvLine::Number(const std::optional<int>& value) {
  StartField();
  if (value) {
    line_ += std::to_string(*value);
  }
  return *this;
}

void CsvLine::StartField() {
  if (!first_) {
    line_ += form_.separator;
  }
  first_ = false;
}

}  // namespace tavio
