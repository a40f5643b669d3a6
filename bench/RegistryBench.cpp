// The registry's costs on each back end, as bench/registry-run runs them:
//   - a unit's claim and finish (what the station adds to each unit), one
//     after another on one connection, with the station's whole record:
//     five signal passes, the configuration sent, the copy kept;
//   - the space those rows take, per unit;
//   - Find and History in a registry of 100,000 units, 1,000,000 operations
//     and 100,000 station records, made with one bulk insert each.
// Prints Markdown tables; exit 1 when a target is missed.
//
//   tavio_registry_bench FOLDER [POSTGRES-CONNECTION] [UNITS]
// The SQLite files go in FOLDER; without a connection only SQLite is measured.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "registry/OpenRegistry.h"
#include "registry/Registry.h"
#include "registry/SqliteConnection.h"

namespace tavio {
namespace {

using Clock = std::chrono::steady_clock;

// Units of the big registry are numbered from 1 to this. FillBig's SQL also divides by a literal
// 10 to find an operation's unit, and Run's headings spell the totals out, so they change together
// with these two constants.
constexpr int kBigUnits = 100000;
constexpr int kOperationsPerUnit = 10;
// Row i is stamped i minutes after this, so 100,000 units span about 69 days.
constexpr std::int64_t kFirstMs = 1796000000000;  // December 2026

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy and takes the value at or just below the asked rank, without interpolating:
// of 7 values 0.5 gives index 3, the middle one, and 1.0 the largest; of 500 values 0.95 gives
// index 474 (474.05 cut off). `values` must hold at least one, since size() - 1 wraps round on an
// empty list.
double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[at];
}

// One engine under test. The location that `fresh` returns goes to OpenRegistry and later to
// `size`, so the measuring code is the same for each engine.
struct BackEnd {
  std::string name;
  double unitTargetMs;
  // A fresh, empty registry on this back end, by its name ("units", "big").
  std::function<RegistryLocation(const std::string&)> fresh;
  // The bytes the registry at `location` takes.
  std::function<std::int64_t(const RegistryLocation&)> size;
};

RegistryOptions Options() {
  RegistryOptions options;
  options.machine = L"PC-BANCO-1";
  return options;
}

// Counting from 10000000 keeps the number at eight digits: unit 54321 is IT001E10054321. FillBig
// builds the same text in SQL, and the look-ups rely on the two agreeing, as they do for SimOf.
std::wstring PodOf(int unit) {
  return L"IT001E" + std::to_wstring(10000000 + unit);
}
std::wstring SimOf(int unit) {
  return L"+39347" + std::to_wstring(1000000 + unit);
}

// Only the POD code and the SIM number vary with `unit`; the IMEI is the same in each request.
ClaimRequest RequestOf(int unit) {
  ClaimRequest request;
  request.podCode = PodOf(unit);
  request.unit.simNumber = SimOf(unit);
  request.unit.imeiReply = L"490154203237518";
  request.unit.firmwareVersion = L"TAVIO 01.11";
  request.bench = {L"PC-BANCO-1", L"COM3"};
  request.stationOperator = L"mrossi";
  return request;
}

UnitRecord RecordOf(const RegistryClaim& claim, const std::filesystem::path& copy, int row) {
  // The empty value of the first entry is a place for the claim's POD code, put in below. The
  // first two entries are also the ones reported as changed, so their order matters.
  static const std::vector<std::pair<std::string_view, std::wstring>> kSent = {
      {"codice POD", L""},     {"numeri", L"+393331234567,+393339876543"},
      {"ritardo", L"30"},      {"soglia", L"180"},
      {"intervallo", L"15"},   {"messaggio distacco", L"Distacco eseguito"},
      {"apn", L"ibox.tim.it"}, {"messaggio riattacco", L"Riattacco eseguito"},
      {"orario", L"08:00"},    {"lingua", L"IT"},
  };
  UnitRecord record;
  // The run is placed 95 seconds back from now, which leaves room for the signal passes at 60, 65,
  // 70, 75 and 80 seconds after its start.
  record.ended = std::chrono::system_clock::now();
  record.started = record.ended - std::chrono::seconds(95);
  record.port = claim.bench.port;
  record.row = row;
  record.podCode = claim.podCode;
  record.simNumber = claim.simNumber;
  record.firmwareVersion = L"TAVIO 01.11";
  record.backupFile = copy;
  for (const auto& [key, value] : kSent) {
    record.sent.push_back({key, L"", key == "codice POD" ? claim.podCode : value});
  }
  record.changed = {record.sent[0], record.sent[1]};
  record.readBack = L"OK";
  std::vector<StatusReading> readings;
  for (int pass = 0; pass < 5; ++pass) {
    readings.push_back({record.started + std::chrono::seconds(60 + pass * 5), L"ALTO", L"PRESENTE",
                        L"I TIM", 14 + pass % 3, 0, -85 + pass % 3});
  }
  record.signal = FiguresOf(std::move(readings));
  record.stationOperator = L"mrossi";
  record.ok = true;
  record.verdict = L"OK";
  return record;
}

struct UnitCost {
  double medianMs = 0;
  double p95Ms = 0;
  double bytesPerUnit = 0;
};

// Times claim and finish together for each unit and divides the registry's growth by `units`,
// which must be above zero. The warm-up takes numbers from 900000 on, so it does not meet the
// measured units, 0 to units - 1, as long as `units` is at most 900000.
UnitCost MeasureUnits(const BackEnd& backEnd, const std::filesystem::path& folder, int units) {
  const std::filesystem::path copy = folder / "copia.txt";
  {
    std::ofstream out(copy, std::ios::binary);
    for (int line = 0; line < 40; ++line) {
      out << "campo" << line << " =valore del campo " << line << "\r\n";
    }
  }
  const RegistryLocation location = backEnd.fresh("units");
  const auto registry = OpenRegistry(location, Options());
  // A few units first, so that the sizes below are of the units alone.
  for (int unit = 0; unit < 10; ++unit) {
    const ClaimResult claim = registry->Claim(RequestOf(900000 + unit));
    registry->Finish(*claim.granted, RecordOf(*claim.granted, copy, unit + 2));
  }
  const std::int64_t before = backEnd.size(location);
  std::vector<double> costs;
  for (int unit = 0; unit < units; ++unit) {
    // The request and the record are built inside the timed stretch as well.
    const Clock::time_point start = Clock::now();
    const ClaimResult claim = registry->Claim(RequestOf(unit));
    if (!claim.granted) {
      throw std::runtime_error("claim refused: " + WideToUtf8(claim.reason));
    }
    registry->Finish(*claim.granted, RecordOf(*claim.granted, copy, unit + 2));
    costs.push_back(MillisSince(start));
  }
  UnitCost cost;
  cost.medianMs = Percentile(costs, 0.5);
  cost.p95Ms = Percentile(costs, 0.95);
  cost.bytesPerUnit = static_cast<double>(backEnd.size(location) - before) / units;
  return cost;
}

// The big registry in one write transaction: every row from one INSERT ...
// SELECT over a counting CTE, SQL both engines take.
void FillBig(Registry& registry) {
  RegistryConnection& connection = registry.Connection();
  // Counts from 1 to the first parameter, and each INSERT below makes its columns from i. The
  // casts fix a 64-bit type: PostgreSQL wants both halves of the recursion to agree in type, and
  // the times do not fit in 32 bits. The limit is the first `?`, so each parameter list starts
  // with the number of rows.
  const std::string count =
      "WITH RECURSIVE n(i) AS (SELECT CAST(1 AS BIGINT) UNION ALL SELECT i + 1 FROM n "
      "WHERE i < CAST(? AS BIGINT)) ";
  const std::int64_t units = kBigUnits;
  const std::int64_t operations = std::int64_t{kBigUnits} * kOperationsPerUnit;
  RegistryTransaction transaction(connection, TransactionMode::Write);
  connection.Execute(count +
                         "INSERT INTO units (id, sim_number, imei, imsi, firmware_version, "
                         "first_seen_ms, last_seen_ms) SELECT i, '+39347' || CAST(1000000 + i AS "
                         "TEXT), NULL, NULL, 'TAVIO 01.11', CAST(? AS BIGINT) + i * 60000, "
                         "CAST(? AS BIGINT) + i * 60000 FROM n",
                     {units, kFirstMs, kFirstMs});
  connection.Execute(count +
                         "INSERT INTO supply_points (id, pod_key, pod_code, first_seen_ms) "
                         "SELECT i, 'IT001E' || CAST(10000000 + i AS TEXT), "
                         "'IT001E' || CAST(10000000 + i AS TEXT), CAST(? AS BIGINT) + i * 60000 "
                         "FROM n",
                     {units, kFirstMs});
  // One current assignment per unit, to the supply point of the same id. The local time comes from
  // i and not from claimed_ms: for i = 43 the month is 10 + 1 and the day 10 + 5, so 2026-11-15, a
  // date that comes back every 57 rows.
  connection.Execute(
      count +
          "INSERT INTO assignments (id, unit_id, supply_point_id, state, claimed_ms, "
          "claimed_local, machine, port, operator_name, since_ms, verdict, open_unit_id, "
          "open_supply_point_id) SELECT i, i, i, 'current', CAST(? AS BIGINT) + i * 60000, "
          "'2026-' || CAST(10 + i % 3 AS TEXT) || '-' || CAST(10 + i % 19 AS TEXT) || "
          "' 10:00:00', 'PC-BANCO-' || CAST(i % 7 AS TEXT), 'COM' || CAST(3 + i % 4 AS TEXT), "
          "'mrossi', CAST(? AS BIGINT) + i * 60000 + 95000, 'OK', i, i FROM n",
      {units, kFirstMs, kFirstMs});
  // Integer division gives each unit ten rows in a run: operations 1 to 10 go to unit 1, 11 to 20
  // to unit 2, and 543201 to 543210 to unit 54321. At 6 seconds apart, ten of them fill the minute
  // between two units.
  connection.Execute(
      count +
          "INSERT INTO operations (id, at_ms, local_time, machine, port, pod_code, "
          "supply_point_id, sim_number, unit_id, operation, outcome, backup_file, line_key) "
          "SELECT i, CAST(? AS BIGINT) + i * 6000, '2026-12-01 10:00:00', 'PC-BANCO-1', "
          "'COM3', 'IT001E' || CAST(10000000 + (i - 1) / 10 + 1 AS TEXT), (i - 1) / 10 + 1, "
          "'+39347' || CAST(1000000 + (i - 1) / 10 + 1 AS TEXT), (i - 1) / 10 + 1, "
          "'Lettura configurazione', 'Eseguito', '', 'riga-' || CAST(i AS TEXT) FROM n",
      {operations, kFirstMs});
  // One station record per unit, tied to assignment i and ending 95000 ms after its start, the
  // moment that assignment has as since_ms.
  connection.Execute(
      count +
          "INSERT INTO station_units (id, started_ms, ended_ms, local_time, machine, port, "
          "units_row, pod_code, supply_point_id, sim_number, unit_id, firmware_version, "
          "backup_file, changed_fields, read_back, network_operator, csq_min, "
          "csq_mean_tenths, csq_max, verdict, ok, station_operator, assignment_id, line_key) "
          "SELECT i, CAST(? AS BIGINT) + i * 60000, CAST(? AS BIGINT) + i * 60000 + 95000, "
          "'2026-12-01 10:01:35', 'PC-BANCO-1', 'COM3', 2, 'IT001E' || CAST(10000000 + i AS "
          "TEXT), i, '+39347' || CAST(1000000 + i AS TEXT), i, 'TAVIO 01.11', '', 'numeri', "
          "'OK', 'I TIM', 12, 143, 17, 'OK', 1, 'mrossi', i, 'unita-' || CAST(i AS TEXT) FROM n",
      {units, kFirstMs, kFirstMs});
  // The rows above brought their own ids, so the counters are moved up to the last one used; an id
  // taken from a counter left behind would clash with a row already there. The written-out type of
  // the first pair gives the list its type.
  for (const auto& [table, last] : {std::pair<std::string, std::int64_t>{"units", units},
                                    {"supply_points", units},
                                    {"assignments", units},
                                    {"operations", operations},
                                    {"station_units", units}}) {
    connection.Execute("UPDATE id_counters SET last_id = ? WHERE table_name = ?", {last, table});
  }
  transaction.Commit();
  // Gathers the planner's statistics for the rows just loaded; without them the look-ups could be
  // timed on poor query plans.
  connection.Execute("ANALYZE");
}

struct Lookup {
  std::string name;
  std::function<std::size_t(Registry&)> run;  // what it found
};

// The searched texts fit the rows FillBig makes: "e1005432" is part of the POD codes of units
// 54320 to 54329, in small letters where the rows have capitals, and "54321" ends both the SIM
// number and the POD code of unit 54321.
const std::vector<Lookup>& Lookups() {
  static const std::vector<Lookup> lookups = {
      {"Find: a whole POD code", [](Registry& r) { return r.Find(PodOf(54321)).size(); }},
      {"Find: part of a POD code", [](Registry& r) { return r.Find(L"e1005432").size(); }},
      {"Find: a SIM number", [](Registry& r) { return r.Find(SimOf(54321)).size(); }},
      {"Find: a SIM's last digits", [](Registry& r) { return r.Find(L"54321").size(); }},
      {"Find: a day", [](Registry& r) { return r.Find(L"15/11/2026").size(); }},
      {"Find: a computer", [](Registry& r) { return r.Find(L"pc-banco-3").size(); }},
      {"Find: words found nowhere", [](Registry& r) { return r.Find(L"antenna rotta").size(); }},
      {"Find: nothing (the newest 200)", [](Registry& r) { return r.Find(L"").size(); }},
      {"History: a POD", [](Registry& r) { return r.History(PodOf(54321)).size(); }},
      {"History: a SIM", [](Registry& r) { return r.History(SimOf(54321)).size(); }},
  };
  return lookups;
}

int Run(const std::filesystem::path& folder, const std::string& postgres, int units) {
  std::vector<BackEnd> backEnds;
  backEnds.push_back({"SQLite", 10.0,
                      [&folder](const std::string& name) {
                        RegistryLocation location;
                        location.kind = RegistryKind::Sqlite;
                        location.file = folder / ("registro-" + name + ".sqlite");
                        std::filesystem::remove(location.file);
                        return location;
                      },
                      [](const RegistryLocation& location) {
                        return static_cast<std::int64_t>(std::filesystem::file_size(location.file));
                      }});
  if (!postgres.empty()) {
    backEnds.push_back({"PostgreSQL (loopback)", 30.0,
                        [postgres](const std::string& name) {
                          // A database cannot be dropped from a connection to itself, so
                          // `postgres` must lead to another one. FORCE ends sessions still open on
                          // the old database. The name goes into the SQL unquoted, which suits the
                          // two plain names used, "units" and "big".
                          const auto admin = OpenPostgresConnection(postgres);
                          const std::string database = "tavio_bench_" + name;
                          admin->Execute("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
                          admin->Execute("CREATE DATABASE " + database);
                          RegistryLocation location;
                          location.kind = RegistryKind::Postgres;
                          // Appending suits a connection given as name=value pairs, not one given
                          // as a URL.
                          location.connection = postgres + " dbname=" + database;
                          return location;
                        },
                        [](const RegistryLocation& location) {
                          // Counts the whole database, system catalogues included. MeasureUnits
                          // takes a difference, so they drop out there, but they are part of the
                          // big registry's figure.
                          return OpenPostgresConnection(location.connection)
                              ->Query("SELECT pg_database_size(current_database())")
                              .front()
                              .Int(0);
                        }});
  }

  bool met = true;
  std::cout << "| Back end | Units | Claim + finish, median (ms) | 95th percentile (ms) | "
               "Space per unit (KiB) | Target | Met |\n|---|---:|---:|---:|---:|---|---|\n";
  for (const BackEnd& backEnd : backEnds) {
    const UnitCost cost = MeasureUnits(backEnd, folder, units);
    // Only the median decides; the 95th percentile is printed but has no target.
    const bool ok = cost.medianMs < backEnd.unitTargetMs;
    met = met && ok;
    std::printf("| %s | %d | %.2f | %.2f | %.1f | median < %.0f ms | %s |\n", backEnd.name.c_str(),
                units, cost.medianMs, cost.p95Ms, cost.bytesPerUnit / 1024.0, backEnd.unitTargetMs,
                ok ? "yes" : "NO");
  }

  std::cout << "\n| Back end | Look-up in 100,000 units, 1,000,000 operations | Found | Median "
               "of 7 (ms) | Slowest (ms) | Target | Met |\n|---|---|---:|---:|---:|---|---|\n";
  for (const BackEnd& backEnd : backEnds) {
    const RegistryLocation location = backEnd.fresh("big");
    const auto registry = OpenRegistry(location, Options());
    const Clock::time_point fillStart = Clock::now();
    FillBig(*registry);
    const double fillMs = MillisSince(fillStart);
    for (const Lookup& lookup : Lookups()) {
      std::vector<double> times;
      std::size_t found = 0;
      lookup.run(*registry);  // warm
      for (int run = 0; run < 7; ++run) {
        const Clock::time_point start = Clock::now();
        found = lookup.run(*registry);
        times.push_back(MillisSince(start));
      }
      const double median = Percentile(times, 0.5);
      // The median is the fourth of the seven sorted times, so up to three slow runs do not miss
      // the target.
      const bool ok = median < 100.0;
      met = met && ok;
      std::printf("| %s | %s | %zu | %.2f | %.2f | < 100 ms | %s |\n", backEnd.name.c_str(),
                  lookup.name.c_str(), found, median, Percentile(times, 1.0), ok ? "yes" : "NO");
    }
    std::printf(
        "| %s | (bulk insert of it all, one transaction: %.1f s; %.0f MiB, %.1f KiB a "
        "unit with its 10 operations) | | | | | |\n",
        backEnd.name.c_str(), fillMs / 1000.0,
        static_cast<double>(backEnd.size(location)) / (1024.0 * 1024.0),
        static_cast<double>(backEnd.size(location)) / kBigUnits / 1024.0);
  }
  return met ? 0 : 1;
}

}  // namespace
}  // namespace tavio

// Exit 2 stands for wrong use or an error, so a caller can tell a registry that is too slow (1)
// from a run that did not finish.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "uso: tavio_registry_bench CARTELLA [CONNESSIONE-POSTGRES] [UNITA]\n";
    return 2;
  }
  try {
    // UNITS can only follow a connection; an empty argument in its place keeps the run to SQLite.
    // Text that does not start with a number makes std::stoi throw, which ends below with exit 2.
    return tavio::Run(argv[1], argc > 2 ? argv[2] : "", argc > 3 ? std::stoi(argv[3]) : 500);
  } catch (const tavio::RegistryError& error) {
    std::cerr << "bench: " << tavio::WideToUtf8(error.Message()) << "\n";
  } catch (const std::exception& error) {
    std::cerr << "bench: " << error.what() << "\n";
  }
  return 2;
}
