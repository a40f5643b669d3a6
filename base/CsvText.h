#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavio {

// Times and fields as the tool writes them into files that other programs
// read: the status CSV (StatusCsv.h), the spreadsheet CSV (SpreadsheetCsv.h),
// the journal (OperationJournal.h); the backups' names (SafetyNet.h) take
// their local time from here too.

// "2026-03-01T08:30:02.100Z".
std::string IsoUtcTime(std::chrono::system_clock::time_point time);
// The time `text` gives as IsoUtcTime writes it ("2026-12-14T21:15:03.412Z",
// the milliseconds optional, blanks around it allowed); nothing for any
// other text.
std::optional<std::chrono::system_clock::time_point> IsoUtcTimeOf(std::wstring_view text);

// The broken-down local time of a moment: the computer's time zone in the
// tool, a fixed one wherever a test must know the text.
using LocalTimeOf = std::function<std::tm(std::chrono::system_clock::time_point)>;
// The system's time zone (localtime_r / localtime_s).
std::tm SystemLocalTime(std::chrono::system_clock::time_point time);

// The forms of a local time, for LocalTimeText.
inline constexpr const char* kJournalLocalTime = "%Y-%m-%d %H:%M:%S";  // 2026-03-05 08:08:09
// 05/03/2026 08:08:09, which a spreadsheet set to Italian reads as a date and time.
inline constexpr const char* kItalianLocalTime = "%d/%m/%Y %H:%M:%S";
inline constexpr const char* kFileNameLocalTime = "%Y%m%d-%H%M%S";  // 20260305-080809

// `time` in local time, by strftime's `format`; empty when it does not fit.
std::string LocalTimeText(std::chrono::system_clock::time_point time,
                          const char* format = kJournalLocalTime,
                          const LocalTimeOf& localTime = SystemLocalTime);

// Opens a UTF-8 file that spreadsheets on Windows should not read in the
// ANSI code page.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// Every line of these files ends so.
inline constexpr std::string_view kCsvLineEnd = "\r\n";

// A field that CsvLine::Text wrote, read back as the text it was given: the
// one text mark of the formula rule taken away.
std::wstring CsvTextValue(std::wstring_view field);

// How one CSV file writes its fields.
struct CsvForm {
  char separator = ',';
  // Every field quoted; otherwise only one that holds the separator, a quote
  // or a line break. Quotes inside a quoted field are doubled.
  bool quoteEveryField = false;
  // Line breaks inside a field become blanks, so that a record is always one line.
  bool lineBreaksAsBlanks = false;
};

// One line of a CSV file, built field by field, without its line end.
class CsvLine {
 public:
  explicit CsvLine(const CsvForm& form) : form_(form) {}

  // A text from outside the tool (the device, the network, the operator), in
  // UTF-8, under the formula rule: a spreadsheet evaluates a field that
  // starts with "=", "+", "-" or "@" as a formula, and some skip a leading
  // TAB or CR before they look; so a text that starts with one of these six
  // gets a leading "'", which spreadsheets read as a text marker and do not
  // show. So does a text that already starts with marks before one of them
  // ("'=1" is written "''=1"), so that CsvTextValue gives back every text. A sign further in
  // changes nothing, and numbers are no texts: they go through Number and stay numbers ("-79"
  // included).
  CsvLine& Text(std::wstring_view text);
  // A field the tool made itself (a time, a column name), as it is.
  CsvLine& Field(std::string_view field);
  // A number as it is, never quoted; an empty field when it is absent.
  CsvLine& Number(const std::optional<int>& value);

  const std::string& Line() const { return line_; }

 private:
  void StartField();

  CsvForm form_;
  std::string line_;
  bool first_ = true;
};

}  // namespace tavio
