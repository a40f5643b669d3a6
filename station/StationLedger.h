#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "station/UnitRecord.h"

namespace tavio {

// The unit a station is about to give a row, as the ledger is asked to take
// the row's POD for it.
struct LedgerClaimRequest {
  std::wstring podCode;
  std::wstring simNumber;  // as "Lettura informazioni Tavio" shows it
  std::wstring firmwareVersion;
  std::wstring port;  // the bench is this computer and this port
  std::wstring stationOperator;
};

enum class LedgerAnswer {
  Granted,      // the row is the unit's: `token` names the claim until its end
  Refused,      // not this unit's: `reason` says why, with when and where
  Unreachable,  // the ledger cannot be asked now: `reason` says why; ask again later
};

struct LedgerClaim {
  LedgerAnswer answer = LedgerAnswer::Unreachable;
  std::int64_t token = 0;
  std::wstring reason;  // in Italian
  // Refused because the row is done, or is being done, elsewhere (this unit or
  // another serves its POD): no unit of this station gets it.
  bool rowTakenElsewhere = false;
};

// What the station asks of whoever keeps the record of which unit serves
// which POD across benches (the fleet registry), so that two stations that
// share it never give one row to two units. The station gives a row to a
// unit only once the ledger has granted its POD, and tells the ledger the
// unit's end. The slots call it from their threads at once: an
// implementation serialises what needs it.
class StationLedger {
 public:
  virtual ~StationLedger() = default;

  // Nothing when the ledger answers (what it kept while it could not is
  // written first); otherwise why not, in Italian. A station refuses to
  // start without it.
  virtual std::optional<std::wstring> CheckReachable() = 0;
  virtual LedgerClaim Claim(const LedgerClaimRequest& request) = 0;
  // The end of the unit the claim `token` was granted to. Never fails the
  // unit: what cannot be written now is kept and written once the ledger
  // answers again.
  virtual void Finish(std::int64_t token, const UnitRecord& record) = 0;
  // The claim is given up before the unit's end (the unit turned out to hold
  // another row's POD): its POD is free again. Kept like Finish when the
  // ledger cannot be reached.
  virtual void GiveUp(std::int64_t token, const std::wstring& reason) = 0;
  // Of `podCodes`, the ones another unit serves already (done at another
  // bench), by their key (PodKey), each with why, in Italian: a station
  // whose units never asked for those rows learns so that they are done.
  // Nothing when the ledger cannot be asked now, or keeps no such record.
  virtual std::map<std::wstring, std::wstring> DoneAmong(
      const std::vector<std::wstring>& podCodes) {
    static_cast<void>(podCodes);
    return {};
  }
};

}  // namespace tavio
