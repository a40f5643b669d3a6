#pragma once

// The rows the registry's calls share (units, PODs, ids, operations, station
// records), for Registry*.cpp alone.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/Registry.h"
#include "registry/RegistryConnection.h"
#include "registry/RegistryImport.h"

namespace tavio::registry_rows {

// A POD code's key longer than this is no POD code (they have 14 or 15
// characters); the column holds no more.
inline constexpr std::size_t kMaxPodKeyLength = 64;

std::int64_t Millis(std::chrono::system_clock::time_point time);
std::chrono::system_clock::time_point FromMillis(std::int64_t millis);

// The next id of `table`, inside the caller's write transaction.
std::int64_t NextId(RegistryConnection& connection, std::string_view table);

// The POD's key as the station compares codes (blanks around dropped, ASCII
// letters in upper case); nothing when empty or too long to be one.
std::optional<std::wstring> PodKeyOf(std::wstring_view podCode);

std::optional<std::int64_t> FindUnit(RegistryConnection& connection, std::wstring_view sim);
std::optional<std::int64_t> FindSupplyPoint(RegistryConnection& connection,
                                            std::wstring_view podKey);

// The unit whose SIM, in international form, is `sim`, added when new; what
// `identity` proves (a real IMEI, an IMSI, the firmware) is recorded when
// seen at `atMs` or later than what was known.
std::int64_t UnitFor(RegistryConnection& connection, std::wstring_view sim,
                     const UnitIdentity& identity, std::int64_t atMs);
// The unit of a SIM number as a file wrote it; nothing when it is no number.
std::optional<std::int64_t> UnitOfWritten(RegistryConnection& connection, std::wstring_view written,
                                          std::int64_t atMs);
std::int64_t SupplyPointFor(RegistryConnection& connection, std::wstring_view podKey,
                            std::wstring_view podCode, std::int64_t atMs);
// The POD of a code as a file wrote it; nothing when it is no POD code.
std::optional<std::int64_t> SupplyPointOfWritten(RegistryConnection& connection,
                                                 std::wstring_view written, std::int64_t atMs);

// Records one operation line (a journal's, or one recorded live) unless the
// same line is known; true when it was new.
bool InsertOperation(RegistryConnection& connection, const JournalLine& line,
                     std::wstring_view machine, std::optional<std::int64_t> importId);

// A station's unit record as the registry keeps it: the report's columns and
// what only the live record has.
struct StationUnitRow {
  ReportLine line;
  std::int64_t startedMs = 0;
  std::wstring stationOperator;
  std::optional<std::int64_t> assignment;
  std::vector<StatusReading> readings;
};
// Its id, or nothing when the same line is known already.
std::optional<std::int64_t> InsertStationUnit(RegistryConnection& connection,
                                              const StationUnitRow& row, std::wstring_view machine,
                                              std::optional<std::int64_t> importId);

void InsertConfigurationSent(RegistryConnection& connection, const SentConfiguration& sent,
                             std::optional<std::int64_t> assignment);
void InsertCopy(RegistryConnection& connection, const KeptCopy& copy,
                std::optional<std::int64_t> assignment);

}  // namespace tavio::registry_rows
