/*
 * Turns journal lines, station reports, sent configurations and kept copies into rows of the
 * registry's tables. An insert first resolves the written SIM number and POD code to rows of
 * `units` and `supply_points`, creating those not yet known, then takes an id from `id_counters`
 * and stores the row with both references beside the text or data it was given. Operations and
 * station units also carry a hash of their identifying fields, looked up before anything is
 * written, so that a line already there changes nothing. No function here begins or commits a
 * transaction: grouping an insert's several statements is up to the caller.
 */
#include "registry/RegistryRows.h"

#include <algorithm>
#include <cmath>

#include "base/CodePage.h"
#include "base/CsvRecords.h"
#include "base/CsvText.h"
#include "base/PhoneNumber.h"
#include "base/UnicodeSpace.h"
#include "registry/ContentHash.h"
#include "station/UnitQueue.h"

namespace tavio::registry_rows {
namespace {

// A text as a line of the journal or the report gives it back: line breaks
// become blanks, and the text mark of a text that began with one stays (its
// break is a blank by then), so that a line recorded live and the same line
// imported later are known as one.
std::wstring AsReadBack(std::wstring_view text) {
  // Writer and reader must agree on the separator, and quoting every field keeps a semicolon
  // inside the text from splitting it: "a;b" comes back as one cell. The text is really written
  // and parsed instead of being cleaned by hand, so it follows whatever the CSV code does.
  constexpr CsvForm kOneLine{.separator = ';', .quoteEveryField = true, .lineBreaksAsBlanks = true};
  const std::wstring written = Utf8ToWide(CsvLine(kOneLine).Text(text).Line());
  CsvRecords records(written, L';');
  CsvRecord record;
  if (!records.Next(record) || record.cells.empty()) {
    return {};
  }
  return CsvTextValue(record.cells.front());
}

// The identity of one line: its fields, each with its length in front, so
// that no two different lines can give the same text.
class LineKey {
 public:
  // The kind goes in as the first field, so an operation and a station unit with otherwise equal
  // fields still hash differently.
  explicit LineKey(std::string_view kind) { Add(kind); }
  // The fields "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; without the lengths
  // both would be "abc". An empty field still adds "0:", so it keeps its place. Changing this
  // form, or the order of the calls, changes the hashes and makes lines already stored look new.
  LineKey& Add(std::string_view field) {
    text_ += std::to_string(field.size());
    text_ += ':';
    text_ += field;
    return *this;
  }
  // The text is brought to its read-back form before it is measured, and the length counts UTF-8
  // bytes, not wide characters.
  LineKey& Add(std::wstring_view field) {
    return Add(std::string_view(WideToUtf8(AsReadBack(field))));
  }
  LineKey& Add(std::int64_t number) { return Add(std::string_view(std::to_string(number))); }
  std::string Hash() const { return ContentHash(text_); }

 private:
  std::string text_;
};

// Null, unlike an empty text, lets COALESCE in UnitFor fall back to the other value, so an unknown
// firmware version never wipes a known one.
SqlValue TextOrNull(std::wstring_view text) {
  if (text.empty()) {
    return nullptr;
  }
  return SqlText(text);
}

SqlValue OptionalNumber(const std::optional<int>& number) {
  return SqlNumber(number ? std::optional<std::int64_t>(*number) : std::nullopt);
}

}  // namespace

// Rounds down, also before 1970: half a millisecond before the epoch gives -1, where a plain
// duration_cast would give 0.
std::int64_t Millis(std::chrono::system_clock::time_point time) {
  return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

std::chrono::system_clock::time_point FromMillis(std::int64_t millis) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::milliseconds(millis)));
}

// Takes the next id of `table` by raising its counter and reading it back: a counter at 7 becomes
// 8, and 8 is returned. The update comes first so that, inside a transaction, the write lock is
// already held when the count is read and no other connection can get the same number. A table
// without a counter row updates nothing, finds nothing and throws.
std::int64_t NextId(RegistryConnection& connection, std::string_view table) {
  const SqlValue name = std::string(table);
  connection.Execute("UPDATE id_counters SET last_id = last_id + 1 WHERE table_name = ?", {name});
  const std::vector<SqlRow> rows =
      connection.Query("SELECT last_id FROM id_counters WHERE table_name = ?", {name});
  if (rows.empty()) {
    throw RegistryError(
        RegistryFault::NotARegistry,
        L"Il registro è incompleto: manca il contatore della tabella " + Utf8ToWide(table));
  }
  return rows.front().Int(0);
}

