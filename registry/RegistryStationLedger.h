#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "registry/OpenRegistry.h"
#include "registry/Registry.h"
#include "registry/RegistryOutbox.h"
#include "station/StationLedger.h"

namespace tavio {

// The station's ledger kept in the fleet registry: each row's POD claimed
// for its unit (Registry::Claim), each unit's end recorded (Finish). When
// the registry cannot be reached, no claim is granted and what ends is kept
// in the outbox, written in order once the registry answers again.
//
// All the slots share one registry connection, each call under one mutex:
// a SQLite connection serves one thread at a time, the calls are a few
// short transactions per unit against minutes of talk with the unit, and a
// single writer keeps the outbox's order the order units ended.
class RegistryStationLedger final : public StationLedger {
 public:
  // Opens the registry, first and again once lost; throws RegistryError
  // when it cannot be reached.
  using Opener = std::function<std::unique_ptr<Registry>()>;
  // `machine`: this computer, the bench's first half.
  RegistryStationLedger(Opener open, RegistryOutbox outbox, std::wstring machine);
  ~RegistryStationLedger() override;

  std::optional<std::wstring> CheckReachable() override;
  LedgerClaim Claim(const LedgerClaimRequest& request) override;
  void Finish(std::int64_t token, const UnitRecord& record) override;
  void GiveUp(std::int64_t token, const std::wstring& reason) override;
  std::map<std::wstring, std::wstring> DoneAmong(
      const std::vector<std::wstring>& podCodes) override;

  // Writes that could not even be kept in the outbox's file (a full disk):
  // held here, written first once the registry answers.
  std::size_t HeldInMemory() const;
  const RegistryOutbox& Outbox() const { return outbox_; }

 private:
  struct Granted {
    RegistryClaim claim;
    std::wstring stationOperator;
  };

  // The registry, opened again when lost, with what the outbox holds
  // written first; null (and `why` says why) when it does not answer.
  Registry* Reachable(std::wstring& why);
  // Writes the outbox's pending writes in order; false when the registry
  // was lost on the way.
  bool WritePending(std::wstring& why);
  void Write(const PendingWhat& what);
  // `what` into the registry now, or into the outbox.
  void WriteOrKeep(PendingWhat what);
  void Lost(const RegistryError& error, std::wstring& why);

  mutable std::mutex mutex_;
  Opener open_;
  std::unique_ptr<Registry> registry_;  // null until opened, and once lost
  RegistryOutbox outbox_;
  std::wstring machine_;
  // The outbox's file may hold writes not yet in the registry (this run's or
  // an earlier one's, or another process's).
  bool outboxPending_ = true;
  std::vector<PendingWhat> held_;
  std::map<std::int64_t, Granted> granted_;
};

// The outbox of the registry at `location`: beside its file ("registro.sqlite"
// keeps "registro.sqlite.in-attesa.txt"); for a server, in the default
// registry's folder under a name of that server's own, so that what one
// registry owes is never written into another. Nothing when the system
// names no folder for it.
std::optional<std::filesystem::path> OutboxPathFor(const RegistryLocation& location);

// The ledger of the registry at `location`, reachable, with its outbox
// (OutboxPathFor); null for none (Off), or when it cannot be reached:
// then `refusal` says why, in Italian, for a station that does not start.
// A server that wants a password libpq's files do not give asks
// `askPassword`, which is kept for the connections made again once lost.
std::unique_ptr<RegistryStationLedger> OpenRegistryStationLedger(
    const RegistryLocation& location, std::wstring& refusal,
    const RegistryPasswordPrompt& askPassword = {});

}  // namespace tavio
