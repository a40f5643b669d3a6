#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "operations/CsvText.h"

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

// The journal's first line.
std::string JournalHeader();

// One line of the journal, without its line end: the local time (as
// kJournalLocalTime), the UTC time, then the texts, every field quoted, in
// UTF-8, under CsvLine's formula rule (CsvText.h); line breaks inside a text
// become blanks, so that one operation is always one line.
std::string FormatJournalLine(const JournalEntry& entry,
                              const LocalTimeOf& localTime = SystemLocalTime);

// Appends `entry` to the journal file `file`, creating it (and its folder)
// with a byte-order mark and the header when it does not exist. The file is
// only ever appended to: when its last line was cut short (a tool stopped
// mid-write) the new line starts on a line of its own, so the earlier lines
// stay readable. False when the line could not be written.
bool AppendJournalLine(const std::filesystem::path& file, const JournalEntry& entry);

}  // namespace tavio
