#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "operations/DeviceExchange.h"

namespace tavio {

// What a "vivo" found on a station's port.
enum class Presence {
  Absent,      // no answer, or one that is neither
  ScriptMode,  // "OK": the control script runs
  AtMode,      // the modem's own "ERROR": the script does not run
};

// A unit that answers at all answers "vivo" within a second; a longer
// time-out would only slow the wait.
inline constexpr std::int32_t kVivoTimeout = 1;

// What the link's `result` and `reply` to "vivo" say is there.
Presence PresenceOfReply(int result, std::string_view reply);

// The SIM number in the link's `result` and `reply` to "numero" (the number
// of a "+CNUM:" line); nothing when the reply names none ("Nessuna SIM", no
// reply, a reply that is no number): the unit is then not known by its SIM.
std::optional<std::wstring> SimNumberOfReply(int result, std::string_view reply);

// True when the unit whose SIM number was just read as `read` is another
// than the one whose SIM is `known`: both are numbers, and not one number
// however written. An empty `known` tells nothing.
bool AnotherSim(std::wstring_view known, std::wstring_view read);

// How a wait for a unit to go ended.
enum class UnplugWait {
  Gone,         // two "vivo" in a row got no answer
  AnotherUnit,  // a unit with another SIM answers, in script mode: a new unit
  Ended,        // the station's stop, or there was no more reason to wait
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
  // "numero": the SIM number of the unit that answers (SimNumberOfReply).
  std::optional<std::wstring> ReadSimNumber();
  // Until a unit answers; Absent when stopped or `worthWaiting` says no more.
  Presence WaitForUnit(const std::function<bool()>& worthWaiting);
  // Until the unit goes (two "vivo" in a row unanswered), the stop, or
  // `worthWaiting` says no more. With the unit's `simNumber` known, each
  // unit that answers in script mode is asked its SIM: one with another SIM
  // was plugged in as this one went, and ends the wait at once.
  UnplugWait WaitForUnplug(const std::function<bool()>& worthWaiting,
                           std::wstring_view simNumber = {});

 private:
  void PauseUntilNextProbe(std::chrono::steady_clock::time_point probeStart);

  DeviceExchange& exchange_;
  std::chrono::milliseconds interval_;
  const std::atomic<bool>& stop_;
};

}  // namespace tavio
