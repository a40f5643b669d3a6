/*
 * Keeps a unit and a supply point (POD) from being in more than one open assignment and records
 * what the stations did. Claim reserves the pair and returns a RegistryClaim; Finish takes that
 * claim with the outcome and makes the assignment current or released; Release frees a unit on
 * request. An open assignment blocks others through open_unit_id and open_supply_point_id, filled
 * on claim and set to NULL on release. The Record methods add journal lines, sent configurations
 * and copies without linking them to an assignment. Each change is made under a
 * RegistryTransaction that the method itself commits.
 */
#include "registry/Registry.h"

#include <fstream>
#include <iterator>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "base/PhoneNumber.h"
#include "base/UnicodeSpace.h"
#include "base/UserName.h"
#include "registry/RegistryRows.h"
#include "registry/RegistrySchema.h"
#include "registry/SqliteConnection.h"
#include "station/StationReport.h"

namespace tavio {

using namespace registry_rows;

namespace {

constexpr std::wstring_view kReleaseOperation = L"Rilascio dal registro";

// A text from outside shown in a message: at most its first 40 characters.
std::wstring Shown(std::wstring_view text) {
  // The text is trimmed before it is measured, so spaces around it do not use up the limit. With
  // 40 characters it is shown whole; with 41 it loses the last one and gains the ellipsis.
  constexpr std::size_t kMost = 40;
  text = TrimUnicodeSpace(text);
  return text.size() <= kMost ? std::wstring(text) : std::wstring(text.substr(0, kMost)) + L"…";
}

// One open assignment as a refusal names it.
struct OpenAssignment {
  std::int64_t id = 0;
  std::int64_t unit = 0;
  std::int64_t supplyPoint = 0;
  bool current = false;
  std::int64_t claimedMs = 0;
  // Empty while the assignment is only claimed; ClaimOnce reads it without a test when current is
  // true.
  std::optional<std::int64_t> sinceMs;
  std::wstring machine;
  std::wstring port;
  std::wstring stationOperator;
  std::wstring simNumber;
  std::wstring podCode;
};

// Finds what stands in the way of this unit or this supply point; a row that matches both comes
// once. Released rows hold NULL in the open_ columns, and NULL equals nothing, so they drop out
// without a test of the state.
std::vector<OpenAssignment> OpenAssignmentsOf(RegistryConnection& connection, std::int64_t unit,
                                              std::int64_t supplyPoint) {
  std::vector<OpenAssignment> found;
  for (const SqlRow& row : connection.Query(
           "SELECT a.id, a.unit_id, a.supply_point_id, a.state, a.claimed_ms, a.since_ms, "
           "a.machine, a.port, a.operator_name, u.sim_number, p.pod_code "
           "FROM assignments a JOIN units u ON u.id = a.unit_id "
           "JOIN supply_points p ON p.id = a.supply_point_id "
           "WHERE a.open_unit_id = ? OR a.open_supply_point_id = ? ORDER BY a.id",
           {unit, supplyPoint})) {
    // Filled by position: the SELECT list, these indexes and the members of OpenAssignment have to
    // change together.
    found.push_back({row.Int(0), row.Int(1), row.Int(2), row.Utf8(3) == "current", row.Int(4),
                     row.OptionalInt(5), row.Text(6), row.Text(7), row.Text(8), row.Text(9),
                     row.Text(10)});
  }
  return found;
}

std::wstring BenchText(std::wstring_view machine, std::wstring_view port) {
  std::wstring text = L"al banco ";
  text += machine.empty() ? L"(computer sconosciuto)" : std::wstring(machine);
  if (!port.empty()) {
    text += L", porta " + std::wstring(port);
  }
  return text;
}

// A field with key "a" and right value "1" gives "a =1" and a CRLF. Nothing is put after the
// equals sign, so a space there must come from the value.
std::wstring ConfigTextOf(const std::vector<FieldDifference>& fields) {
  std::wstring text;
  for (const FieldDifference& field : fields) {
    text += Utf8ToWide(field.key) + L" =" + field.right + L"\r\n";
  }
  return text;
}

// A file that cannot be opened gives nullopt instead of an exception, so Finish can still record
// the copy by its name. Binary mode keeps the line ends as they are in the file.
std::optional<std::wstring> CopyTextOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    return std::nullopt;
  }
  // The copy is a configuration file: the code page of the files.
  return AnsiToWide(bytes);
}

}  // namespace

