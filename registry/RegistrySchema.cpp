#include "registry/RegistrySchema.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

namespace tavio {
namespace {

// One schema for every engine, in SQL both SQLite and PostgreSQL take as it
// is: BIGINT ids that the tool draws from id_counters inside the writing
// transaction (no engine's own auto-increment, whose forms differ), times as
// BIGINT milliseconds since 1970 UTC, texts as TEXT in UTF-8, numbers
// with a decimal as tenths in an INTEGER. While an assignment is not
// released, open_unit_id and open_supply_point_id repeat its unit and POD:
// their UNIQUE keys (which let NULLs repeat, in both engines) make one POD for
// two units, or two PODs for one unit, a write that the database itself refuses.
constexpr std::array<std::string_view, 18> kVersion1 = {
    R"(CREATE TABLE schema_versions (
  version INTEGER NOT NULL PRIMARY KEY,
  applied_ms BIGINT NOT NULL,
  tool_version VARCHAR(40) NOT NULL
))",
    R"(CREATE TABLE id_counters (
  table_name VARCHAR(40) NOT NULL PRIMARY KEY,
  last_id BIGINT NOT NULL
))",
    R"(CREATE TABLE units (
  id BIGINT NOT NULL PRIMARY KEY,
  sim_number VARCHAR(20) NOT NULL UNIQUE,
  imei VARCHAR(15),
  imsi VARCHAR(15),
  firmware_version TEXT,
  first_seen_ms BIGINT NOT NULL,
  last_seen_ms BIGINT NOT NULL
))",
    "CREATE INDEX units_by_imei ON units (imei)",
    R"(CREATE TABLE supply_points (
  id BIGINT NOT NULL PRIMARY KEY,
  pod_key VARCHAR(64) NOT NULL UNIQUE,
  pod_code VARCHAR(64) NOT NULL,
  first_seen_ms BIGINT NOT NULL
))",
    R"(CREATE TABLE imports (
  id BIGINT NOT NULL PRIMARY KEY,
  content_hash CHAR(64) NOT NULL UNIQUE,
  kind VARCHAR(20) NOT NULL,
  file_name TEXT NOT NULL,
  machine TEXT NOT NULL,
  imported_by TEXT NOT NULL,
  imported_ms BIGINT NOT NULL,
  lines_read INTEGER NOT NULL,
  lines_recorded INTEGER NOT NULL,
  CHECK (kind IN ('journal', 'station-report'))
))",
    R"(CREATE TABLE assignments (
  id BIGINT NOT NULL PRIMARY KEY,
  unit_id BIGINT NOT NULL REFERENCES units (id),
  supply_point_id BIGINT NOT NULL REFERENCES supply_points (id),
  state VARCHAR(10) NOT NULL,
  claimed_ms BIGINT NOT NULL,
  claimed_local VARCHAR(19) NOT NULL,
  machine TEXT NOT NULL,
  port TEXT NOT NULL,
  operator_name TEXT NOT NULL,
  since_ms BIGINT,
  verdict TEXT,
  until_ms BIGINT,
  release_reason TEXT,
  released_by TEXT,
  import_id BIGINT REFERENCES imports (id),
  open_unit_id BIGINT UNIQUE,
  open_supply_point_id BIGINT UNIQUE,
  CHECK (state IN ('claimed', 'current', 'released')),
  CHECK ((state = 'released' AND open_unit_id IS NULL AND open_supply_point_id IS NULL)
      OR (state <> 'released' AND open_unit_id = unit_id
          AND open_supply_point_id = supply_point_id))
))",
    "CREATE INDEX assignments_by_unit ON assignments (unit_id, claimed_ms)",
    "CREATE INDEX assignments_by_supply_point ON assignments (supply_point_id, claimed_ms)",
    R"(CREATE TABLE operations (
  id BIGINT NOT NULL PRIMARY KEY,
  at_ms BIGINT NOT NULL,
  local_time TEXT NOT NULL,
  machine TEXT NOT NULL,
  port TEXT NOT NULL,
  pod_code TEXT NOT NULL,
  supply_point_id BIGINT REFERENCES supply_points (id),
  sim_number TEXT NOT NULL,
  unit_id BIGINT REFERENCES units (id),
  operation TEXT NOT NULL,
  outcome TEXT NOT NULL,
  backup_file TEXT NOT NULL,
  line_key CHAR(64) NOT NULL UNIQUE,
  import_id BIGINT REFERENCES imports (id)
))",
    "CREATE INDEX operations_by_unit ON operations (unit_id, at_ms)",
    "CREATE INDEX operations_by_supply_point ON operations (supply_point_id, at_ms)",
    R"(CREATE TABLE station_units (
  id BIGINT NOT NULL PRIMARY KEY,
  started_ms BIGINT NOT NULL,
  ended_ms BIGINT NOT NULL,
  local_time TEXT NOT NULL,
  machine TEXT NOT NULL,
  port TEXT NOT NULL,
  units_row INTEGER,
  pod_code TEXT NOT NULL,
  supply_point_id BIGINT REFERENCES supply_points (id),
  sim_number TEXT NOT NULL,
  unit_id BIGINT REFERENCES units (id),
  firmware_version TEXT NOT NULL,
  backup_file TEXT NOT NULL,
  changed_fields TEXT NOT NULL,
  read_back TEXT NOT NULL,
  network_operator TEXT NOT NULL,
  csq_min INTEGER,
  csq_mean_tenths INTEGER,
  csq_max INTEGER,
  dbm_min INTEGER,
  dbm_mean_tenths INTEGER,
  dbm_max INTEGER,
  verdict TEXT NOT NULL,
  ok INTEGER NOT NULL,
  station_operator TEXT NOT NULL,
  assignment_id BIGINT REFERENCES assignments (id),
  line_key CHAR(64) NOT NULL UNIQUE,
  import_id BIGINT REFERENCES imports (id),
  CHECK (ok IN (0, 1))
))",
    "CREATE INDEX station_units_by_unit ON station_units (unit_id, ended_ms)",
    "CREATE INDEX station_units_by_supply_point ON station_units (supply_point_id, ended_ms)",
    R"(CREATE TABLE signal_readings (
  station_unit_id BIGINT NOT NULL REFERENCES station_units (id),
  pass_number INTEGER NOT NULL,
  at_ms BIGINT NOT NULL,
  input_state TEXT NOT NULL,
  output_state TEXT NOT NULL,
  network_operator TEXT NOT NULL,
  rssi INTEGER,
  ber INTEGER,
  dbm INTEGER,
  PRIMARY KEY (station_unit_id, pass_number)
))",
    R"(CREATE TABLE configurations_sent (
  id BIGINT NOT NULL PRIMARY KEY,
  at_ms BIGINT NOT NULL,
  machine TEXT NOT NULL,
  port TEXT NOT NULL,
  unit_id BIGINT REFERENCES units (id),
  supply_point_id BIGINT REFERENCES supply_points (id),
  assignment_id BIGINT REFERENCES assignments (id),
  config_text TEXT NOT NULL
))",
    R"(CREATE TABLE copies_kept (
  id BIGINT NOT NULL PRIMARY KEY,
  at_ms BIGINT NOT NULL,
  machine TEXT NOT NULL,
  port TEXT NOT NULL,
  unit_id BIGINT REFERENCES units (id),
  supply_point_id BIGINT REFERENCES supply_points (id),
  assignment_id BIGINT REFERENCES assignments (id),
  file_name TEXT NOT NULL,
  copy_text TEXT
))",
};

