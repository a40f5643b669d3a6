#include "operations/OperationJournal.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <system_error>

#include "config/CodePage.h"
#include "operations/SpreadsheetCsv.h"
#include "operations/StatusCsv.h"

namespace tavio {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A text as a spreadsheet should show it: never a formula, always one line.
std::string SafeText(std::wstring_view text) {
  std::string safe = SpreadsheetText(WideToUtf8(text));
  std::replace_if(
      safe.begin(), safe.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return safe;
}

// How the file ends: nothing there yet, a whole last line, or a cut one.
enum class JournalEnd { Missing, WholeLine, CutLine };

JournalEnd EndOf(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error || size == 0) {
    return JournalEnd::Missing;
  }
  std::ifstream in(file, std::ios::binary);
  in.seekg(-1, std::ios::end);
  char last = '\0';
  if (!in.get(last)) {
    return JournalEnd::CutLine;
  }
  return last == '\n' ? JournalEnd::WholeLine : JournalEnd::CutLine;
}

}  // namespace

std::string LocalTimeText(std::chrono::system_clock::time_point time, const char* format) {
  const std::tm local = SystemLocalTime(time);
  char text[64];
  if (std::strftime(text, sizeof text, format, &local) == 0) {
    return {};
  }
  return text;
}

std::string JournalHeader() {
  return "\"ora locale\",\"ora UTC\",\"porta\",\"codice POD\",\"numero SIM\",\"operazione\","
         "\"esito\",\"copia di sicurezza\"";
}

std::string FormatJournalLine(const JournalEntry& entry) {
  std::string line;
  AppendQuotedCsvField(line, LocalTimeText(entry.time));
  line += ',';
  AppendQuotedCsvField(line, IsoUtcTime(entry.time));
  for (const std::wstring* text : {&entry.port, &entry.podCode, &entry.simNumber, &entry.operation,
                                   &entry.outcome, &entry.backupFile}) {
    line += ',';
    AppendQuotedCsvField(line, SafeText(*text));
  }
  return line;
}

bool AppendJournalLine(const std::filesystem::path& file, const JournalEntry& entry) {
  std::error_code error;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
      return false;
    }
  }
  std::string text;
  switch (EndOf(file)) {
    case JournalEnd::Missing:
      text = std::string(kUtf8ByteOrderMark) + JournalHeader() + std::string(kLineEnd);
      break;
    case JournalEnd::CutLine:
      text = kLineEnd;
      break;
    case JournalEnd::WholeLine:
      break;
  }
  text += FormatJournalLine(entry);
  text += kLineEnd;
  // One write of the whole text, in append mode: a second tool appending at
  // the same time cannot land in the middle of it.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) {
    return false;
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace tavio