// now and localTime are callables, so a caller can put a fixed time in their place and get
// repeatable rows and messages.
RegistryOptions::RegistryOptions()
    : machine(SystemMachineName()),
      toolVersion(TAVIO_TOOL_VERSION),
      now([] { return std::chrono::system_clock::now(); }),
      localTime(SystemLocalTime) {}

Registry::Registry(std::unique_ptr<RegistryConnection> connection, RegistryOptions options)
    : connection_(std::move(connection)), options_(std::move(options)) {
  // The schema is prepared before any method can run, and an exception here means that no Registry
  // comes into being. The parameter has been moved from by now, hence options_.
  PrepareRegistrySchema(*connection_, options_.toolVersion, Millis(options_.now()));
}

Registry::~Registry() = default;

std::unique_ptr<Registry> OpenSqliteRegistry(const std::filesystem::path& file,
                                             RegistryOptions options) {
  return std::make_unique<Registry>(OpenSqliteConnection(file), std::move(options));
}

// There is no default case, so a compiler can point out a state that was added and not handled; a
// value outside the enumeration gives an empty text.
std::wstring_view AssignmentStateText(AssignmentState state) {
  switch (state) {
    case AssignmentState::Claimed:
      return L"in programmazione";
    case AssignmentState::Current:
      return L"in servizio";
    case AssignmentState::Released:
      return L"rilasciato";
  }
  return L"";
}

// Tries at most twice: a second Constraint goes to the caller, like any other fault. The second
// try is a whole new ClaimOnce with its own transaction, because what the first one read is out of
// date.
ClaimResult Registry::Claim(const ClaimRequest& request) {
  try {
    return ClaimOnce(request);
  } catch (const RegistryError& error) {
    // A server engine's concurrent writer can get in between and be caught
    // by the schema's keys: looked at again, its claim is there to refuse by.
    if (error.Fault() != RegistryFault::Constraint) {
      throw;
    }
    return ClaimOnce(request);
  }
}