// Nothing for a code that leaves no key or one that is too long; rows then keep the code as
// written, with a null supply point.
std::optional<std::wstring> PodKeyOf(std::wstring_view podCode) {
  std::wstring key = PodKey(podCode);
  if (key.empty() || key.size() > kMaxPodKeyLength) {
    return std::nullopt;
  }
  return key;
}

// Only looks up, creating nothing. The match is exact, so `sim` must be in the form UnitFor
// stored.
std::optional<std::int64_t> FindUnit(RegistryConnection& connection, std::wstring_view sim) {
  const std::vector<SqlRow> rows =
      connection.Query("SELECT id FROM units WHERE sim_number = ?", {SqlText(sim)});
  if (rows.empty()) {
    return std::nullopt;
  }
  return rows.front().Int(0);
}

std::optional<std::int64_t> FindSupplyPoint(RegistryConnection& connection,
                                            std::wstring_view podKey) {
  const std::vector<SqlRow> rows =
      connection.Query("SELECT id FROM supply_points WHERE pod_key = ?", {SqlText(podKey)});
  if (rows.empty()) {
    return std::nullopt;
  }
  return rows.front().Int(0);
}

// Finds the unit by its SIM number or creates it, and merges what `identity` proves according to
// how `atMs` compares with the last time seen, so that live records and older imported ones may
// come in any order. `sim` must already be in international form, as both callers here pass it, or
// the same unit would get a second row.
std::int64_t UnitFor(RegistryConnection& connection, std::wstring_view sim,
                     const UnitIdentity& identity, std::int64_t atMs) {
  const std::optional<std::string> imei = ImeiOf(identity.imeiReply);
  const std::optional<std::string> imsi = ImsiOf(identity.imsiReply);
  const SqlValue imeiValue = imei ? SqlValue(*imei) : SqlValue(nullptr);
  const SqlValue imsiValue = imsi ? SqlValue(*imsi) : SqlValue(nullptr);
  const SqlValue firmware = TextOrNull(TrimUnicodeSpace(identity.firmwareVersion));
  const std::vector<SqlRow> rows =
      connection.Query("SELECT id, last_seen_ms FROM units WHERE sim_number = ?", {SqlText(sim)});
  if (rows.empty()) {
    const std::int64_t id = NextId(connection, "units");
    connection.Execute(
        "INSERT INTO units (id, sim_number, imei, imsi, firmware_version, first_seen_ms, "
        "last_seen_ms) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {id, SqlText(sim), imeiValue, imsiValue, firmware, atMs, atMs});
    return id;
  }
  const std::int64_t id = rows.front().Int(0);
  // With a unit first seen at 1000 and last at 5000, a record of 6000 takes this branch and its
  // known values win. One of 3000 takes the other and only fills gaps, and one of 500 also moves
  // the first time back to 500. An equal time counts as newer.
  if (atMs >= rows.front().Int(1)) {
    // Newer: what it proves now replaces what was known.
    connection.Execute(
        "UPDATE units SET last_seen_ms = ?, imei = COALESCE(?, imei), imsi = COALESCE(?, imsi), "
        "firmware_version = COALESCE(?, firmware_version) WHERE id = ?",
        {atMs, imeiValue, imsiValue, firmware, id});
  } else {
    // Older (an imported file): it fills only what is not known.
    connection.Execute(
        "UPDATE units SET imei = COALESCE(imei, ?), imsi = COALESCE(imsi, ?), "
        "firmware_version = COALESCE(firmware_version, ?), "
        "first_seen_ms = CASE WHEN ? < first_seen_ms THEN ? ELSE first_seen_ms END WHERE id = ?",
        {imeiValue, imsiValue, firmware, atMs, atMs, id});
  }
  return id;
}

// A text that is no phone number creates no unit: the caller stores a null reference and keeps the
// text itself.
std::optional<std::int64_t> UnitOfWritten(RegistryConnection& connection, std::wstring_view written,
                                          std::int64_t atMs) {
  const std::optional<std::wstring> sim = InternationalPhoneNumber(written);
  if (!sim) {
    return std::nullopt;
  }
  return UnitFor(connection, *sim, UnitIdentity{}, atMs);
}

// A known point is returned untouched, so the spelling of the code first met is the one that
// stays. `podKey` must be the key of `podCode`, since nothing here compares the two.
std::int64_t SupplyPointFor(RegistryConnection& connection, std::wstring_view podKey,
                            std::wstring_view podCode, std::int64_t atMs) {
  if (const std::optional<std::int64_t> known = FindSupplyPoint(connection, podKey)) {
    return *known;
  }
  const std::int64_t id = NextId(connection, "supply_points");
  connection.Execute(
      "INSERT INTO supply_points (id, pod_key, pod_code, first_seen_ms) VALUES (?, ?, ?, ?)",
      {id, SqlText(podKey), SqlText(TrimUnicodeSpace(podCode)), atMs});
  return id;
}

std::optional<std::int64_t> SupplyPointOfWritten(RegistryConnection& connection,
                                                 std::wstring_view written, std::int64_t atMs) {
  const std::optional<std::wstring> key = PodKeyOf(written);
  if (!key) {
    return std::nullopt;
  }
  return SupplyPointFor(connection, *key, written, atMs);
}

// False when the same line is already stored. That check comes before the unit and the supply
// point are touched, so a repeated import neither updates them nor uses up an id.
bool InsertOperation(RegistryConnection& connection, const JournalLine& line,
                     std::wstring_view machine, std::optional<std::int64_t> importId) {
  // The import id and the local time stay out of the key: a line recorded live and the same line
  // imported later differ there and must still match.
  const std::string key = LineKey("operation")
                              .Add(machine)
                              .Add(line.utcMs)
                              .Add(line.port)
                              .Add(line.podCode)
                              .Add(line.simNumber)
                              .Add(line.operation)
                              .Add(line.outcome)
                              .Add(line.backupFile)
                              .Hash();
  if (!connection.Query("SELECT id FROM operations WHERE line_key = ?", {key}).empty()) {
    return false;
  }
  const std::optional<std::int64_t> unit = UnitOfWritten(connection, line.simNumber, line.utcMs);
  const std::optional<std::int64_t> pod =
      SupplyPointOfWritten(connection, line.podCode, line.utcMs);
  const std::int64_t id = NextId(connection, "operations");
  connection.Execute(
      "INSERT INTO operations (id, at_ms, local_time, machine, port, pod_code, supply_point_id, "
      "sim_number, unit_id, operation, outcome, backup_file, line_key, import_id) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, line.utcMs, SqlText(line.localTime), SqlText(machine), SqlText(line.port),
       SqlText(line.podCode), SqlNumber(pod), SqlText(line.simNumber), SqlNumber(unit),
       SqlText(line.operation), SqlText(line.outcome), SqlText(line.backupFile), key,
       SqlNumber(importId)});
  return true;
}

