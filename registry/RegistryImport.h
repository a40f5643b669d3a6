#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavio {

// The readers of the files the registry imports, apart from the registry:
// bytes in, lines out, never a failure for any bytes.

// One line of an operations journal (OperationJournal.h), either form.
struct JournalLine {
  int row = 0;             // the file's line, the header being 1
  std::int64_t utcMs = 0;  // "ora UTC", in milliseconds since 1970
  std::wstring localTime;  // "ora locale" as written
  std::wstring port;
  std::wstring podCode;
  std::wstring simNumber;  // as written (the formula mark taken away)
  std::wstring operation;
  std::wstring outcome;
  std::wstring backupFile;
};

// One line of a station report (StationReport.h), by the names of its columns.
struct ReportLine {
  int row = 0;
  std::int64_t endedMs = 0;     // "ora UTC"
  std::int64_t durationMs = 0;  // "secondi"
  std::wstring localTime;
  std::wstring port;
  std::optional<int> unitsRow;  // "riga"
  std::wstring podCode;
  std::wstring simNumber;
  std::wstring firmwareVersion;
  std::wstring backupFile;
  std::wstring changedFields;  // "numeri, stato"
  std::wstring readBack;
  std::wstring networkOperator;  // "gestore"
  std::optional<int> csqMin;
  std::optional<int> csqMeanTenths;  // "12,5" as 125
  std::optional<int> csqMax;
  std::optional<int> dbmMin;
  std::optional<int> dbmMeanTenths;
  std::optional<int> dbmMax;
  std::wstring verdict;
  bool ok = false;  // the verdict is "OK"
};

template <typename Line>
struct LinesRead {
  std::vector<Line> lines;
  int unreadable = 0;  // lines with no time the registry can order, or quotes left open
  // Why the text is not such a file at all, in Italian (no line then).
  std::optional<std::wstring> fault;
};

// A journal's bytes: UTF-8 with or without a byte-order mark, ";" or ",".
LinesRead<JournalLine> ReadJournalLines(std::string_view bytes);
// A station report's bytes, read by the names of its columns, as a
// spreadsheet may have saved it again (columns moved or added, ",").
LinesRead<ReportLine> ReadReportLines(std::string_view bytes);

// "2026-12-14T21:15:03.412Z" (the milliseconds may be left out) in
// milliseconds since 1970; nothing for any other text.
std::optional<std::int64_t> ParseIsoUtcMillis(std::wstring_view text);
// "12,5", "-79", "12.5" in tenths (125, -790, 125), rounded to the nearest;
// nothing for an empty or another text.
std::optional<std::int64_t> ParseTenths(std::wstring_view text);

}  // namespace tavio
