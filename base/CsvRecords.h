#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavio {

// One record of a CSV text as spreadsheets write it: cells split at the
// separator, a cell in double quotes may hold the separator, line breaks and
// doubled quotes; a record ends at CR LF, LF or CR outside quotes.
struct CsvRecord {
  int row = 0;  // 1 for the first record: the spreadsheet's row number
  std::vector<std::wstring> cells;
  // The cell (by index) whose quotes were still open at the end of the text.
  std::optional<std::size_t> openQuoteCell;
};

// The separator of a CSV text's first line: ';' or ',', whichever is more
// frequent outside quotes; ';' on a tie, as an Italian spreadsheet writes.
wchar_t CsvHeaderSeparator(std::wstring_view text);

// The records of `text`, one at a time. The text must outlive the reader.
class CsvRecords {
 public:
  CsvRecords(std::wstring_view text, wchar_t separator) : text_(text), separator_(separator) {}

  // The next record into `record`; false at the end of the text. A record
  // whose quotes stay open runs to the end of the text.
  bool Next(CsvRecord& record);

 private:
  bool TakeQuoted(std::wstring& cell);

  std::wstring_view text_;
  wchar_t separator_;
  std::size_t at_ = 0;
  int row_ = 0;
};

}  // namespace tavio