// Checks the SIM number and the POD code, looks up the open assignments of both, and inserts a new
// one only if none is in the way. A refusal is an ordinary result with its reason; exceptions are
// left to database faults.
ClaimResult Registry::ClaimOnce(const ClaimRequest& request) {
  ClaimResult result;
  // Both checks on the input come before the transaction, so a bad number or code is refused
  // without a wait for the write lock and leaves no row behind.
  const std::optional<std::wstring> sim = InternationalPhoneNumber(request.unit.simNumber);
  if (!sim) {
    result.refusal = ClaimRefusal::NoSimNumber;
    result.reason = L"Il numero SIM \"" + Shown(request.unit.simNumber) +
                    L"\" del Tavio non è un numero di telefono: il Tavio non può essere "
                    L"registrato.";
    return result;
  }
  const std::optional<std::wstring> podKey = PodKeyOf(request.podCode);
  if (!podKey) {
    result.refusal = ClaimRefusal::NoPodCode;
    result.reason = L"Il codice POD \"" + Shown(request.podCode) +
                    L"\" non è valido: vuoto o più lungo di " + std::to_wstring(kMaxPodKeyLength) +
                    L" caratteri.";
    return result;
  }
  const auto when = [this](std::int64_t millis) {
    return Utf8ToWide(LocalTimeText(FromMillis(millis), kItalianLocalTime, options_.localTime));
  };
  // The clock is read once, so claimed_ms and claimed_local name the same moment.
  const std::int64_t nowMs = Millis(options_.now());
  RegistryConnection& connection = *connection_;
  RegistryTransaction transaction(connection, TransactionMode::Write);
  // The search below goes by id, so the unit and the supply point need their rows before it.
  const std::int64_t unit = UnitFor(connection, *sim, request.unit, nowMs);
  const std::int64_t pod = SupplyPointFor(connection, *podKey, request.podCode, nowMs);
  const std::wstring podCode(TrimUnicodeSpace(request.podCode));

  // Suppose assignment 5 has this POD on another unit and assignment 9 has this unit on another
  // POD. Row 5 sets PodServedByAnotherUnit and the loop goes on; row 9 replaces that with
  // UnitServesAnotherPod and ends it.
  for (const OpenAssignment& open : OpenAssignmentsOf(connection, unit, pod)) {
    const std::wstring where =
        BenchText(open.machine, open.port) + (open.stationOperator.empty()
                                                  ? std::wstring()
                                                  : L" (operatore " + open.stationOperator + L")");
    // A current assignment must have its since_ms; Finish writes it in the same UPDATE that sets
    // the state.
    const std::wstring done = open.current ? L"programmato il " + when(*open.sinceMs)
                                           : L"in programmazione dal " + when(open.claimedMs);
    if (open.unit == unit && open.supplyPoint == pod) {
      // Finished work is refused even to the computer that did it, an unfinished claim only to the
      // other computers.
      if (open.current) {
        result.refusal = ClaimRefusal::AlreadyDone;
        result.reason = L"Il POD " + open.podCode + L" è già servito da questo Tavio (SIM " + *sim +
                        L"), " + done + L" " + where + L": riga già fatta.";
      } else if (open.machine == request.bench.machine) {
        // The same computer again for the same unit and POD: a station
        // started again after a crash takes its own claim back.
        connection.Execute(
            "UPDATE assignments SET port = ?, operator_name = ? WHERE id = ?",
            {SqlText(request.bench.port), SqlText(request.stationOperator), open.id});
        // The claim keeps its old id, and its claimed_ms still tells when it was first made; only
        // port and operator follow the new request.
        result.granted = RegistryClaim{open.id, podCode, *sim, request.bench};
      } else {
        result.refusal = ClaimRefusal::InProgressElsewhere;
        result.reason = L"Il Tavio con SIM " + *sim + L" è già " + done + L" per il POD " +
                        open.podCode + L" " + where + L".";
      }
    } else if (open.unit == unit) {
      result.refusal = ClaimRefusal::UnitServesAnotherPod;
      result.reason = L"Il Tavio con SIM " + *sim +
                      (open.current ? L" serve già il POD " : L" è in programmazione per il POD ") +
                      open.podCode + L": " + done + L" " + where + L".";
    } else {
      result.refusal = ClaimRefusal::PodServedByAnotherUnit;
      result.reason = L"Il POD " + open.podCode +
                      (open.current ? L" è già servito dal Tavio con SIM "
                                    : L" è in programmazione sul Tavio con SIM ") +
                      open.simNumber + L": " + done + L" " + where + L".";
    }
    // The unit's own assignment first: it is what the operator holds in hand.
    if (open.unit == unit || result.granted) {
      break;
    }
  }
  // Reached when neither the unit nor the POD has an open assignment. Writing their ids into the
  // open_ columns is what makes OpenAssignmentsOf find this row for the next claim.
  if (!result.granted && result.refusal == ClaimRefusal::None) {
    const std::int64_t id = NextId(connection, "assignments");
    connection.Execute(
        "INSERT INTO assignments (id, unit_id, supply_point_id, state, claimed_ms, claimed_local, "
        "machine, port, operator_name, open_unit_id, open_supply_point_id) "
        "VALUES (?, ?, ?, 'claimed', ?, ?, ?, ?, ?, ?, ?)",
        {id, unit, pod, nowMs,
         LocalTimeText(FromMillis(nowMs), kJournalLocalTime, options_.localTime),
         SqlText(request.bench.machine), SqlText(request.bench.port),
         SqlText(request.stationOperator), unit, pod});
    result.granted = RegistryClaim{id, podCode, *sim, request.bench};
  }
  // The unit and the POD stay known, granted or not.
  transaction.Commit();
  return result;
}

