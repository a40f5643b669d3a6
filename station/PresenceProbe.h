#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "operations/DeviceExchange.h"

namespace tavio {

// What a "vivo" found on a station's port.
enum class Presence {
  Absent,      // no answer, or one that is neither
  ScriptMode,  // "OK": the control script runs
  AtMode,      // the modem's own "ERROR": the script does not run
};

// Whether a unit is plugged into a slot's port, asked with "vivo" once per
// interval (counted from each probe's start) until the station's stop.
class PresenceProbe {
 public:
  PresenceProbe(DeviceExchange& exchange, std::chrono::milliseconds interval,
                const std::atomic<bool>& stopRequested)
      : exchange_(exchange), interval_(interval), stop_(stopRequested) {}

  // One "vivo".
  Presence Probe();
  // Until a unit answers; Absent when stopped or `worthWaiting` says no more.
  Presence WaitForUnit(const std::function<bool()>& worthWaiting);
  // Until the unit goes (two "vivo" in a row unanswered), the stop, or
  // `worthWaiting` says no more.
  void WaitForUnplug(const std::function<bool()>& worthWaiting);

 private:
  void PauseUntilNextProbe(std::chrono::steady_clock::time_point probeStart);

  DeviceExchange& exchange_;
  std::chrono::milliseconds interval_;
  const std::atomic<bool>& stop_;
};

}  // namespace tavio