// Returns the new row's id, or nothing when the line is already stored, in which case its readings
// are not added either. The key rests on the end of the work, not its start, so rows that differ
// only in start time, firmware or readings count as the same one.
std::optional<std::int64_t> InsertStationUnit(RegistryConnection& connection,
                                              const StationUnitRow& row, std::wstring_view machine,
                                              std::optional<std::int64_t> importId) {
  const ReportLine& line = row.line;
  const std::string key = LineKey("station-unit")
                              .Add(machine)
                              .Add(line.endedMs)
                              .Add(line.port)
                              .Add(line.podCode)
                              .Add(line.simNumber)
                              .Add(line.verdict)
                              .Hash();
  if (!connection.Query("SELECT id FROM station_units WHERE line_key = ?", {key}).empty()) {
    return std::nullopt;
  }
  // The report proves a firmware version, so UnitFor is called directly here; UnitOfWritten would
  // pass an empty identity and lose it.
  UnitIdentity identity;
  identity.firmwareVersion = line.firmwareVersion;
  std::optional<std::int64_t> unit;
  if (const std::optional<std::wstring> sim = InternationalPhoneNumber(line.simNumber)) {
    unit = UnitFor(connection, *sim, identity, line.endedMs);
  }
  const std::optional<std::int64_t> pod =
      SupplyPointOfWritten(connection, line.podCode, line.endedMs);
  const std::int64_t id = NextId(connection, "station_units");
  // Bound by position: the 28 values must keep the order of the column list below, and a new
  // column needs its name, its value and its question mark together.
  const std::vector<SqlValue> values = {
      id,
      row.startedMs,
      line.endedMs,
      SqlText(line.localTime),
      SqlText(machine),
      SqlText(line.port),
      OptionalNumber(line.unitsRow),
      SqlText(line.podCode),
      SqlNumber(pod),
      SqlText(line.simNumber),
      SqlNumber(unit),
      SqlText(line.firmwareVersion),
      SqlText(line.backupFile),
      SqlText(line.changedFields),
      SqlText(line.readBack),
      SqlText(line.networkOperator),
      OptionalNumber(line.csqMin),
      OptionalNumber(line.csqMeanTenths),
      OptionalNumber(line.csqMax),
      OptionalNumber(line.dbmMin),
      OptionalNumber(line.dbmMeanTenths),
      OptionalNumber(line.dbmMax),
      SqlText(line.verdict),
      std::int64_t{line.ok ? 1 : 0},
      SqlText(row.stationOperator),
      SqlNumber(row.assignment),
      key,
      SqlNumber(importId),
  };
  connection.Execute(
      "INSERT INTO station_units (id, started_ms, ended_ms, local_time, machine, port, units_row, "
      "pod_code, supply_point_id, sim_number, unit_id, firmware_version, backup_file, "
      "changed_fields, read_back, network_operator, csq_min, csq_mean_tenths, csq_max, dbm_min, "
      "dbm_mean_tenths, dbm_max, verdict, ok, station_operator, assignment_id, line_key, "
      "import_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?)",
      values);
  // Passes are numbered from 1 in the order of `row.readings`, whatever their times say. They
  // follow the parent row because each carries its id.
  std::int64_t pass = 0;
  for (const StatusReading& reading : row.readings) {
    connection.Execute(
        "INSERT INTO signal_readings (station_unit_id, pass_number, at_ms, input_state, "
        "output_state, network_operator, rssi, ber, dbm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, ++pass, Millis(reading.time), SqlText(reading.input), SqlText(reading.output),
         SqlText(reading.operatorName), OptionalNumber(reading.rssi), OptionalNumber(reading.ber),
         OptionalNumber(reading.dbm)});
  }
  return id;
}

