/*
 * Turns a station's claims and unit ends into registry writes, and keeps the ends that cannot be
 * written yet. Calls that need the registry take mutex_ and go through Reachable, which opens a
 * lost connection and writes what is owed before handing the registry out. Claim stores a granted
 * claim under its token; Finish or GiveUp takes it out again and passes the end to WriteOrKeep,
 * which tries the registry, then the outbox file, then memory. A RegistryError on the way drops
 * the connection, so the next call starts with a new one.
 */
#include "registry/RegistryStationLedger.h"

#include <algorithm>
#include <span>
#include <utility>

#include "registry/ContentHash.h"
#include "registry/RegistryPlace.h"
#include "registry/RegistryRows.h"

namespace tavio {

RegistryStationLedger::RegistryStationLedger(Opener open, RegistryOutbox outbox,
                                             std::wstring machine)
    : open_(std::move(open)), outbox_(std::move(outbox)), machine_(std::move(machine)) {}

RegistryStationLedger::~RegistryStationLedger() = default;

// Destroys the Registry that Reachable handed out, so a caller must not use its pointer after
// this.
void RegistryStationLedger::Lost(const RegistryError& error, std::wstring& why) {
  // Opened again at the next call: a server's connection does not come back by itself.
  registry_.reset();
  why = error.Message();
}

// The caller holds mutex_, which is not recursive, so the private helpers never lock it
// themselves. A connection already open is not probed here: a non-null result can still fail at
// its first query.
Registry* RegistryStationLedger::Reachable(std::wstring& why) {
  if (!registry_) {
    try {
      registry_ = open_();
    } catch (const RegistryError& error) {
      Lost(error, why);
      return nullptr;
    }
    if (!registry_) {
      why = L"nessun registro";
      return nullptr;
    }
  }
  if (!WritePending(why)) {
    return nullptr;
  }
  return registry_.get();
}

void RegistryStationLedger::Write(const PendingWhat& what) {
  WritePendingInto(*registry_, what);
}

bool RegistryStationLedger::WritePending(std::wstring& why) {
  try {
    // An entry is erased only after its write returned: with two held and the second failing, that
    // second one stays at the front for the next attempt.
    while (!held_.empty()) {
      Write(held_.front());
      held_.erase(held_.begin());
    }
    // Spares reading the outbox at each call. The flag starts true, so the first call also picks
    // up what an earlier run left.
    if (!outboxPending_) {
      return true;
    }
    for (const PendingWrite& write : outbox_.Pending().pending) {
      // A crash between the two leaves the write to be done again, which
      // Registry::Finish makes harmless; the mark first could lose it.
      Write(write.what);
      outbox_.MarkWritten(write.id);
    }
    // Reached only when the whole list went through; a throw midway leaves the flag true.
    outboxPending_ = false;
    return true;
  } catch (const RegistryError& error) {
    Lost(error, why);
    return false;
  }
}

// Reachable writes the older ends first, so this one cannot overtake them; if it fails there, this
// one is kept without being tried.
void RegistryStationLedger::WriteOrKeep(PendingWhat what) {
  std::wstring why;
  if (Reachable(why) != nullptr) {
    try {
      Write(what);
      return;
    } catch (const RegistryError& error) {
      Lost(error, why);
    }
  }
  if (outbox_.Keep(what)) {
    outboxPending_ = true;
  } else {
    held_.push_back(std::move(what));
  }
}

std::optional<std::wstring> RegistryStationLedger::CheckReachable() {
  std::lock_guard lock(mutex_);
  std::wstring why;
  Registry* registry = Reachable(why);
  if (registry == nullptr) {
    return why;
  }
  try {
    // A connection opened earlier may have died since, which only a round trip shows.
    registry->Connection().Query("SELECT 1");
  } catch (const RegistryError& error) {
    Lost(error, why);
    return why;
  }
  return std::nullopt;
}

LedgerClaim RegistryStationLedger::Claim(const LedgerClaimRequest& request) {
  std::lock_guard lock(mutex_);
  LedgerClaim answer;
  Registry* registry = Reachable(answer.reason);
  if (registry == nullptr) {
    return answer;
  }
  ClaimRequest claim;
  claim.podCode = request.podCode;
  claim.unit.simNumber = request.simNumber;
  claim.unit.firmwareVersion = request.firmwareVersion;
  claim.bench = {machine_, request.port};
  claim.stationOperator = request.stationOperator;
  ClaimResult result;
  try {
    result = registry->Claim(claim);
  } catch (const RegistryError& error) {
    Lost(error, answer.reason);
    return answer;
  }
  if (result.granted) {
    answer.answer = LedgerAnswer::Granted;
    // The token is the assignment's id, read before the claim is moved into granted_.
    answer.token = result.granted->assignment;
    granted_[answer.token] = {std::move(*result.granted), request.stationOperator};
    return answer;
  }
  answer.answer = LedgerAnswer::Refused;
  answer.reason = std::move(result.reason);
  // Only these two refusals concern the POD itself being served already; any other leaves the row
  // open to a later claim.
  answer.rowTakenElsewhere = result.refusal == ClaimRefusal::AlreadyDone ||
                             result.refusal == ClaimRefusal::PodServedByAnotherUnit;
  return answer;
}

void RegistryStationLedger::Finish(std::int64_t token, const UnitRecord& record) {
  std::lock_guard lock(mutex_);
  const auto granted = granted_.find(token);
  // A token never granted, or already finished or given up, is ignored, so one claim is ended once
  // at most.
  if (granted == granted_.end()) {
    return;
  }
  PendingFinish finish{std::move(granted->second.claim), record};
  granted_.erase(granted);
  WriteOrKeep(std::move(finish));
}

void RegistryStationLedger::GiveUp(std::int64_t token, const std::wstring& reason) {
  std::lock_guard lock(mutex_);
  const auto granted = granted_.find(token);
  if (granted == granted_.end()) {
    return;
  }
  PendingRelease release{granted->second.claim.simNumber, reason, granted->second.stationOperator};
  granted_.erase(granted);
  WriteOrKeep(std::move(release));
}

std::map<std::wstring, std::wstring> RegistryStationLedger::DoneAmong(
    const std::vector<std::wstring>& podCodes) {
  std::map<std::wstring, std::wstring> done;
  std::vector<SqlValue> keys;
  for (const std::wstring& pod : podCodes) {
    // Codes that cannot be a POD are left out, and the answer is keyed by the normalized key, not
    // by the code as the caller wrote it.
    if (const std::optional<std::wstring> key = registry_rows::PodKeyOf(pod)) {
      keys.push_back(SqlText(*key));
    }
  }
  if (keys.empty()) {
    return done;
  }
  std::lock_guard lock(mutex_);
  std::wstring why;
  Registry* registry = Reachable(why);
  if (registry == nullptr) {
    return done;
  }
  // A few hundred keys a query: far below what either engine binds at most.
  constexpr std::size_t kKeysPerQuery = 500;
  try {
    // 1200 keys make three queries of 500, 500 and 200; the placeholders are built to match each
    // count.
    for (std::size_t from = 0; from < keys.size(); from += kKeysPerQuery) {
      const std::size_t count = std::min(kKeysPerQuery, keys.size() - from);
      std::string sql =
          "SELECT supply_points.pod_key, supply_points.pod_code, units.sim_number "
          "FROM assignments JOIN supply_points ON supply_points.id = assignments.supply_point_id "
          "JOIN units ON units.id = assignments.unit_id "
          "WHERE assignments.state = 'current' AND supply_points.pod_key IN (?";
      for (std::size_t i = 1; i < count; ++i) {
        sql += ", ?";
      }
      sql += ")";
      const std::span<const SqlValue> some(keys.data() + from, count);
      for (const SqlRow& row : registry->Connection().Query(sql, some)) {
        done[row.Text(0)] =
            L"Il POD " + row.Text(1) + L" è già servito dal Tavio con SIM " + row.Text(2) + L".";
      }
    }
  } catch (const RegistryError& error) {
    Lost(error, why);
    // A partial answer is dropped, so a failure looks the same as nothing done.
    done.clear();
  }
  return done;
}

std::optional<std::filesystem::path> OutboxPathFor(const RegistryLocation& location) {
  std::optional<std::filesystem::path> file =
      location.kind == RegistryKind::Sqlite && !location.file.empty()
          ? std::optional<std::filesystem::path>(location.file)
          : DefaultRegistryPath();
  if (!file) {
    return std::nullopt;
  }
  if (location.kind == RegistryKind::Postgres) {
    // The name follows the connection text, so a changed text leads to another outbox file.
    return file->parent_path() /
           ("server-" + ContentHash(location.connection).substr(0, 16) + ".in-attesa.txt");
  }
  file->concat(".in-attesa.txt");
  return file;
}

std::unique_ptr<RegistryStationLedger> OpenRegistryStationLedger(
    const RegistryLocation& location, std::wstring& refusal,
    const RegistryPasswordPrompt& askPassword) {
  if (location.kind == RegistryKind::Off) {
    // Null with refusal untouched, which is how a caller tells no registry from one that failed.
    return nullptr;
  }
  const std::optional<std::filesystem::path> outbox = OutboxPathFor(location);
  if (!outbox) {
    refusal =
        L"registro non raggiungibile: il sistema non indica una cartella dei dati "
        L"dell'applicazione per il registro";
    return nullptr;
  }
  const RegistryOptions options;
  // The opener outlives this call, so it captures its arguments by copy.
  auto ledger = std::make_unique<RegistryStationLedger>(
      [location, options, askPassword] { return OpenRegistry(location, options, askPassword); },
      RegistryOutbox(*outbox), options.machine);
  if (const std::optional<std::wstring> why = ledger->CheckReachable()) {
    refusal = L"registro non raggiungibile: " + *why;
    return nullptr;
  }
  return ledger;
}

std::size_t RegistryStationLedger::HeldInMemory() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

}  // namespace tavio
