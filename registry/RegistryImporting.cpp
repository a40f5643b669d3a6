/*
 * Records imported journals and station reports in the registry, each file in one write
 * transaction, so that a failure leaves nothing of it behind. ImportFile tells the kind of file by
 * its header and passes the bytes on; the two import calls parse them before the transaction
 * starts and share ImportLines, which records the import, lets a function for that kind record the
 * lines and then stores the counts. A report line that is new and OK goes further: it is tied to
 * an open assignment, opens one, or leaves a note.
 */
#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "base/PhoneNumber.h"
#include "registry/ContentHash.h"
#include "registry/Registry.h"
#include "registry/RegistryRows.h"

namespace tavio {

using namespace registry_rows;

namespace {

std::wstring FileFault(const ImportSource& source, std::wstring_view fault) {
  return L"Il file " + source.fileName + L" " + std::wstring(fault) + L".";
}

// A file of `kind` read into `read`, imported in one write transaction: the
// import is recorded first, so that its lines can name it, then
// `recordLines(lines, import id, result)` records them. Nothing is done for a
// file that is no such file, nor for a content imported before.
template <typename Line, typename RecordLines>
ImportResult ImportLines(RegistryConnection& connection, std::int64_t nowMs, std::string_view bytes,
                         std::string_view kind, const ImportSource& source, LinesRead<Line> read,
                         RecordLines recordLines) {
  ImportResult result;
  if (read.fault) {
    result.fault = FileFault(source, *read.fault);
    return result;
  }
  // Write mode keeps another bench from importing the same content between the look-up of its hash
  // and the insert.
  RegistryTransaction transaction(connection, TransactionMode::Write);
  // The hash covers the raw bytes: a file that has grown by one line is a new content, and its old
  // lines are then recognised one by one.
  const std::string hash = ContentHash(bytes);
  if (!connection.Query("SELECT id FROM imports WHERE content_hash = ?", {hash}).empty()) {
    result.alreadyImported = true;
    return result;
  }
  const std::int64_t id = NextId(connection, "imports");
  connection.Execute(
      "INSERT INTO imports (id, content_hash, kind, file_name, machine, imported_by, imported_ms, "
      "lines_read, lines_recorded) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)",
      {id, hash, std::string(kind), SqlText(source.fileName), SqlText(source.machine),
       SqlText(source.importedBy), nowMs});
  result.linesUnreadable = read.unreadable;
  // The lines are handed over modifiable, since the report's function sorts them in place. An
  // exception here rolls back the row in imports too, so the same file can be imported again.
  recordLines(read.lines, id, result);
  // The counts are known only now; lines_read leaves out the unreadable lines.
  connection.Execute("UPDATE imports SET lines_read = ?, lines_recorded = ? WHERE id = ?",
                     {std::int64_t{result.linesRead}, std::int64_t{result.linesRecorded}, id});
  transaction.Commit();
  return result;
}

// One line of a station report, recorded unless known; an OK line makes its
// unit serve its POD when neither is taken, and says why not otherwise.
void RecordReportLine(RegistryConnection& connection, const ReportLine& line,
                      const ImportSource& source, std::int64_t import, const LocalTimeOf& localTime,
                      ImportResult& result) {
  ++result.linesRead;
  StationUnitRow row;
  row.line = line;
  row.startedMs = line.endedMs - line.durationMs;
  const std::optional<std::int64_t> stationUnit =
      InsertStationUnit(connection, row, source.machine, import);
  if (!stationUnit) {
    ++result.linesKnown;
    // A known line stops here, so importing it again neither opens an assignment nor repeats a
    // note.
    return;
  }
  ++result.linesRecorded;
  if (!line.ok) {
    return;
  }
  const std::wstring at = L"Riga " + std::to_wstring(line.row) + L": ";
  const std::optional<std::wstring> sim = InternationalPhoneNumber(line.simNumber);
  const std::optional<std::wstring> podKey = PodKeyOf(line.podCode);
  if (!sim || !podKey) {
    result.notes.push_back(at + L"il Tavio programmato (OK) non ha " +
                           (!sim ? L"un numero SIM valido" : L"un codice POD valido") +
                           L": non risulta in servizio.");
    return;
  }
  // Both look-ups are used unchecked: the code counts on InsertStationUnit having recorded the
  // unit and the POD.
  const std::int64_t unit = *FindUnit(connection, *sim);
  const std::int64_t pod = *FindSupplyPoint(connection, *podKey);
  const std::vector<SqlRow> open = connection.Query(
      "SELECT a.id, a.unit_id, a.supply_point_id, u.sim_number, p.pod_code "
      "FROM assignments a JOIN units u ON u.id = a.unit_id "
      "JOIN supply_points p ON p.id = a.supply_point_id "
      "WHERE a.open_unit_id = ? OR a.open_supply_point_id = ? ORDER BY a.id",
      {unit, pod});
  std::optional<std::int64_t> assignment;
  if (open.empty()) {
    // Claimed at the start of the work, current since its end. Filling both open_ columns is what
    // lets the query above find this assignment for the lines that follow: of two units OK on one
    // free POD, the one that ended first gets it and the other gets a note.
    assignment = NextId(connection, "assignments");
    connection.Execute(
        "INSERT INTO assignments (id, unit_id, supply_point_id, state, claimed_ms, "
        "claimed_local, machine, port, operator_name, since_ms, verdict, import_id, "
        "open_unit_id, open_supply_point_id) "
        "VALUES (?, ?, ?, 'current', ?, ?, ?, ?, '', ?, ?, ?, ?, ?)",
        {*assignment, unit, pod, row.startedMs,
         LocalTimeText(FromMillis(row.startedMs), kJournalLocalTime, localTime),
         SqlText(source.machine), SqlText(line.port), line.endedMs, SqlText(line.verdict), import,
         unit, pod});
  } else if (open.size() == 1 && open.front().Int(1) == unit && open.front().Int(2) == pod) {
    // The two are already together: the assignment is reused with its state and times as they are.
    assignment = open.front().Int(0);
  } else {
    // The unit's own assignment is named first. If SIM A serves P1 and SIM B serves P2, a line
    // with A on P2 finds both rows, and the note says that A serves P1; if A is free, it says that
    // P2 is served by B.
    const SqlRow& other = open.front().Int(1) == unit ? open.front() : open.back();
    result.notes.push_back(at + L"il POD " + line.podCode +
                           L" risulta programmato (OK) sul Tavio con SIM " + *sim + L", ma " +
                           (other.Int(1) == unit
                                ? L"quel Tavio serve il POD " + other.Text(4)
                                : L"quel POD è servito dal Tavio con SIM " + other.Text(3)) +
                           L": la riga resta solo nella storia.");
  }
  // Empty after a conflict: the station's record is then kept without an assignment.
  if (assignment) {
    connection.Execute("UPDATE station_units SET assignment_id = ? WHERE id = ?",
                       {*assignment, *stationUnit});
  }
}

}  // namespace

ImportResult Registry::ImportJournal(std::string_view bytes, const ImportSource& source) {
  RegistryConnection& connection = *connection_;
  return ImportLines(
      connection, Millis(options_.now()), bytes, "journal", source, ReadJournalLines(bytes),
      [&](const std::vector<JournalLine>& lines, std::int64_t import, ImportResult& result) {
        for (const JournalLine& line : lines) {
          ++result.linesRead;
          if (InsertOperation(connection, line, source.machine, import)) {
            ++result.linesRecorded;
          } else {
            ++result.linesKnown;
          }
        }
      });
}

ImportResult Registry::ImportStationReport(std::string_view bytes, const ImportSource& source) {
  RegistryConnection& connection = *connection_;
  return ImportLines(
      connection, Millis(options_.now()), bytes, "station-report", source, ReadReportLines(bytes),
      [&](std::vector<ReportLine>& lines, std::int64_t import, ImportResult& result) {
        // In the order the units ended: a later OK of the same POD comes after.
        std::stable_sort(lines.begin(), lines.end(), [](const ReportLine& x, const ReportLine& y) {
          return x.endedMs < y.endedMs;
        });
        for (const ReportLine& line : lines) {
          RecordReportLine(connection, line, source, import, options_.localTime, result);
        }
      });
}

ImportResult Registry::ImportFile(const std::filesystem::path& file, const ImportSource& source) {
  ImportSource named = source;
  if (named.fileName.empty()) {
    named.fileName = PathToWide(file.filename());
  }
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    ImportResult result;
    result.fault = FileFault(named, L"non si può leggere");
    return result;
  }
  // A journal names its operations; a report has none, but its verdicts.
  const std::optional<std::wstring> notJournal = ReadJournalLines(bytes).fault;
  // The journal has to be tried first: it may also have "ora UTC", "codice POD" and "esito", which
  // is all a report needs, and would pass for one.
  if (!notJournal) {
    return ImportJournal(bytes, named);
  }
  const std::optional<std::wstring> notReport = ReadReportLines(bytes).fault;
  if (!notReport) {
    return ImportStationReport(bytes, named);
  }
  // The two reasons differ when a column is missing, as each names its own kind of file; the
  // general sentence is then used.
  ImportResult result;
  // The same reason for both (a text in UTF-16) says more than neither.
  result.fault = FileFault(
      named, notJournal == notReport
                 ? *notJournal
                 : L"non è né un registro delle operazioni né un rapporto della stazione di Tavio");
  return result;
}

}  // namespace tavio
