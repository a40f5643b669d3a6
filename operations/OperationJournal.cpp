#include "operations/OperationJournal.h"

#include <fstream>
#include <system_error>

namespace tavio {
namespace {

// Every field quoted, every operation one line.
constexpr CsvForm kJournalForm{
    .separator = ',', .quoteEveryField = true, .lineBreaksAsBlanks = true};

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

std::string JournalHeader() {
  CsvLine header(kJournalForm);
  for (const std::string_view name : {"ora locale", "ora UTC", "porta", "codice POD", "numero SIM",
                                      "operazione", "esito", "copia di sicurezza"}) {
    header.Field(name);
  }
  return header.Line();
}

std::string FormatJournalLine(const JournalEntry& entry, const LocalTimeOf& localTime) {
  CsvLine line(kJournalForm);
  line.Field(LocalTimeText(entry.time, kJournalLocalTime, localTime));
  line.Field(IsoUtcTime(entry.time));
  for (const std::wstring* text : {&entry.port, &entry.podCode, &entry.simNumber, &entry.operation,
                                   &entry.outcome, &entry.backupFile}) {
    line.Text(*text);
  }
  return line.Line();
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
      text = std::string(kUtf8ByteOrderMark) + JournalHeader() + std::string(kCsvLineEnd);
      break;
    case JournalEnd::CutLine:
      text = kCsvLineEnd;
      break;
    case JournalEnd::WholeLine:
      break;
  }
  text += FormatJournalLine(entry);
  text += kCsvLineEnd;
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
