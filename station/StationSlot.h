#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/Clock.h"
#include "link/Link.h"
#include "station/StationLedger.h"
#include "station/StationProgress.h"
#include "station/StationReport.h"
#include "station/StationSettings.h"
#include "station/UnitQueue.h"
#include "station/UnitRecord.h"

namespace tavio {

// The version line of a reply to "firmware": its first line that is not
// blank and not the final "OK", without the blanks around it.
std::wstring FirmwareVersionOf(std::wstring_view reply);

// The signal verdict of `figures`: empty when it passes, else why not.
std::wstring SignalFault(const SignalFigures& figures, int minSignal);

// One port of the station: its units, one after another, until every row
// is done, the stop is asked (the running unit then ends after its current
// step, its row given back) or, with `once`, one unit has ended. The link
// must be open on `port`; the slot is its only user while it runs. Its units'
// lines go to `report`, which the station's slots share; without one, to a
// report of its own on settings.reportFile. With a `ledger`, a row goes to a
// unit only once the ledger grants its POD, and the unit's end is told to it.
class StationSlot {
 public:
  StationSlot(Link& link, Clock& clock, std::wstring port, UnitQueue& queue,
              const StationSettings& settings, StationObserver& observer,
              const std::atomic<bool>& stopRequested, StationReportWriter* report = nullptr,
              StationLedger* ledger = nullptr);
  ~StationSlot();
  StationSlot(const StationSlot&) = delete;
  StationSlot& operator=(const StationSlot&) = delete;

  void Run();
  // The units that ended on this port, in order.
  const std::vector<UnitRecord>& Units() const { return units_; }

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<UnitRecord> units_;
};

// The operation's name in the journal.
inline constexpr std::wstring_view kJournalStation = L"Programmazione in serie";

}  // namespace tavio
