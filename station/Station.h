#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/Clock.h"
#include "link/Link.h"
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

// The steps of one unit, in their order.
enum class StationStep {
  WaitDevice,  // until a device answers "vivo"
  Identify,    // firmware version and SIM number
  ChooseRow,   // the units file's row for it
  Backup,      // the copy of its configuration
  Firmware,    // the update, when asked and its version differs
  Send,        // the row's configuration
  ReadBack,    // read again and compared field by field
  Signal,      // test-mode passes for the signal time
  Record,      // the report line and the journal line
  WaitUnplug,  // until it no longer answers
  Stopped,     // the slot has ended
};
std::wstring_view StationStepName(StationStep step);

// Where one slot stands, as its port's progress line or panel shows it.
struct SlotProgress {
  std::wstring port;
  StationStep step = StationStep::WaitDevice;
  std::wstring detail;  // what the running operation says it does; empty when none
  int row = 0;          // 0: no row yet
  std::wstring podCode;
};

// Told from the slots' threads: whoever shows it takes it to its own thread.
class StationObserver {
 public:
  virtual ~StationObserver() = default;
  virtual void SlotChanged(const SlotProgress& progress) = 0;
  // A unit ended; `reportWritten` false when its report line could not be written.
  virtual void UnitEnded(const UnitRecord& record, bool reportWritten) = 0;
};

// The version line of a reply to "firmware": its first line that is not
// blank and not the final "OK", without the blanks around it.
std::wstring FirmwareVersionOf(std::wstring_view reply);

// The signal verdict of `figures`: empty when it passes, else why not.
std::wstring SignalFault(const SignalFigures& figures, int minSignal);

// One port of the station: its units, one after another, until every row
// is done, the stop is asked (the running unit then ends after its current
// step, its row given back) or, with `once`, one unit has ended. The link
// must be open on `port`; the slot is its only user while it runs.
class StationSlot {
 public:
  StationSlot(Link& link, Clock& clock, std::wstring port, UnitQueue& queue,
              const StationSettings& settings, StationObserver& observer,
              const std::atomic<bool>& stopRequested);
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

// A station's ports run side by side, each slot on a thread of its own with
// its own link and clock; the units that end are collected in the order
// they end. Destroying a running station asks the stop and waits.
class Station {
 public:
  Station(UnitQueue& queue, StationSettings settings, StationObserver& observer);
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
  const StationSettings& Settings() const { return settings_; }

 private:
  class Collector;
  struct Slot;

  UnitQueue& queue_;
  StationSettings settings_;
  std::unique_ptr<Collector> collector_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::atomic<bool> stop_{false};
};

// The files a station starts from: the units file read over the base
// configuration file, as `tavio-cli provision` and the desktop's station
// read them. `faults` lists every reason to refuse them (rows empty then),
// one text each, in Italian.
struct StationFiles {
  std::vector<UnitsFileRow> rows;
  std::vector<std::wstring> faults;
};
StationFiles LoadStationFiles(const std::filesystem::path& unitsFile,
                              const std::filesystem::path& baseFile);

// The operation's name in the journal.
inline constexpr std::wstring_view kJournalProvision = L"Programmazione in serie";

}  // namespace tavio