// Records how the work on a claimed unit ended and settles its assignment. The outcome is stored
// even if the claim is gone or no longer open; the returned text then tells the operator so, and
// nullopt means that there is nothing to tell.
std::optional<std::wstring> Registry::Finish(const RegistryClaim& claim, const UnitRecord& record) {
  RegistryConnection& connection = *connection_;
  RegistryTransaction transaction(connection, TransactionMode::Write);
  const std::vector<SqlRow> rows = connection.Query(
      "SELECT state, until_ms, released_by FROM assignments WHERE id = ?", {claim.assignment});
  std::optional<std::wstring> note;
  // Stays empty when the claim has no row. For a row that is no longer claimed it is set, so the
  // outcome is still linked to it, while note keeps its state from being changed further down.
  std::optional<std::int64_t> assignment;
  if (rows.empty()) {
    note = L"La presa in carico del POD " + claim.podCode +
           L" non è nel registro: è registrato solo l'esito del Tavio.";
  } else {
    assignment = claim.assignment;
    if (rows.front().Utf8(0) != "claimed") {
      note = L"Il POD " + claim.podCode + L" non era più in programmazione per il Tavio con SIM " +
             claim.simNumber +
             (rows.front().IsNull(2) ? std::wstring()
                                     : L" (rilasciato da " + rows.front().Text(2) + L")") +
             L": è registrato solo l'esito del Tavio.";
    }
  }

  StationUnitRow row;
  // A reference into row, so filling line fills what InsertStationUnit is given.
  ReportLine& line = row.line;
  line.endedMs = Millis(record.ended);
  line.durationMs = Millis(record.ended) - Millis(record.started);
  line.localTime = Utf8ToWide(LocalTimeText(record.ended, kJournalLocalTime, options_.localTime));
  line.port = record.port;
  line.unitsRow = record.row > 0 ? std::optional<int>(record.row) : std::nullopt;
  line.podCode = std::wstring(TrimUnicodeSpace(record.podCode));
  line.simNumber = record.simNumber;
  line.firmwareVersion = record.firmwareVersion;
  line.backupFile = PathToWide(record.backupFile.filename());
  for (const FieldDifference& difference : record.changed) {
    line.changedFields += (line.changedFields.empty() ? L"" : L", ") + Utf8ToWide(difference.key);
  }
  line.readBack = record.readBack;
  if (record.signal) {
    const SignalFigures& signal = *record.signal;
    // The means as the report writes them, one decimal.
    const auto tenths = [](const std::optional<double>& mean) -> std::optional<int> {
      if (!mean) {
        return std::nullopt;
      }
      const auto value = ParseTenths(Utf8ToWide(ItalianDecimal(*mean)));
      return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    };
    line.networkOperator = signal.operatorName;
    line.csqMin = signal.csqMin;
    line.csqMeanTenths = tenths(signal.csqMean);
    line.csqMax = signal.csqMax;
    line.dbmMin = signal.dbmMin;
    line.dbmMeanTenths = tenths(signal.dbmMean);
    line.dbmMax = signal.dbmMax;
    row.readings = signal.readings;
  }
  line.verdict = record.verdict;
  line.ok = record.ok;
  row.startedMs = Millis(record.started);
  row.stationOperator = record.stationOperator;
  row.assignment = assignment;
  // This insert has to come before the others: when it finds the outcome already there, the early
  // return keeps the copy, the configuration and the assignment from being written a second time.
  if (!InsertStationUnit(connection, row, claim.bench.machine, std::nullopt)) {
    // This very end was recorded before (a station's pending record written
    // again after a crash): nothing more to do.
    transaction.Commit();
    return L"L'esito del Tavio con SIM " + claim.simNumber + L" per il POD " + claim.podCode +
           L" era già registrato.";
  }

  // The computer is the claim's, but the port is the one in the record, which may differ from the
  // port claimed.
  const Bench bench{claim.bench.machine, record.port};
  if (!record.backupFile.empty()) {
    // The copy is dated with the start of the work, the configuration sent with its end.
    InsertCopy(connection,
               {record.started, bench, claim.podCode, claim.simNumber,
                PathToWide(record.backupFile.filename()), CopyTextOf(record.backupFile)},
               assignment);
  }
  if (!record.sent.empty()) {
    InsertConfigurationSent(
        connection,
        {record.ended, bench, claim.podCode, claim.simNumber, ConfigTextOf(record.sent)},
        assignment);
  }
  UnitIdentity identity;
  identity.firmwareVersion = record.firmwareVersion;
  UnitFor(connection, claim.simNumber, identity, line.endedMs);

  // Only an assignment that was still claimed moves on. One released in the meantime must not be
  // changed, since its unit or POD may already belong to a newer claim.
  if (assignment && !note) {
    if (record.ok) {
      // The open_ columns stay filled, so a unit in service goes on blocking itself and its POD
      // until Release.
      connection.Execute(
          "UPDATE assignments SET state = 'current', since_ms = ?, verdict = ?, port = ? "
          "WHERE id = ?",
          {line.endedMs, SqlText(record.verdict), SqlText(record.port), *assignment});
    } else {
      // After a failure the open_ columns are cleared, so the unit and the POD can be claimed
      // again at once. The verdict also serves as the reason for the release.
      connection.Execute(
          "UPDATE assignments SET state = 'released', until_ms = ?, verdict = ?, "
          "release_reason = ?, released_by = ?, open_unit_id = NULL, "
          "open_supply_point_id = NULL WHERE id = ?",
          {line.endedMs, SqlText(record.verdict), SqlText(record.verdict),
           SqlText(record.stationOperator), *assignment});
    }
  }
  transaction.Commit();
  return note;
}

