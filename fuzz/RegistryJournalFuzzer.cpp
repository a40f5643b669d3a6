// A journal of any bytes, as the registry imports it.
// Properties: it never fails, a line it gives has a time, and a byte-order
// mark in front changes nothing; and a journal the tool itself wrote, in
// either form, gives back each operation's time and texts as written (line
// breaks as blanks; a text that starts with one keeps its text mark),
// whatever those texts hold (the fuzz bytes make a few
// operations: the first byte picks the form, the rest split at NUL bytes
// gives their texts).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"
#include "base/CsvText.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/WrittenText.h"
#include "operations/OperationJournal.h"
#include "registry/RegistryImport.h"

namespace {

using tavio::fuzz::ReadBack;

bool SameLines(const std::vector<tavio::JournalLine>& a, const std::vector<tavio::JournalLine>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const tavio::JournalLine& x, const tavio::JournalLine& y) {
                      return x.row == y.row && x.utcMs == y.utcMs && x.port == y.port &&
                             x.podCode == y.podCode && x.simNumber == y.simNumber &&
                             x.operation == y.operation && x.outcome == y.outcome &&
                             x.backupFile == y.backupFile;
                    });
}

std::tm Utc(std::chrono::system_clock::time_point time) {
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm broken{};
  gmtime_r(&seconds, &broken);
  return broken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);

  const tavio::LinesRead<tavio::JournalLine> read = tavio::ReadJournalLines(input);
  FUZZ_CHECK(!read.fault || read.lines.empty());
  if (!input.starts_with(tavio::kUtf8ByteOrderMark)) {
    const auto marked =
        tavio::ReadJournalLines(std::string(tavio::kUtf8ByteOrderMark) + std::string(input));
    FUZZ_CHECK(SameLines(marked.lines, read.lines) && marked.fault == read.fault);
  }

  if (input.empty()) {
    return 0;
  }
  const char separator =
      (input[0] & 1) != 0 ? tavio::kEarlierJournalSeparator : tavio::kJournalSeparator;
  const std::vector<std::wstring> texts = tavio::fuzz::TextsAtNuls(input.substr(1), 24);
  std::string journal = std::string(tavio::kUtf8ByteOrderMark) + tavio::JournalHeader(separator) +
                        std::string(tavio::kCsvLineEnd);
  std::vector<tavio::JournalEntry> entries;
  const auto start = std::chrono::sys_days(std::chrono::year(2026) / 12 / 14);
  for (std::size_t at = 0; at + 6 <= texts.size(); at += 6) {
    tavio::JournalEntry entry{start + std::chrono::milliseconds(1234567 * (at + 1)),
                              texts[at],
                              texts[at + 1],
                              texts[at + 2],
                              texts[at + 3],
                              texts[at + 4],
                              texts[at + 5]};
    journal += tavio::FormatJournalLine(entry, Utc, separator) + std::string(tavio::kCsvLineEnd);
    entries.push_back(std::move(entry));
  }
  const tavio::LinesRead<tavio::JournalLine> written = tavio::ReadJournalLines(journal);
  FUZZ_CHECK(!written.fault && written.unreadable == 0 && written.lines.size() == entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const tavio::JournalEntry& entry = entries[i];
    const tavio::JournalLine& line = written.lines[i];
    FUZZ_CHECK(
        line.utcMs ==
        std::chrono::floor<std::chrono::milliseconds>(entry.time).time_since_epoch().count());
    FUZZ_CHECK(ReadBack(line.port, entry.port));
    FUZZ_CHECK(ReadBack(line.podCode, entry.podCode));
    FUZZ_CHECK(ReadBack(line.simNumber, entry.simNumber));
    FUZZ_CHECK(ReadBack(line.operation, entry.operation));
    FUZZ_CHECK(ReadBack(line.outcome, entry.outcome));
    FUZZ_CHECK(ReadBack(line.backupFile, entry.backupFile));
  }
  return 0;
}