// The tables whose ids come from id_counters.
constexpr std::array<std::string_view, 8> kCountedTables = {
    "units",         "supply_points",       "imports",    "assignments", "operations",
    "station_units", "configurations_sent", "copies_kept"};

struct SchemaStep {
  int version;
  std::span<const std::string_view> statements;
};

// Each step takes the schema from the version before it to its own; a later
// tool appends its steps here, never changing one already released.
constexpr std::array<SchemaStep, 1> kSteps = {{{1, kVersion1}}};
static_assert(kSteps.back().version == kRegistrySchemaVersion);

void Apply(RegistryConnection& connection, const SchemaStep& step, std::string_view toolVersion,
           std::int64_t nowMs) {
  for (const std::string_view statement : step.statements) {
    connection.Execute(statement);
  }
  if (step.version == 1) {
    for (const std::string_view table : kCountedTables) {
      connection.Execute("INSERT INTO id_counters (table_name, last_id) VALUES (?, 0)",
                         {std::string(table)});
    }
  }
  connection.Execute(
      "INSERT INTO schema_versions (version, applied_ms, tool_version) VALUES (?, ?, ?)",
      {std::int64_t{step.version}, nowMs, std::string(toolVersion)});
}

}  // namespace

int RegistrySchemaVersion(RegistryConnection& connection) {
  const std::vector<std::string> tables = connection.TableNames();
  if (tables.empty()) {
    return 0;
  }
  if (std::find(tables.begin(), tables.end(), "schema_versions") == tables.end()) {
    throw RegistryError(RegistryFault::NotARegistry,
                        L"Il database non è un registro di Tavio: contiene altre tabelle "
                        L"e nessuna versione dello schema del registro.");
  }
  const std::vector<SqlRow> rows = connection.Query("SELECT MAX(version) FROM schema_versions");
  return rows.empty() ? 0 : static_cast<int>(rows.front().Int(0));
}

void PrepareRegistrySchema(RegistryConnection& connection, std::string_view toolVersion,
                           std::int64_t nowMs) {
  // Looked at first without the write lock: a registry of a newer tool is
  // refused before anything could be written to it.
  const auto refuseNewer = [](int found) {
    if (found > kRegistrySchemaVersion) {
      throw RegistryError(
          RegistryFault::NewerSchema,
          L"Il registro è stato creato da una versione più recente di Tavio (schema " +
              std::to_wstring(found) + L"; questa versione conosce fino allo schema " +
              std::to_wstring(kRegistrySchemaVersion) +
              L"). Aggiornare Tavio: il registro non è stato modificato.");
    }
  };
  const int seen = RegistrySchemaVersion(connection);
  refuseNewer(seen);
  if (seen == kRegistrySchemaVersion) {
    return;
  }
  RegistryTransaction transaction(connection, TransactionMode::Write);
  // Another tool may have made or upgraded it meanwhile.
  const int found = RegistrySchemaVersion(connection);
  refuseNewer(found);
  for (const SchemaStep& step : kSteps) {
    if (step.version > found) {
      Apply(connection, step, toolVersion, nowMs);
    }
  }
  transaction.Commit();
}

}  // namespace tavio
