#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "registry/OpenRegistry.h"
#include "registry/Registry.h"
#include "registry/SqliteConnection.h"
#include "station/UnitRecord.h"
#include "tests/support/FixedTimeZone.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TempDir.h"

namespace tavio::test {

// 14/12/2026 22:15:03 in Rome (winter): the registry's clock until a test moves it.
inline const std::chrono::system_clock::time_point kFirstDay =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 14) + std::chrono::hours(21) +
    std::chrono::minutes(15) + std::chrono::seconds(3);

inline RegistryOptions FixedOptions(std::shared_ptr<std::chrono::system_clock::time_point> clock,
                                    std::wstring machine = L"PC-UFFICIO") {
  RegistryOptions options;
  options.machine = std::move(machine);
  options.toolVersion = "1.11-test";
  options.now = [clock] { return *clock; };
  options.localTime = RomeInWinter;
  return options;
}

enum class RegistryBackEnd { Sqlite, Postgres };

inline std::string BackEndName(RegistryBackEnd backEnd) {
  return backEnd == RegistryBackEnd::Sqlite ? "Sqlite" : "Postgres";
}

inline void PrintTo(RegistryBackEnd backEnd, std::ostream* out) {
  *out << BackEndName(backEnd);
}

// Every back end this build has: a Windows build without libpq has SQLite only.
inline std::vector<RegistryBackEnd> BackEnds() {
#ifdef TAVIO_TEST_POSTGRES_BACK_END
  return {RegistryBackEnd::Sqlite, RegistryBackEnd::Postgres};
#else
  return {RegistryBackEnd::Sqlite};
#endif
}

// A registry of its own on one back end (a file in a fresh folder, a fresh
// database on the shared server), opened with a fixed clock.
class RegistryTest : public ::testing::Test {
 public:
  virtual RegistryBackEnd BackEnd() const = 0;

  std::unique_ptr<Registry> Open(std::wstring machine = L"PC-UFFICIO") {
    return OpenRegistry(Location(), FixedOptions(clock_, std::move(machine)));
  }
  RegistryLocation Location() const {
    RegistryLocation location;
    if (database_) {
      location.kind = RegistryKind::Postgres;
      location.connection = database_->Connection();
    } else {
      location.kind = RegistryKind::Sqlite;
      location.file = File();
    }
    return location;
  }
  // A connection of the back end's own to the registry, under the Registry.
  std::unique_ptr<RegistryConnection> Connect() const {
    return database_ ? OpenPostgresConnection(database_->Connection())
                     : OpenSqliteConnection(File());
  }
  // Everything the registry holds, to tell whether something was written:
  // the file's bytes; a server's tables, their columns and their rows.
  std::string Contents() const {
    if (!database_) {
      std::ifstream in(File(), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto connection = Connect();
    std::string contents;
    for (const SqlRow& row : connection->Query(
             "SELECT table_name, column_name, data_type FROM information_schema.columns "
             "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position")) {
      contents += row.Utf8(0) + "." + row.Utf8(1) + " " + row.Utf8(2) + "\n";
    }
    for (const std::string& table : connection->TableNames()) {
      for (const SqlRow& row :
           connection->Query("SELECT CAST(x AS TEXT) FROM " + table + " x ORDER BY 1")) {
        contents += table + " " + row.Utf8(0) + "\n";
      }
    }
    return contents;
  }
  std::filesystem::path File() const { return folder_.Path() / "registro.sqlite"; }
  const std::filesystem::path& Folder() const { return folder_.Path(); }
  // Moves the registry's clock on (days between benches).
  void Later(std::chrono::system_clock::duration by) { *clock_ += by; }
  std::chrono::system_clock::time_point Now() const { return *clock_; }

  static ClaimRequest Request(std::wstring pod, std::wstring sim, std::wstring machine = L"PC-1",
                              std::wstring port = L"COM3") {
    ClaimRequest request;
    request.podCode = std::move(pod);
    request.unit.simNumber = std::move(sim);
    request.bench = {std::move(machine), std::move(port)};
    request.stationOperator = L"mrossi";
    return request;
  }

  // The station's record of a unit that ended now.
  UnitRecord Record(const RegistryClaim& claim, bool ok, std::wstring verdict = L"OK") const {
    UnitRecord record;
    record.started = *clock_ - std::chrono::seconds(95);
    record.ended = *clock_;
    record.port = claim.bench.port;
    record.row = 2;
    record.podCode = claim.podCode;
    record.simNumber = claim.simNumber;
    record.firmwareVersion = L"TAVIO 01.11";
    record.stationOperator = L"mrossi";
    record.ok = ok;
    record.verdict = std::move(verdict);
    return record;
  }

  // Claims `pod` for `sim` and ends it as `ok`; the claim must be granted.
  RegistryClaim Provision(Registry& registry, const std::wstring& pod, const std::wstring& sim,
                          bool ok = true, std::wstring machine = L"PC-1") {
    const ClaimResult claim = registry.Claim(Request(pod, sim, std::move(machine)));
    EXPECT_TRUE(claim.granted) << claim.reason;
    if (!claim.granted) {
      return {};
    }
    registry.Finish(*claim.granted, Record(*claim.granted, ok,
                                           ok ? L"OK" : L"Invio configurazione: nessuna risposta"));
    return *claim.granted;
  }

  void SetUp() override {
    if (BackEnd() == RegistryBackEnd::Postgres) {
      database_.emplace();
    }
  }

  TempDir folder_{"tavio-registry"};
  std::optional<PostgresDatabase> database_;
  std::shared_ptr<std::chrono::system_clock::time_point> clock_ =
      std::make_shared<std::chrono::system_clock::time_point>(kFirstDay);
};

// A test on each back end (INSTANTIATE_TEST_SUITE_P with BackEnds() and
// BackEndCaseName()).
class RegistryBackEndTest : public RegistryTest,
                            public ::testing::WithParamInterface<RegistryBackEnd> {
 public:
  RegistryBackEnd BackEnd() const override { return GetParam(); }
};

// A table of cases, each on each back end (::testing::Combine of BackEnds()
// and the cases, whose `name` names them).
template <typename Case>
class RegistryCaseTest : public RegistryTest,
                         public ::testing::WithParamInterface<std::tuple<RegistryBackEnd, Case>> {
 public:
  RegistryBackEnd BackEnd() const override { return std::get<0>(this->GetParam()); }
  const Case& TestCase() const { return std::get<1>(this->GetParam()); }
};

// Tests of a SQLite file as such (its bytes, a file that is no database).
class SqliteRegistryTest : public RegistryTest {
 public:
  RegistryBackEnd BackEnd() const override { return RegistryBackEnd::Sqlite; }
};

// "Postgres", or "Postgres_Quotes" for a case on a back end.
struct BackEndCaseName {
  std::string operator()(const ::testing::TestParamInfo<RegistryBackEnd>& info) const {
    return BackEndName(info.param);
  }
  template <typename Case>
  std::string operator()(
      const ::testing::TestParamInfo<std::tuple<RegistryBackEnd, Case>>& info) const {
    return BackEndName(std::get<0>(info.param)) + "_" + std::string(std::get<1>(info.param).name);
  }
};

}  // namespace tavio::test
