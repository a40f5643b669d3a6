#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "link/Link.h"
#include "station/StationLedger.h"
#include "station/StationProgress.h"
#include "station/StationReport.h"
#include "station/StationSettings.h"
#include "station/UnitQueue.h"
#include "station/UnitRecord.h"

namespace tavio {

// The provisioning station: units configured one after another on each of
// its ports, each from its row of a units file, verified, measured and
// recorded. The station strings together the operations the operator runs
// by hand ("Lettura informazioni Tavio", the copy before a write,
// "Aggiornamento firmware", "Invio dati configurazione", "Lettura dati
// configurazione", "Modalità di test"), unchanged, through a front end of
// its own that answers their questions; each port is one slot that runs on
// a thread of its own.

// A station's ports run side by side, each slot on a thread of its own with
// its own link and clock; the units that end are collected in the order
// they end. Destroying a running station asks the stop and waits. With a
// `ledger` (which must outlive the station), its slots give rows only by the
// ledger's grant.
class Station {
 public:
  Station(UnitQueue& queue, StationSettings settings, StationObserver& observer,
          StationLedger* ledger = nullptr);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // A slot on `link`, open on `port`; before Start only.
  void AddSlot(std::unique_ptr<Link> link, std::wstring port);
  void Start();
  // Each slot ends after its running step: a unit then being provisioned
  // ends as stopped, its row given back.
  void RequestStop() { stop_ = true; }
  bool StopRequested() const { return stop_; }
  // Until every slot has ended.
  void Wait();
  // True once every slot has ended (or none was started).
  bool Finished() const;
  // Every unit that ended so far, in the order they ended.
  std::vector<UnitRecord> Units() const;
  // The report's lines kept because they could not be written yet.
  std::size_t UnwrittenReportLines() const { return report_ ? report_->Unwritten() : 0; }
  const StationSettings& Settings() const { return settings_; }

 private:
  class Collector;
  struct Slot;

  UnitQueue& queue_;
  StationSettings settings_;
  StationLedger* ledger_;
  std::unique_ptr<StationReportWriter> report_;  // null: no report
  std::unique_ptr<Collector> collector_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::atomic<bool> stop_{false};
};

}  // namespace tavio
