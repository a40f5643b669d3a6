#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/CsvText.h"

namespace tavio {

// One device operation as the journal keeps it.
struct JournalEntry {
  std::chrono::system_clock::time_point time;
  std::wstring port;        // "COM3" or a device path
  std::wstring podCode;     // the device's, when known in this run
  std::wstring simNumber;   // the device's, when known in this run
  std::wstring operation;   // "Invio dati configurazione" ...
  std::wstring outcome;     // the text the operator saw
  std::wstring backupFile;  // the name of the copy kept before the operation, if any
};

// The journal's separator: ';' for a new journal, which spreadsheets set to
// Italian split into columns; ',' for one begun in the earlier form, which
// keeps it so that its columns stay aligned.
inline constexpr char kJournalSeparator = ';';
inline constexpr char kEarlierJournalSeparator = ',';

// The journal's first line.
std::string JournalHeader(char separator = kJournalSeparator);

// The separator of a journal whose text starts with `start` (its header):
// the earlier ',' when the header has it, ';' otherwise.
char JournalSeparatorOf(std::string_view start);

// One line of the journal, without its line end: the local time (as
// kJournalLocalTime), the UTC time, then the texts, every field quoted, in
// UTF-8, under CsvLine's formula rule (CsvText.h); line breaks inside a text
// become blanks, so that one operation is always one line.
std::string FormatJournalLine(const JournalEntry& entry,
                              const LocalTimeOf& localTime = SystemLocalTime,
                              char separator = kJournalSeparator);

// Appends `entries` to the journal file `file`, in the file's own form,
// creating it (and its folder) with a byte-order mark and the header when it
// does not exist. The file is only ever appended to, with one write of all
// the lines through the system's atomic append, and only the tool that
// creates the file (exclusively) writes the header: two tools appending at
// once never interleave their lines. When its last line was cut short (a
// tool stopped mid-write) the new lines start on a line of their own, so the
// earlier lines stay readable. False when the lines could not be written.
bool AppendJournalLines(const std::filesystem::path& file, std::span<const JournalEntry> entries);
bool AppendJournalLine(const std::filesystem::path& file, const JournalEntry& entry);

// The same append for any CSV file of the tool (the station's report):
// `lines(separator)` gives the lines to append, each ended by kCsvLineEnd, in
// the form of a file whose header shows `separator` (nothing: a new file,
// created with a byte-order mark and `header`, given without its line end).
bool AppendCsvLines(const std::filesystem::path& file, std::string_view header,
                    const std::function<std::string(std::optional<char>)>& lines);

}  // namespace tavio
