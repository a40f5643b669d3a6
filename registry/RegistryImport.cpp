/*
 * Turns the bytes of a journal or a station report into typed lines, without touching the
 * registry. Both readers go through ReadLines, which decodes the text, checks the header for the
 * columns that kind of file needs, and hands the records to the reader's own function. A file of
 * the wrong kind ends as a fault with no lines; a record that cannot be used only adds to the
 * unreadable count, and reading goes on. Cells are looked up by column name, so the order of the
 * columns does not matter.
 */
#include "registry/RegistryImport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>

#include "base/CodePage.h"
#include "base/CsvRecords.h"
#include "base/CsvText.h"
#include "base/UnicodeSpace.h"

namespace tavio {
namespace {

bool Take(std::wstring_view text, std::size_t& at, wchar_t expected) {
  if (at < text.size() && text[at] == expected) {
    ++at;
    return true;
  }
  return false;
}

// The columns a file's header names, by name (first of each), and the records after it.
class NamedColumns {
 public:
  explicit NamedColumns(const CsvRecord& header) {
    for (std::size_t i = 0; i < header.cells.size(); ++i) {
      // The names are trimmed, so a header cell " esito " is still found as "esito"; case is not
      // ignored.
      columns_.emplace(std::wstring(TrimUnicodeSpace(header.cells[i])), i);
    }
  }
  bool Has(std::wstring_view name) const { return columns_.contains(std::wstring(name)); }
  // The cell of column `name` in `record`, as written; empty when either lacks it.
  std::wstring_view Cell(const CsvRecord& record, std::wstring_view name) const {
    const auto found = columns_.find(std::wstring(name));
    if (found == columns_.end() || found->second >= record.cells.size()) {
      return {};
    }
    // A view into `record`, which ReadLines fills again for the next line: whatever outlives the
    // line must be copied.
    return record.cells[found->second];
  }
  // The text the tool wrote there (CsvLine::Text), its text mark taken away.
  std::wstring Text(const CsvRecord& record, std::wstring_view name) const {
    return CsvTextValue(Cell(record, name));
  }

 private:
  std::map<std::wstring, std::size_t, std::less<>> columns_;
};

std::optional<int> Whole(std::wstring_view text) {
  const std::optional<std::int64_t> tenths = ParseTenths(text);
  // A separator is refused even when the decimals are zero: "23" gives 23, "23,0" gives nothing.
  // The limits, in tenths, allow whole numbers from -1000000 to 1000000, so the cast to int cannot
  // overflow.
  if (!tenths || *tenths % 10 != 0 || text.find_first_of(L",.") != std::wstring_view::npos ||
      *tenths > 10000000 || *tenths < -10000000) {
    return std::nullopt;
  }
  return static_cast<int>(*tenths / 10);
}

bool Blank(const CsvRecord& record) {
  return std::all_of(record.cells.begin(), record.cells.end(),
                     [](const std::wstring& cell) { return TrimUnicodeSpace(cell).empty(); });
}

// The text of a file's bytes and the records of its header, or why it is no such file.
struct CsvFile {
  std::wstring text;
  std::optional<std::wstring> fault;
};

CsvFile TextOf(std::string_view bytes) {
  // Left in place, the mark could become part of the first column's name, which would then not be
  // found.
  if (bytes.starts_with(kUtf8ByteOrderMark)) {
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    return {{}, L"è in UTF-16 (\"testo Unicode\"): salvarlo come CSV UTF-8"};
  }
  return {Utf8ToWide(bytes), std::nullopt};
}

std::optional<std::wstring> MissingColumn(const NamedColumns& columns,
                                          std::initializer_list<std::wstring_view> required,
                                          std::wstring_view what) {
  for (const std::wstring_view name : required) {
    if (!columns.Has(name)) {
      return L"non è " + std::wstring(what) + L": manca la colonna \"" + std::wstring(name) +
             L"\" nell'intestazione";
    }
  }
  return std::nullopt;
}

template <typename Line, typename ReadLine>
LinesRead<Line> ReadLines(std::string_view bytes, std::initializer_list<std::wstring_view> required,
                          std::wstring_view what, ReadLine readLine) {
  LinesRead<Line> read;
  CsvFile file = TextOf(bytes);
  if (file.fault) {
    read.fault = std::move(file.fault);
    return read;
  }
  // An empty text is no fault and gives no lines, so ImportFile, which tries the journal first,
  // imports it as a journal without lines.
  if (TrimUnicodeSpace(file.text).empty()) {
    return read;
  }
  CsvRecords records(file.text, CsvHeaderSeparator(file.text));
  CsvRecord header;
  records.Next(header);
  const NamedColumns columns(header);
  if ((read.fault = MissingColumn(columns, required, what))) {
    return read;
  }
  CsvRecord record;
  while (records.Next(record)) {
    if (Blank(record)) {
      continue;
    }
    std::optional<Line> line;
    // With a quote left open the end of the last cell is not known, so the record is counted as
    // unreadable without being parsed.
    if (!record.openQuoteCell) {
      line = readLine(columns, record);
    }
    if (line) {
      read.lines.push_back(std::move(*line));
    } else {
      ++read.unreadable;
    }
  }
  return read;
}

}  // namespace

std::optional<std::int64_t> ParseIsoUtcMillis(std::wstring_view text) {
  const std::optional<std::chrono::system_clock::time_point> time = IsoUtcTimeOf(text);
  if (!time) {
    return std::nullopt;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
}

std::optional<std::int64_t> ParseTenths(std::wstring_view text) {
  text = TrimUnicodeSpace(text);
  std::size_t at = 0;
  const bool negative = Take(text, at, L'-');
  std::int64_t whole = 0;
  std::size_t digits = 0;
  // Twelve digits at most, so neither the sum nor the tenfold below can overflow; a thirteenth is
  // left unread and the end check refuses the text.
  for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9' && digits < 12; ++at, ++digits) {
    whole = whole * 10 + (text[at] - L'0');
  }
  if (digits == 0) {
    return std::nullopt;
  }
  std::int64_t tenths = whole * 10;
  if (Take(text, at, L',') || Take(text, at, L'.')) {
    std::size_t decimals = 0;
    int first = 0;
    int second = 0;
    // The decimals must all be digits, but only two are used: the first is the tenth, the second
    // rounds it.
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at, ++decimals) {
      if (decimals == 0) {
        first = text[at] - L'0';
      } else if (decimals == 1) {
        second = text[at] - L'0';
      }
    }
    if (decimals == 0) {
      return std::nullopt;
    }
    // Halves round away from zero, as the sign is applied last: "-12,45" gives 120 + 4 + 1 = 125,
    // then -125. A carry needs no special step: "12,96" gives 120 + 9 + 1 = 130.
    tenths += first + (second >= 5 ? 1 : 0);
  }
  if (at != text.size()) {
    return std::nullopt;
  }
  return negative ? -tenths : tenths;
}

