#include "operations/OperationJournal.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>

#include "base/AtomicFile.h"
#include "base/CodePage.h"
#include "base/CsvRecords.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tavio {
namespace {

// The first header cell with its quotes. It must stay equal to the first name in JournalHeader, or
// the separator of an existing journal is no longer recognised.
constexpr std::string_view kFirstColumn = "\"ora locale\"";

// Every field quoted, every operation one line.
CsvForm JournalForm(char separator) {
  return {.separator = separator, .quoteEveryField = true, .lineBreaksAsBlanks = true};
}

// What an existing journal's form and end are.
struct JournalShape {
  // These defaults also serve an existing file that is empty or cannot be read.
  char separator = kJournalSeparator;
  bool cutLine = false;  // its last line lacks its line end
};

JournalShape ShapeOf(const std::filesystem::path& file) {
  JournalShape shape;
  std::ifstream in(file, std::ios::binary);
  // The header line tells the separator: the journal's own ("ora locale"
  // first), or whatever a spreadsheet that saved the file again chose.
  std::string header;
  std::getline(in, header);
  if (header.empty()) {
    return shape;
  }
  if (header.starts_with(kUtf8ByteOrderMark)) {
    header.erase(0, kUtf8ByteOrderMark.size());
  }
  shape.separator = header.starts_with(kFirstColumn)
                        ? JournalSeparatorOf(header)
                        : static_cast<char>(CsvHeaderSeparator(Utf8ToWide(header)));
  // A line cut short (a tool that stopped mid-write) is told by a last byte
  // other than LF. Another tool appending at this very moment shows the same
  // for a few microseconds, so the last byte is looked at again before the
  // line counts as cut.
  const auto lastByteIsLineEnd = [&file] {
    std::ifstream tail(file, std::ios::binary);
    tail.seekg(-1, std::ios::end);
    char last = '\0';
    return tail.get(last) && last == '\n';
  };
  shape.cutLine = true;
  for (int look = 0; look < 3 && shape.cutLine; ++look) {
    if (look > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    shape.cutLine = !lastByteIsLineEnd();
  }
  return shape;
}

enum class Created { Written, Exists, Failed };

unsigned long ProcessId() {
#ifdef _WIN32
  return static_cast<unsigned long>(GetCurrentProcessId());
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

#ifdef _WIN32

// FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end of
// the file as it is then, whoever else appends.
HANDLE OpenForAppend(const std::filesystem::path& file, DWORD disposition) {
  // Full sharing lets other programs keep the journal open, for reading or appending, during this
  // write.
  return CreateFileW(file.c_str(), FILE_APPEND_DATA,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

Created CreateInPlace(const std::filesystem::path& file, std::string_view text) {
  const HANDLE handle = OpenForAppend(file, CREATE_NEW);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::Exists
                                                                       : Created::Failed;
  }
  const bool written = WriteAllTo(handle, text);
  return CloseHandle(handle) && written ? Created::Written : Created::Failed;
}

// Gives the complete `temporary` the name `file` unless that name is taken.
Created PutInPlace(const std::filesystem::path& temporary, const std::filesystem::path& file) {
  if (MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return Created::Written;
  }
  const DWORD error = GetLastError();
  DeleteFileW(temporary.c_str());
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::Exists
                                                                     : Created::Failed;
}

bool AppendTo(const std::filesystem::path& file, std::string_view text) {
  const HANDLE handle = OpenForAppend(file, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool written = WriteAllTo(handle, text);
  return CloseHandle(handle) && written;
}

#else

// O_APPEND: every write() lands at the end of the file as it is then,
// whoever else appends.
Created CreateInPlace(const std::filesystem::path& file, std::string_view text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    return errno == EEXIST ? Created::Exists : Created::Failed;
  }
  const bool written = WriteAllTo(fd, text);
  return ::close(fd) == 0 && written ? Created::Written : Created::Failed;
}

// Gives the complete `temporary` the name `file` unless that name is taken
// (a hard link never replaces a file).
Created PutInPlace(const std::filesystem::path& temporary, const std::filesystem::path& file) {
  const int linked = ::link(temporary.c_str(), file.c_str());
  const int error = errno;
  ::unlink(temporary.c_str());
  if (linked == 0) {
    return Created::Written;
  }
  return error == EEXIST ? Created::Exists : Created::Failed;
}

bool AppendTo(const std::filesystem::path& file, std::string_view text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool written = WriteAllTo(fd, text);
  return ::close(fd) == 0 && written;
}

#endif

// A new file appears whole, its header with its first lines: written beside
// it first, then given its name only if nobody else has meanwhile. (Created
// in place, a second tool could append between the creation and the first
// write, and its line would come before the header.) Where the folder cannot
// hold the second name (no hard links), it is created in place.
Created CreateWith(const std::filesystem::path& file, std::string_view text) {
  std::error_code error;
  if (std::filesystem::exists(file, error)) {
    return Created::Exists;
  }
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temporary = file;
  temporary += "." + std::to_string(ProcessId()) + "-" + std::to_string(counter++) + ".new";
  if (CreateInPlace(temporary, text) != Created::Written) {
    std::filesystem::remove(temporary, error);
    return CreateInPlace(file, text);
  }
  const Created placed = PutInPlace(temporary, file);
  return placed == Created::Failed ? CreateInPlace(file, text) : placed;
}

std::string LinesOf(std::span<const JournalEntry> entries, char separator) {
  std::string text;
  for (const JournalEntry& entry : entries) {
    text += FormatJournalLine(entry, SystemLocalTime, separator);
    // Ending every entry, the last included, lets the next append start on a fresh line.
    text += kCsvLineEnd;
  }
  return text;
}

}  // namespace

std::string JournalHeader(char separator) {
  CsvLine header(JournalForm(separator));
  // The order must match the fields in FormatJournalLine, since nothing else ties a value to its
  // column.
  for (const std::string_view name : {"ora locale", "ora UTC", "porta", "codice POD", "numero SIM",
                                      "operazione", "esito", "copia di sicurezza"}) {
    header.Field(name);
  }
  return header.Line();
}

char JournalSeparatorOf(std::string_view start) {
  if (start.starts_with(kUtf8ByteOrderMark)) {
    start.remove_prefix(kUtf8ByteOrderMark.size());
  }
  // The size is tested before the index: a text that ends right after the first cell gets the
  // default separator.
  if (start.starts_with(kFirstColumn) && start.size() > kFirstColumn.size() &&
      start[kFirstColumn.size()] == kEarlierJournalSeparator) {
    return kEarlierJournalSeparator;
  }
  return kJournalSeparator;
}

std::string FormatJournalLine(const JournalEntry& entry, const LocalTimeOf& localTime,
                              char separator) {
  CsvLine line(JournalForm(separator));
  line.Field(LocalTimeText(entry.time, kJournalLocalTime, localTime));
  // The UTC column tells entries apart when the local clock is set back and an hour repeats.
  line.Field(IsoUtcTime(entry.time));
  for (const std::wstring* text : {&entry.port, &entry.podCode, &entry.simNumber, &entry.operation,
                                   &entry.outcome, &entry.backupFile}) {
    line.Text(*text);
  }
  return line.Line();
}

bool AppendJournalLines(const std::filesystem::path& file, std::span<const JournalEntry> entries) {
  return AppendCsvLines(file, JournalHeader(), [&entries](std::optional<char> separator) {
    return LinesOf(entries, separator.value_or(kJournalSeparator));
  });
}

bool AppendCsvLines(const std::filesystem::path& file, std::string_view header,
                    const std::function<std::string(std::optional<char>)>& lines) {
  std::error_code error;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
      return false;
    }
  }
  const std::string created = std::string(kUtf8ByteOrderMark) + std::string(header) +
                              std::string(kCsvLineEnd) + lines(std::nullopt);
  switch (CreateWith(file, created)) {
    case Created::Written:
      return true;
    case Created::Failed:
      return false;
    case Created::Exists:
      break;
  }
  const JournalShape shape = ShapeOf(file);
  std::string text = shape.cutLine ? std::string(kCsvLineEnd) : std::string();
  text += lines(shape.separator);
  return AppendTo(file, text);
}

bool AppendJournalLine(const std::filesystem::path& file, const JournalEntry& entry) {
  return AppendJournalLines(file, std::span(&entry, 1));
}

}  // namespace tavio
