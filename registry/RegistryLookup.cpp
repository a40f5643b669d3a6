/*
 * Answers questions about past assignments: a free-text search, an export by time range, and the
 * history of one POD or unit. Find and Export share one column list, and AssignmentsOf turns their
 * rows into views by column position. History gathers events from several tables and sorts them
 * newest first. Each of these lookups runs its queries inside one read transaction.
 * RegistryExportCsv needs no connection: it formats the views it is given.
 */
#include <algorithm>
#include <map>

#include "base/CodePage.h"
#include "base/PhoneNumber.h"
#include "base/UnicodeSpace.h"
#include "registry/Registry.h"
#include "registry/RegistryRows.h"
#include "station/UnitQueue.h"

namespace tavio {

using namespace registry_rows;

namespace {

// AssignmentsOf reads these columns by number: p.pod_code is 0, a.state is 5, a.released_by is 14.
// A column put in the middle shifts those after it, so new ones are simplest at the end.
constexpr std::string_view kAssignmentFields =
    "SELECT p.pod_code, u.sim_number, u.imei, u.imsi, u.firmware_version, a.state, a.claimed_ms, "
    "a.since_ms, a.until_ms, a.machine, a.port, a.operator_name, a.verdict, a.release_reason, "
    "a.released_by ";
// The blanks at both ends let this stand between two pieces of SQL. Both are inner joins, so an
// assignment without its unit or its supply point does not appear.
constexpr std::string_view kAssignmentNames =
    " JOIN units u ON u.id = a.unit_id JOIN supply_points p ON p.id = a.supply_point_id ";

// A text that is neither current nor released is read as Claimed, without an error.
AssignmentState StateOf(std::string_view state) {
  if (state == "current") {
    return AssignmentState::Current;
  }
  return state == "released" ? AssignmentState::Released : AssignmentState::Claimed;
}

std::optional<std::chrono::system_clock::time_point> OptionalTime(
    const std::optional<std::int64_t>& millis) {
  if (!millis) {
    return std::nullopt;
  }
  return FromMillis(*millis);
}

std::vector<AssignmentView> AssignmentsOf(const std::vector<SqlRow>& rows) {
  std::vector<AssignmentView> views;
  for (const SqlRow& row : rows) {
    AssignmentView view;
    view.podCode = row.Text(0);
    view.simNumber = row.Text(1);
    view.imei = row.Text(2);
    view.imsi = row.Text(3);
    view.firmwareVersion = row.Text(4);
    view.state = StateOf(row.Utf8(5));
    view.claimed = FromMillis(row.Int(6));
    view.since = OptionalTime(row.OptionalInt(7));
    view.until = OptionalTime(row.OptionalInt(8));
    view.bench = {row.Text(9), row.Text(10)};
    view.stationOperator = row.Text(11);
    view.verdict = row.Text(12);
    view.releaseReason = row.Text(13);
    view.releasedBy = row.Text(14);
    views.push_back(std::move(view));
  }
  return views;
}

// A LIKE pattern that finds `text` anywhere, its own % and _ taken as they are.
std::string Containing(std::string_view text) {
  // The exclamation mark is the escape, so it is escaped too: 50%! becomes %50!%!!%. The statement
  // using the pattern has to say ESCAPE '!'.
  std::string pattern = "%";
  for (const char c : text) {
    if (c == '%' || c == '_' || c == '!') {
      pattern += '!';
    }
    pattern += c;
  }
  return pattern + "%";
}

// "2026-12-14" or "14/12/2026" as the journal's local day, "2026-12-14".
std::optional<std::string> DayOf(std::wstring_view text) {
  const auto digits = [&text](std::size_t at, std::size_t count) {
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(at + count),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  };
  // The length is settled first, because the fixed positions read below exist only in a text of
  // ten characters. After that the shape alone is tested, not whether the month or day exists.
  if (text.size() != 10) {
    return std::nullopt;
  }
  if (text[4] == L'-' && text[7] == L'-' && digits(0, 4) && digits(5, 2) && digits(8, 2)) {
    return WideToUtf8(text);
  }
  if (text[2] == L'/' && text[5] == L'/' && digits(0, 2) && digits(3, 2) && digits(6, 4)) {
    return WideToUtf8(std::wstring(text.substr(6, 4)) + L"-" + std::wstring(text.substr(3, 2)) +
                      L"-" + std::wstring(text.substr(0, 2)));
  }
  return std::nullopt;
}

// The "key =value" lines of a configuration text, in order.
std::vector<std::pair<std::wstring, std::wstring>> FieldsOf(std::wstring_view text) {
  std::vector<std::pair<std::wstring, std::wstring>> fields;
  while (!text.empty()) {
    const std::size_t end = text.find(L'\n');
    std::wstring_view line = text.substr(0, end);
    // On the last line end is npos, and npos + 1 would wrap to 0: nothing would be removed and the
    // loop would not end.
    text.remove_prefix(end == std::wstring_view::npos ? text.size() : end + 1);
    while (!line.empty() && line.back() == L'\r') {
      line.remove_suffix(1);
    }
    // The first blank and equals sign divide the line, so a value may hold another pair: A =b =c
    // gives the key A and the value b =c. A line without the pair is left out.
    const std::size_t equals = line.find(L" =");
    if (equals != std::wstring_view::npos) {
      fields.emplace_back(std::wstring(line.substr(0, equals)),
                          std::wstring(line.substr(equals + 2)));
    }
  }
  return fields;
}

// New and changed keys come first, in the order of the new text, then the keys that are gone. From
// A =1, B =2 to A =1, C =3 this gives C from empty to 3, then B from 2 to empty. When a key occurs
// twice, its first value is the one looked up.
std::vector<ConfigChange> ChangesBetween(std::wstring_view before, std::wstring_view after) {
  const auto beforeFields = FieldsOf(before);
  const auto afterFields = FieldsOf(after);
  const auto valueIn = [](const auto& fields,
                          const std::wstring& key) -> std::optional<std::wstring> {
    for (const auto& [name, value] : fields) {
      if (name == key) {
        return value;
      }
    }
    return std::nullopt;
  };
  std::vector<ConfigChange> changes;
  for (const auto& [key, value] : afterFields) {
    const std::optional<std::wstring> old = valueIn(beforeFields, key);
    // An absent old value differs from an empty string, so a new key is listed even when its value
    // is empty.
    if (old != value) {
      changes.push_back({key, old.value_or(L""), value});
    }
  }
  for (const auto& [key, value] : beforeFields) {
    if (!valueIn(afterFields, key)) {
      changes.push_back({key, value, L""});
    }
  }
  return changes;
}

// Means are stored as whole tenths: 187 is read as 18.7, and null stays absent.
std::optional<double> MeanOf(const std::optional<std::int64_t>& tenths) {
  if (!tenths) {
    return std::nullopt;
  }
  return static_cast<double>(*tenths) / 10.0;
}

std::optional<int> IntOf(const std::optional<std::int64_t>& value) {
  if (!value) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

}  // namespace

// Joins with OR the conditions that fit the text and returns the newest assignments meeting at
// least one of them, up to limit. A blank text adds no condition, so the newest of all are
// returned.
std::vector<AssignmentView> Registry::Find(std::wstring_view text, std::size_t limit) {
  text = TrimUnicodeSpace(text);
  std::string where;
  std::vector<SqlValue> parameters;
  // Each call adds one condition with one question mark and one value, which keeps the values in
  // the order of the marks.
  const auto either = [&where, &parameters](std::string_view condition, SqlValue value) {
    where += where.empty() ? "WHERE " : " OR ";
    where += condition;
    parameters.push_back(std::move(value));
  };
  if (!text.empty()) {
    // Both sides through the engine's own UPPER(): SQLite changes ASCII
    // letters only, PostgreSQL every letter, and each agrees with itself.
    const std::string words = WideToUtf8(text);
    // The PODs and units named, each looked up once, not at every assignment.
    either("x.supply_point_id IN (SELECT id FROM supply_points WHERE pod_key LIKE ? ESCAPE '!')",
           Containing(WideToUtf8(PodKey(text))));
    if (const std::optional<std::wstring> sim = InternationalPhoneNumber(text)) {
      either("x.unit_id IN (SELECT id FROM units WHERE sim_number = ?)", SqlText(*sim));
    }
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
      // The last digits of a SIM number, an IMEI or an IMSI.
      if (text.size() >= 4) {
        // Digits need no escaping here. 1234 becomes %1234, which matches at the end of the number
        // and not in its middle.
        either("x.unit_id IN (SELECT id FROM units WHERE sim_number LIKE ? ESCAPE '!')",
               "%" + WideToUtf8(text));
      }
      either("x.unit_id IN (SELECT id FROM units WHERE imei = ?)", SqlText(text));
      either("x.unit_id IN (SELECT id FROM units WHERE imsi = ?)", SqlText(text));
    }
    if (const std::optional<std::string> day = DayOf(text)) {
      either("x.claimed_local LIKE ? ESCAPE '!'", *day + "%");
    }
    either("UPPER(x.machine) LIKE UPPER(?) ESCAPE '!'", Containing(words));
    // The port is compared whole, unlike the texts around it: COM1 does not find COM10.
    either("UPPER(x.port) = UPPER(?)", words);
    either("UPPER(x.verdict) LIKE UPPER(?) ESCAPE '!'", Containing(words));
    either("UPPER(x.release_reason) LIKE UPPER(?) ESCAPE '!'", Containing(words));
  }
  // The limit's mark stands last, so its value goes in last. The statement below orders twice:
  // inside to choose the rows that the limit keeps, outside because a join does not promise to
  // keep their order. The id settles assignments claimed in the same millisecond.
  parameters.emplace_back(static_cast<std::int64_t>(limit));
  // The newest that match first, then their units and PODs: the names are
  // joined to the few rows shown, not to every row looked at.
  const std::string sql = std::string(kAssignmentFields) + "FROM (SELECT * FROM assignments x " +
                          where + " ORDER BY x.claimed_ms DESC, x.id DESC LIMIT ?) a" +
                          std::string(kAssignmentNames) + "ORDER BY a.claimed_ms DESC, a.id DESC";
  RegistryTransaction transaction(*connection_, TransactionMode::Read);
  std::vector<AssignmentView> found = AssignmentsOf(connection_->Query(sql, parameters));
  transaction.Commit();
  return found;
}

// The range includes from and excludes to, so two exports that meet at one moment list an
// assignment claimed then just once. The oldest comes first, unlike in Find.
std::vector<AssignmentView> Registry::Export(std::chrono::system_clock::time_point from,
                                             std::chrono::system_clock::time_point to) {
  const std::string sql = std::string(kAssignmentFields) + "FROM assignments a" +
                          std::string(kAssignmentNames) +
                          "WHERE a.claimed_ms >= ? AND a.claimed_ms < ? "
                          "ORDER BY a.claimed_ms, a.id";
  RegistryTransaction transaction(*connection_, TransactionMode::Read);
  std::vector<AssignmentView> rows =
      AssignmentsOf(connection_->Query(sql, {Millis(from), Millis(to)}));
  transaction.Commit();
  return rows;
}

// A text that names neither a known POD nor a known unit gives an empty list. The unit is looked
// up only when no POD was found, so a text that fits both is taken as the POD.
std::vector<HistoryEvent> Registry::History(std::wstring_view podOrSim) {
  RegistryConnection& connection = *connection_;
  RegistryTransaction transaction(connection, TransactionMode::Read);
  // A POD the registry knows, else a unit by its SIM number.
  std::string column;
  std::int64_t subject = 0;
  if (const std::optional<std::wstring> key = PodKeyOf(podOrSim)) {
    if (const std::optional<std::int64_t> pod = FindSupplyPoint(connection, *key)) {
      column = "supply_point_id";
      subject = *pod;
    }
  }
  if (column.empty()) {
    if (const std::optional<std::wstring> sim = InternationalPhoneNumber(podOrSim)) {
      if (const std::optional<std::int64_t> unit = FindUnit(connection, *sim)) {
        column = "unit_id";
        subject = *unit;
      }
    }
  }
  std::vector<HistoryEvent> events;
  if (column.empty()) {
    transaction.Commit();
    return events;
  }
  // column holds one of the two names set above and no text of the caller's, so it can be joined
  // into the SQL; the subject is bound as a value. The left joins below keep a row even when its
  // unit or POD is not found.
  const std::string whose = " WHERE x." + column + " = ?";
  // The POD and the SIM of a row, as the registry knows them.
  const std::string names =
      " LEFT JOIN units u ON u.id = x.unit_id LEFT JOIN supply_points p ON p.id = "
      "x.supply_point_id";

  // Every query gives the moment, the computer, the port, the POD and the
  // SIM first, then what is its own.
  const auto eventOf = [](const SqlRow& row, HistoryKind kind) {
    // The five queries below share columns 0 to 4, so what a query has of its own starts at 5.
    HistoryEvent event;
    event.time = FromMillis(row.Int(0));
    event.kind = kind;
    event.bench = {row.Text(1), row.Text(2)};
    event.podCode = row.Text(3);
    event.simNumber = row.Text(4);
    return event;
  };

  for (const SqlRow& row : connection.Query(
           "SELECT x.claimed_ms, x.machine, x.port, p.pod_code, u.sim_number, x.operator_name, "
           "x.until_ms, x.release_reason, x.released_by FROM assignments x" +
               names + whose,
           {subject})) {
    // An assignment that has ended gives two events. The release starts as a copy of the claim, so
    // it keeps the bench, POD and SIM, and then gets its own time, kind, title and detail. While
    // until_ms is null there is the claim alone.
    HistoryEvent claimed = eventOf(row, HistoryKind::Claimed);
    claimed.title = L"Presa in carico";
    claimed.detail = row.Text(5);
    if (const std::optional<std::int64_t> until = row.OptionalInt(6)) {
      HistoryEvent released = claimed;
      released.time = FromMillis(*until);
      released.kind = HistoryKind::Released;
      released.title = row.Text(7);
      released.detail = row.Text(8);
      events.push_back(std::move(released));
    }
    events.push_back(std::move(claimed));
  }

  // This table has its own pod_code and sim_number columns, so the joins in names are left out.
  for (const SqlRow& row : connection.Query(
           "SELECT x.at_ms, x.machine, x.port, x.pod_code, x.sim_number, x.operation, x.outcome, "
           "x.backup_file FROM operations x" +
               whose,
           {subject})) {
    HistoryEvent event = eventOf(row, HistoryKind::Operation);
    event.title = row.Text(5);
    event.detail = row.Text(6);
    event.fileName = row.Text(7);
    events.push_back(std::move(event));
  }

  // Oldest first, so that each is compared with the one sent before it.
  std::optional<std::wstring> before;
  for (const SqlRow& row : connection.Query(
           "SELECT x.at_ms, x.machine, x.port, p.pod_code, u.sim_number, x.config_text "
           "FROM configurations_sent x" +
               names + whose + " ORDER BY x.at_ms, x.id",
           {subject})) {
    HistoryEvent event = eventOf(row, HistoryKind::ConfigurationSent);
    event.title = L"Configurazione inviata";
    event.text = row.Text(5);
    // The first configuration has nothing before it and gets no changes, instead of having each
    // key listed as new.
    if (before) {
      event.changes = ChangesBetween(*before, event.text);
    }
    before = event.text;
    events.push_back(std::move(event));
  }

  for (const SqlRow& row : connection.Query(
           "SELECT x.at_ms, x.machine, x.port, p.pod_code, u.sim_number, x.file_name, x.copy_text "
           "FROM copies_kept x" +
               names + whose,
           {subject})) {
    HistoryEvent event = eventOf(row, HistoryKind::CopyKept);
    event.title = L"Copia di sicurezza";
    event.fileName = row.Text(5);
    event.text = row.Text(6);
    events.push_back(std::move(event));
  }

  for (const SqlRow& row : connection.Query(
           "SELECT x.ended_ms, x.machine, x.port, x.pod_code, x.sim_number, x.id, x.verdict, "
           "x.read_back, x.network_operator, x.csq_min, x.csq_mean_tenths, x.csq_max, x.dbm_min, "
           "x.dbm_mean_tenths, x.dbm_max FROM station_units x" +
               whose,
           {subject})) {
    HistoryEvent event = eventOf(row, HistoryKind::StationUnit);
    event.title = row.Text(6);
    event.detail = row.Text(7);
    SignalFigures signal;
    signal.operatorName = row.Text(8);
    signal.csqMin = IntOf(row.OptionalInt(9));
    signal.csqMean = MeanOf(row.OptionalInt(10));
    signal.csqMax = IntOf(row.OptionalInt(11));
    signal.dbmMin = IntOf(row.OptionalInt(12));
    signal.dbmMean = MeanOf(row.OptionalInt(13));
    signal.dbmMax = IntOf(row.OptionalInt(14));
    // A second query for each unit, by the id in column 5. The order by pass number matters: the
    // last reading gives the input and output shown for the unit as a whole.
    for (const SqlRow& reading : connection.Query(
             "SELECT at_ms, input_state, output_state, network_operator, rssi, ber, dbm "
             "FROM signal_readings WHERE station_unit_id = ? ORDER BY pass_number",
             {row.Int(5)})) {
      signal.readings.push_back({FromMillis(reading.Int(0)), reading.Text(1), reading.Text(2),
                                 reading.Text(3), IntOf(reading.OptionalInt(4)),
                                 IntOf(reading.OptionalInt(5)), IntOf(reading.OptionalInt(6))});
    }
    if (!signal.readings.empty()) {
      signal.input = signal.readings.back().input;
      signal.output = signal.readings.back().output;
    }
    // A unit with no mean, no readings and no operator name gets no signal at all, so that nothing
    // measured is not shown as a set of blanks.
    if (signal.csqMean || !signal.readings.empty() || !signal.operatorName.empty()) {
      event.signal = std::move(signal);
    }
    events.push_back(std::move(event));
  }
  transaction.Commit();

  // At one moment, what ends a unit's run comes before what began it.
  const auto rank = [](HistoryKind kind) {
    switch (kind) {
      case HistoryKind::StationUnit:
        return 0;
      case HistoryKind::ConfigurationSent:
        return 1;
      case HistoryKind::CopyKept:
        return 2;
      case HistoryKind::Operation:
        return 3;
      case HistoryKind::Released:
        return 4;
      case HistoryKind::Claimed:
        return 5;
    }
    return 6;
  };
  // The later time stands higher. Within one millisecond the rank decides: an Operation (3) stands
  // above the Claimed (5) of that moment. Events equal in both stay in the order in which they
  // were added, which std::sort would not promise.
  std::stable_sort(events.begin(), events.end(),
                   [&rank](const HistoryEvent& a, const HistoryEvent& b) {
                     return a.time != b.time ? a.time > b.time : rank(a.kind) < rank(b.kind);
                   });
  return events;
}

// The header and each row have the same fifteen fields in the same order, so a column added to one
// needs its partner at the same place in the other. The byte order mark stands once, before the
// header.
std::string RegistryExportCsv(std::span<const AssignmentView> rows, const LocalTimeOf& localTime) {
  constexpr CsvForm kForm{.separator = ';', .quoteEveryField = false, .lineBreaksAsBlanks = true};
  CsvLine header(kForm);
  for (const std::string_view name :
       {"codice POD", "numero SIM", "IMEI", "IMSI", "versione firmware", "stato", "presa in carico",
        "in servizio dal", "rilasciato il", "computer", "porta", "operatore", "esito",
        "motivo del rilascio", "rilasciato da"}) {
    header.Field(name);
  }
  std::string text = std::string(kUtf8ByteOrderMark) + header.Line() + std::string(kCsvLineEnd);
  const auto time = [&localTime](const std::optional<std::chrono::system_clock::time_point>& at) {
    // An absent time gives an empty field, which keeps the later columns in place.
    return at ? LocalTimeText(*at, kItalianLocalTime, localTime) : std::string();
  };
  for (const AssignmentView& row : rows) {
    CsvLine line(kForm);
    line.Text(row.podCode).Text(row.simNumber).Text(row.imei).Text(row.imsi);
    line.Text(row.firmwareVersion).Text(AssignmentStateText(row.state));
    line.Field(time(row.claimed)).Field(time(row.since)).Field(time(row.until));
    line.Text(row.bench.machine).Text(row.bench.port).Text(row.stationOperator);
    line.Text(row.verdict).Text(row.releaseReason).Text(row.releasedBy);
    text += line.Line() + std::string(kCsvLineEnd);
  }
  return text;
}

}  // namespace tavio