// Ends the unit's open assignment, whether claimed or current, because the search goes by
// open_unit_id and not by state. A bad number, an unknown unit and a unit with nothing open each
// leave released unset and give their own reason.
ReleaseResult Registry::Release(std::wstring_view simNumber, std::wstring_view reason,
                                std::wstring_view who) {
  ReleaseResult result;
  const std::optional<std::wstring> sim = InternationalPhoneNumber(simNumber);
  if (!sim) {
    result.reason = L"\"" + Shown(simNumber) + L"\" non è un numero SIM.";
    return result;
  }
  RegistryConnection& connection = *connection_;
  RegistryTransaction transaction(connection, TransactionMode::Write);
  const std::optional<std::int64_t> unit = FindUnit(connection, *sim);
  const std::vector<SqlRow> rows =
      unit ? connection.Query(
                 "SELECT a.id, p.pod_code FROM assignments a "
                 "JOIN supply_points p ON p.id = a.supply_point_id WHERE a.open_unit_id = ?",
                 {*unit})
           : std::vector<SqlRow>();
  if (rows.empty()) {
    result.reason = unit ? L"Il Tavio con SIM " + *sim + L" non serve nessun POD."
                         : L"Nessun Tavio con SIM " + *sim + L" nel registro.";
    return result;
  }
  const std::int64_t nowMs = Millis(options_.now());
  // Only the first row is used: the method relies on a unit having at most one open assignment.
  result.podCode = rows.front().Text(1);
  connection.Execute(
      "UPDATE assignments SET state = 'released', until_ms = ?, release_reason = ?, "
      "released_by = ?, open_unit_id = NULL, open_supply_point_id = NULL WHERE id = ?",
      {nowMs, SqlText(reason), SqlText(who), rows.front().Int(0)});
  // The journal line has the time of the release and goes into the same transaction, so the two
  // are committed together.
  JournalLine line;
  line.utcMs = nowMs;
  line.localTime =
      Utf8ToWide(LocalTimeText(FromMillis(nowMs), kJournalLocalTime, options_.localTime));
  line.podCode = result.podCode;
  line.simNumber = *sim;
  line.operation = kReleaseOperation;
  line.outcome = std::wstring(reason) + L" (" + std::wstring(who) + L")";
  InsertOperation(connection, line, options_.machine, std::nullopt);
  transaction.Commit();
  // Set after Commit, so that a commit that throws is not reported as a release.
  result.released = true;
  return result;
}

// The line is built before the transaction starts, so the write lock is held for the insert alone.
void Registry::RecordOperation(const JournalEntry& entry, std::wstring_view machine) {
  JournalLine line;
  line.utcMs = Millis(entry.time);
  line.localTime = Utf8ToWide(LocalTimeText(entry.time, kJournalLocalTime, options_.localTime));
  line.port = entry.port;
  line.podCode = entry.podCode;
  line.simNumber = entry.simNumber;
  line.operation = entry.operation;
  line.outcome = entry.outcome;
  line.backupFile = entry.backupFile;
  RegistryTransaction transaction(*connection_, TransactionMode::Write);
  InsertOperation(*connection_, line, machine, std::nullopt);
  transaction.Commit();
}

// A configuration sent, or a copy kept, at the same millisecond from the same
// computer's port with the same text is the one recorded already: written
// again by an outbox replayed after a crash between its write and its mark.
void Registry::RecordConfigurationSent(const SentConfiguration& sent) {
  // The search and the insert share one write transaction, so another writer that takes the lock
  // cannot add the same row in between. Two different texts sent in the same millisecond are both
  // kept.
  RegistryTransaction transaction(*connection_, TransactionMode::Write);
  if (connection_
          ->Query("SELECT id FROM configurations_sent WHERE at_ms = ? AND machine = ? AND "
                  "port = ? AND config_text = ?",
                  {Millis(sent.time), SqlText(sent.bench.machine), SqlText(sent.bench.port),
                   SqlText(sent.text)})
          .empty()) {
    InsertConfigurationSent(*connection_, sent, std::nullopt);
  }
  transaction.Commit();
}

void Registry::RecordCopy(const KeptCopy& copy) {
  RegistryTransaction transaction(*connection_, TransactionMode::Write);
  // A copy is recognised by its file name where a configuration is compared by its whole text, so
  // the content of the copy plays no part here.
  if (connection_
          ->Query("SELECT id FROM copies_kept WHERE at_ms = ? AND machine = ? AND port = ? AND "
                  "file_name = ?",
                  {Millis(copy.time), SqlText(copy.bench.machine), SqlText(copy.bench.port),
                   SqlText(copy.fileName)})
          .empty()) {
    InsertCopy(*connection_, copy, std::nullopt);
  }
  transaction.Commit();
}

}  // namespace tavio
