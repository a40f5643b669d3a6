#pragma once

#include <string>
#include <string_view>

#include "station/UnitRecord.h"

namespace tavio {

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
  SmsCheck,    // "Prova SMS": the status command by SMS and the unit's answer (when asked)
  Record,      // the report line and the journal line
  WaitUnplug,  // until it no longer answers
  NoRow,       // no row is left for the unit plugged in: until it no longer answers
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

}  // namespace tavio
