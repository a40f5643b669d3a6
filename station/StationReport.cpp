/*
 * Writes the station's CSV report and reads it back. Writing turns a unit's record into cells in
 * the order of the header and hands the text to AppendCsvLines; StationReportWriter keeps the
 * records that could not be written and puts them before the next one. Reading goes through
 * ForEachOkLine, which finds the columns by name and passes on the lines with verdict "OK", from
 * which the readers collect POD codes or whole units. Column names and the order of cells are thus
 * shared by both directions and must change together.
 */
#include "station/StationReport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/CodePage.h"
#include "base/CsvRecords.h"
#include "base/CsvText.h"
#include "base/PathText.h"
#include "base/UnicodeSpace.h"
#include "operations/OperationJournal.h"
#include "operations/SafetyNet.h"
#include "station/UnitQueue.h"

namespace tavio {
namespace {

// FormatStationReportLine writes its first 19 cells in exactly this order, so a column added or
// moved here must be added or moved there too.
constexpr std::array<std::string_view, 19> kColumns = {"ora locale",
                                                       "ora UTC",
                                                       "porta",
                                                       "riga",
                                                       "codice POD",
                                                       "numero SIM",
                                                       "versione firmware",
                                                       "copia di sicurezza",
                                                       "campi cambiati",
                                                       "rilettura",
                                                       "gestore",
                                                       "CSQ min",
                                                       "CSQ medio",
                                                       "CSQ max",
                                                       "dBm min",
                                                       "dBm medio",
                                                       "dBm max",
                                                       "esito",
                                                       "secondi"};

constexpr CsvForm kReportForm{
    .separator = ';', .quoteEveryField = false, .lineBreaksAsBlanks = true};

// These names must stay equal to their entries in kColumns, or the reader would no longer
// recognise the reports written here.
constexpr std::wstring_view kPodColumn = L"codice POD";
constexpr std::wstring_view kVerdictColumn = L"esito";

constexpr std::wstring_view kSimColumn = L"numero SIM";
constexpr std::wstring_view kUtcColumn = L"ora UTC";

// An absent figure becomes an empty cell, so that it is not mistaken for a measured 0,0.
std::string Decimal(const std::optional<double>& value) {
  return value ? ItalianDecimal(*value) : std::string();
}

// Where a report's header puts the columns its readers need.
struct ReportColumns {
  // The POD and verdict columns are required, and ForEachOkLine reports a fault without them; the
  // other two may be missing, and their cells then read as empty.
  std::size_t pod = 0;
  std::size_t verdict = 0;
  std::optional<std::size_t> sim;
  std::optional<std::size_t> utc;
};

// The text of a cell as CsvLine::Text wrote it; empty when the line is too short.
std::wstring CellText(const CsvRecord& line, std::optional<std::size_t> column) {
  if (!column || *column >= line.cells.size()) {
    return {};
  }
  return CsvTextValue(TrimUnicodeSpace(line.cells[*column]));
}

// Hands every line of a report whose verdict is "OK" to `okLine`; lines it
// cannot read are passed over. The reason, in Italian, when the text is no
// station report.
std::optional<std::wstring> ForEachOkLine(
    std::string_view reportBytes,
    const std::function<void(const ReportColumns&, const CsvRecord&)>& okLine) {
  // Left in place, the mark would become part of the first column's name, and a report whose first
  // column is "codice POD" would be refused.
  if (reportBytes.starts_with(kUtf8ByteOrderMark)) {
    reportBytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  if (reportBytes.starts_with("\xFF\xFE") || reportBytes.starts_with("\xFE\xFF")) {
    return L"è in UTF-16 (\"testo Unicode\"): salvarlo come CSV con separatore \";\" o CSV "
           L"UTF-8";
  }
  const std::wstring text = Utf8ToWide(reportBytes);
  // A blank text has no header to check and counts as a report with no line yet, not as a fault.
  if (TrimUnicodeSpace(text).empty()) {
    return std::nullopt;
  }
  CsvRecords records(text, CsvHeaderSeparator(text));
  CsvRecord header;
  records.Next(header);
  std::optional<std::size_t> podColumn;
  std::optional<std::size_t> verdictColumn;
  ReportColumns columns;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    const std::wstring_view name = TrimUnicodeSpace(header.cells[i]);
    const auto take = [i, name](std::wstring_view wanted, std::optional<std::size_t>& column) {
      // When a name occurs twice in the header, the first column with it counts.
      if (name == wanted && !column) {
        column = i;
      }
    };
    take(kPodColumn, podColumn);
    take(kVerdictColumn, verdictColumn);
    take(kSimColumn, columns.sim);
    take(kUtcColumn, columns.utc);
  }
  if (!podColumn || !verdictColumn) {
    return std::wstring(L"non è un rapporto della stazione: manca la colonna \"") +
           std::wstring(!podColumn ? kPodColumn : kVerdictColumn) + L"\" nell'intestazione";
  }
  columns.pod = *podColumn;
  columns.verdict = *verdictColumn;
  // A line must reach the further of the two required columns. With the header written here they
  // are at 4 and 17, so a line needs at least 18 cells; one cut off after the verdict is still
  // read.
  const std::size_t needed = std::max(columns.pod, columns.verdict);
  CsvRecord line;
  while (records.Next(line)) {
    if (line.openQuoteCell || line.cells.size() <= needed) {
      continue;
    }
    // The comparison is exact apart from surrounding blanks: "ok" or any other verdict does not
    // count as provisioned.
    if (TrimUnicodeSpace(line.cells[columns.verdict]) == L"OK") {
      okLine(columns, line);
    }
  }
  return std::nullopt;
}

// The whole file; nothing when it cannot be read.
std::optional<std::string> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file is normal here; a read error discards what was read, so that a
  // partial report is not taken for the whole one.
  if (in.bad()) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::string ItalianDecimal(double value) {
  std::array<char, 64> text{};
  const int length = std::snprintf(text.data(), text.size(), "%.1f", value);
  std::string result(text.data(), static_cast<std::size_t>(std::max(length, 0)));
  // 12.5 is printed as "12.5" and becomes "12,5"; 12.34 becomes "12,3". If the C locale already
  // prints a comma, nothing is left to replace.
  std::replace(result.begin(), result.end(), '.', ',');
  return result;
}

std::filesystem::path UnitReportFileName(const UnitRecord& record, const LocalTimeOf& localTime) {
  std::wstring name = BackupFileName(record.podCode, record.ended, localTime);
  // Relies on BackupFileName ending its result with ".txt": four characters are cut off unchecked
  // and ".pdf" takes their place.
  name.resize(name.size() - std::wstring_view(L".txt").size());
  return std::filesystem::path(name + L".pdf");
}

std::string StationReportHeader(std::span<const UnitsFileCell> notes, bool smsTest) {
  CsvLine header(kReportForm);
  for (const std::string_view name : kColumns) {
    header.Field(name);
  }
  // The optional columns come in the same order as the cells in FormatStationReportLine: SMS
  // first, then the notes. A caller must pass the SMS choice and the notes that its records have,
  // or names and values drift apart.
  if (smsTest) {
    header.Field("prova SMS").Field("secondi SMS");
  }
  for (const UnitsFileCell& note : notes) {
    header.Text(note.column);
  }
  return header.Line();
}

std::string FormatStationReportLine(const UnitRecord& record, const LocalTimeOf& localTime,
                                    char separator) {
  // Just the separator varies, so that a line can match a file that already uses another one; the
  // other rules of the form stay as they are.
  CsvForm form = kReportForm;
  form.separator = separator;
  CsvLine line(form);
  line.Field(LocalTimeText(record.ended, kJournalLocalTime, localTime));
  line.Field(IsoUtcTime(record.ended));
  line.Text(record.port);
  // Row 0 stands for no row and gives an empty cell.
  line.Number(record.row > 0 ? std::optional<int>(record.row) : std::nullopt);
  line.Text(record.podCode);
  line.Text(record.simNumber);
  line.Text(record.firmwareVersion);
  line.Text(PathToWide(record.backupFile.filename()));
  // The keys of the changed fields share one cell: "numeri" and "stato" give "numeri, stato", and
  // no change gives an empty cell.
  std::wstring changed;
  for (const FieldDifference& difference : record.changed) {
    changed += (changed.empty() ? L"" : L", ") + Utf8ToWide(difference.key);
  }
  line.Text(changed);
  line.Text(record.readBack);
  // A unit without signal figures still writes these seven cells, so that the verdict and the
  // seconds stay under their columns.
  const SignalFigures none;
  const SignalFigures& signal = record.signal ? *record.signal : none;
  line.Text(signal.operatorName);
  line.Number(signal.csqMin).Field(Decimal(signal.csqMean)).Number(signal.csqMax);
  line.Number(signal.dbmMin).Field(Decimal(signal.dbmMean)).Number(signal.dbmMax);
  line.Text(record.verdict);
  line.Field(ItalianDecimal(record.Seconds()));
  // The presence of `smsTest` decides whether both cells exist. A test without a time still writes
  // its second cell, empty, to keep the notes after it in place.
  if (record.smsTest) {
    line.Text(*record.smsTest);
    line.Field(record.smsSeconds ? ItalianDecimal(*record.smsSeconds) : std::string());
  }
  // Values are placed by position alone; their names appear just in the header, so the notes of
  // all records in one report must have the same order.
  for (const UnitsFileCell& note : record.notes) {
    line.Text(note.value);
  }
  return line.Line();
}

bool AppendStationReport(const std::filesystem::path& file, const UnitRecord& record) {
  // A report saved again by a spreadsheet with "," goes on in that form.
  return AppendCsvLines(file, StationReportHeader(record.notes, record.smsTest.has_value()),
                        [&record](std::optional<char> separator) {
                          return FormatStationReportLine(record, SystemLocalTime,
                                                         separator.value_or(';')) +
                                 std::string(kCsvLineEnd);
                        });
}

std::optional<std::wstring> StationReportWriter::CheckWritable() const {
  std::error_code error;
  // A bare file name has no parent path, and an empty path could not be created as a folder, so
  // the current folder stands in.
  const std::filesystem::path folder =
      file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  std::filesystem::create_directories(folder, error);
  if (error) {
    return L"impossibile creare la cartella " + PathToWide(folder);
  }
  if (std::filesystem::exists(file_, error)) {
    // Opened to append, nothing written: a file held by another program or
    // without the right to write refuses this as it would refuse a line.
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    if (!out) {
      return L"il file non si può scrivere (aperto in un altro programma o in sola lettura?)";
    }
    return std::nullopt;
  }
  // A new report: the folder must take a file, but none is left there, since
  // the first line creates the report with its header.
  const std::filesystem::path probe = folder / (file_.filename().string() + ".prova");
  {
    // The inner block closes the probe before it is removed, since Windows does not normally
    // delete a file that is still open.
    std::ofstream out(probe, std::ios::binary);
    if (!out) {
      return L"impossibile scrivere nella cartella " + PathToWide(folder);
    }
  }
  // A failure to remove the probe is ignored: the folder has already shown that it takes a file.
  std::filesystem::remove(probe, error);
  return std::nullopt;
}

bool StationReportWriter::Append(const UnitRecord& record) {
  // The lock is held through the file write as well, so that slots ending together neither reorder
  // the kept records nor write one twice.
  std::lock_guard lock(mutex_);
  // The new record joins the kept ones before the attempt, so a failure needs no separate
  // handling. With two records kept, a third call writes three lines, oldest first, or leaves all
  // three kept.
  unwritten_.push_back(record);
  const bool written =
      // A new report names the notes of the first unit that ends: every row of one
      // units file has the same columns.
      AppendCsvLines(
          file_,
          StationReportHeader(unwritten_.front().notes, unwritten_.front().smsTest.has_value()),
          [this](std::optional<char> separator) {
            // The lines are formatted at each attempt, because the separator is learnt from the
            // file and may have changed since a record was first kept.
            std::string lines;
            for (const UnitRecord& kept : unwritten_) {
              lines += FormatStationReportLine(kept, SystemLocalTime, separator.value_or(';')) +
                       std::string(kCsvLineEnd);
            }
            return lines;
          });
  // The kept records go as one text and are dropped together, and not before the append has
  // succeeded.
  if (written) {
    unwritten_.clear();
  }
  return written;
}

std::size_t StationReportWriter::Unwritten() const {
  // Slots may be appending from their own threads while the count is asked for.
  std::lock_guard lock(mutex_);
  return unwritten_.size();
}

StationReportRead ReadStationReport(std::string_view reportBytes) {
  StationReportRead read;
  read.fault =
      ForEachOkLine(reportBytes, [&read](const ReportColumns& columns, const CsvRecord& line) {
        // An "OK" line without a POD code names no row to skip and is left out. The set holds a
        // code that appears on several lines once.
        std::wstring pod = CellText(line, columns.pod);
        if (!pod.empty()) {
          read.provisionedPods.insert(std::move(pod));
        }
      });
  return read;
}

std::vector<ProvisionedUnit> ReadProvisionedUnits(std::string_view reportBytes) {
  std::vector<ProvisionedUnit> units;
  // The fault is dropped here: a text that is no station report gives an empty list, just like a
  // report without "OK" lines.
  ForEachOkLine(reportBytes, [&units](const ReportColumns& columns, const CsvRecord& line) {
    ProvisionedUnit unit;
    unit.podCode = CellText(line, columns.pod);
    if (unit.podCode.empty()) {
      return;
    }
    unit.simNumber = CellText(line, columns.sim);
    unit.ended = IsoUtcTimeOf(CellText(line, columns.utc));
    const std::wstring key = PodKey(unit.podCode);
    // The earlier entry is erased rather than updated, so the unit moves to the place of its last
    // line: lines A, B, A give B, A. Codes are compared by PodKey, so different spellings with the
    // same key count as one unit. The later line wins even when its SIM number or time is missing.
    std::erase_if(
        units, [&key](const ProvisionedUnit& earlier) { return PodKey(earlier.podCode) == key; });
    units.push_back(std::move(unit));
  });
  return units;
}

StationReportRead LoadStationReport(const std::filesystem::path& file) {
  std::error_code error;
  // Absence counts as a new report only when the check itself succeeded. If the check fails, the
  // file is still tried, and a failed read then gives the fault below.
  if (!std::filesystem::exists(file, error) && !error) {
    return {};
  }
  const std::optional<std::string> bytes = FileBytes(file);
  if (!bytes) {
    return {{}, L"non si può leggere"};
  }
  return ReadStationReport(*bytes);
}

std::vector<ProvisionedUnit> LoadProvisionedUnits(const std::filesystem::path& file) {
  const std::optional<std::string> bytes = FileBytes(file);
  // A missing file and an unreadable one both give an empty list; LoadStationReport is the call
  // that tells them apart.
  return bytes ? ReadProvisionedUnits(*bytes) : std::vector<ProvisionedUnit>();
}

std::set<std::wstring> ReadProvisionedPods(std::string_view reportBytes) {
  // An empty set may also mean a fault; callers that must know the difference need
  // ReadStationReport itself.
  return ReadStationReport(reportBytes).provisionedPods;
}

std::set<std::wstring> LoadProvisionedPods(const std::filesystem::path& file) {
  return LoadStationReport(file).provisionedPods;
}

}  // namespace tavio