LinesRead<JournalLine> ReadJournalLines(std::string_view bytes) {
  return ReadLines<JournalLine>(
      bytes, {L"ora UTC", L"operazione"}, L"un registro delle operazioni",
      [](const NamedColumns& columns, const CsvRecord& record) -> std::optional<JournalLine> {
        // The time is the one cell a line cannot do without: another that is missing or empty just
        // leaves its text empty.
        const std::optional<std::int64_t> utc = ParseIsoUtcMillis(columns.Cell(record, L"ora UTC"));
        if (!utc) {
          return std::nullopt;
        }
        JournalLine line;
        line.row = record.row;
        line.utcMs = *utc;
        line.localTime = TrimUnicodeSpace(columns.Cell(record, L"ora locale"));
        line.port = columns.Text(record, L"porta");
        line.podCode = columns.Text(record, L"codice POD");
        line.simNumber = columns.Text(record, L"numero SIM");
        line.operation = columns.Text(record, L"operazione");
        line.outcome = columns.Text(record, L"esito");
        line.backupFile = columns.Text(record, L"copia di sicurezza");
        return line;
      });
}

LinesRead<ReportLine> ReadReportLines(std::string_view bytes) {
  return ReadLines<ReportLine>(
      bytes, {L"ora UTC", L"codice POD", L"esito"}, L"un rapporto della stazione",
      [](const NamedColumns& columns, const CsvRecord& record) -> std::optional<ReportLine> {
        const std::optional<std::int64_t> ended =
            ParseIsoUtcMillis(columns.Cell(record, L"ora UTC"));
        if (!ended) {
          return std::nullopt;
        }
        const auto tenths = [&](std::wstring_view name) -> std::optional<int> {
          const std::optional<std::int64_t> value = ParseTenths(columns.Cell(record, name));
          // Beyond 100000 either way the figure is dropped, not the line, and what is left fits an
          // int.
          if (!value || *value < -1000000 || *value > 1000000) {
            return std::nullopt;
          }
          return static_cast<int>(*value);
        };
        const auto whole = [&](std::wstring_view name) {
          return Whole(columns.Cell(record, name));
        };
        ReportLine line;
        line.row = record.row;
        line.endedMs = *ended;
        // Hundreds of days at most: a figure beyond is no unit's time.
        const std::optional<std::int64_t> seconds = ParseTenths(columns.Cell(record, L"secondi"));
        // Tenths of a second times 100 are milliseconds: "12,5" gives 125, then 12500. An empty,
        // negative or too large figure gives 0, and RecordReportLine then puts the start at the
        // end time.
        line.durationMs = seconds && *seconds >= 0 && *seconds < 100000000 ? *seconds * 100 : 0;
        line.localTime = TrimUnicodeSpace(columns.Cell(record, L"ora locale"));
        line.port = columns.Text(record, L"porta");
        line.unitsRow = whole(L"riga");
        // Unlike the other texts, the POD code loses its outer spaces before its text mark is
        // taken away.
        line.podCode = CsvTextValue(TrimUnicodeSpace(columns.Cell(record, L"codice POD")));
        line.simNumber = columns.Text(record, L"numero SIM");
        line.firmwareVersion = columns.Text(record, L"versione firmware");
        line.backupFile = columns.Text(record, L"copia di sicurezza");
        line.changedFields = columns.Text(record, L"campi cambiati");
        line.readBack = columns.Text(record, L"rilettura");
        line.networkOperator = columns.Text(record, L"gestore");
        line.csqMin = whole(L"CSQ min");
        line.csqMeanTenths = tenths(L"CSQ medio");
        line.csqMax = whole(L"CSQ max");
        line.dbmMin = whole(L"dBm min");
        line.dbmMeanTenths = tenths(L"dBm medio");
        line.dbmMax = whole(L"dBm max");
        line.verdict = columns.Text(record, L"esito");
        // Upper case only: "ok" does not count. On import, only a line with this flag can make its
        // unit serve a POD.
        line.ok = TrimUnicodeSpace(line.verdict) == L"OK";
        return line;
      });
}

}  // namespace tavio