// The time sent also serves as the time seen for the unit and the supply point, so an old
// configuration written late does not move the unit's last time back.
void InsertConfigurationSent(RegistryConnection& connection, const SentConfiguration& sent,
                             std::optional<std::int64_t> assignment) {
  const std::int64_t atMs = Millis(sent.time);
  const std::optional<std::int64_t> unit = UnitOfWritten(connection, sent.simNumber, atMs);
  const std::optional<std::int64_t> pod = SupplyPointOfWritten(connection, sent.podCode, atMs);
  const std::int64_t id = NextId(connection, "configurations_sent");
  connection.Execute(
      "INSERT INTO configurations_sent (id, at_ms, machine, port, unit_id, supply_point_id, "
      "assignment_id, config_text) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {id, atMs, SqlText(sent.bench.machine), SqlText(sent.bench.port), SqlNumber(unit),
       SqlNumber(pod), SqlNumber(assignment), SqlText(sent.text)});
}

// Resolves unit and supply point as InsertConfigurationSent does. A copy without its text is still
// recorded, with its file name and a null in place of the text.
void InsertCopy(RegistryConnection& connection, const KeptCopy& copy,
                std::optional<std::int64_t> assignment) {
  const std::int64_t atMs = Millis(copy.time);
  const std::optional<std::int64_t> unit = UnitOfWritten(connection, copy.simNumber, atMs);
  const std::optional<std::int64_t> pod = SupplyPointOfWritten(connection, copy.podCode, atMs);
  const std::int64_t id = NextId(connection, "copies_kept");
  connection.Execute(
      "INSERT INTO copies_kept (id, at_ms, machine, port, unit_id, supply_point_id, "
      "assignment_id, file_name, copy_text) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, atMs, SqlText(copy.bench.machine), SqlText(copy.bench.port), SqlNumber(unit),
       SqlNumber(pod), SqlNumber(assignment), SqlText(copy.fileName),
       copy.text ? SqlText(*copy.text) : SqlValue(nullptr)});
}

}  // namespace tavio::registry_rows
