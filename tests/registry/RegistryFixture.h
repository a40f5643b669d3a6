#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "registry/Registry.h"
#include "station/UnitRecord.h"
#include "tests/support/FixedTimeZone.h"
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

// A registry file in a fresh folder, opened with a fixed clock.
class RegistryTest : public ::testing::Test {
 public:
  std::unique_ptr<Registry> Open(std::wstring machine = L"PC-UFFICIO") {
    return OpenSqliteRegistry(File(), FixedOptions(clock_, std::move(machine)));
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

  TempDir folder_{"tavio-registry"};
  std::shared_ptr<std::chrono::system_clock::time_point> clock_ =
      std::make_shared<std::chrono::system_clock::time_point>(kFirstDay);
};

}  // namespace tavio::test
