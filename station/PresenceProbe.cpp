#include "station/PresenceProbe.h"

#include <cstdint>

namespace tavio {
namespace {

// A unit that answers at all answers "vivo" within a second; a longer
// time-out would only slow the wait.
constexpr std::int32_t kProbeTimeout = 1;

// A unit has gone when this many "vivo" in a row got no answer.
constexpr int kSilentProbesForUnplug = 2;

}  // namespace

Presence PresenceProbe::Probe() {
  const int result = exchange_.SendCommand("vivo\r", kProbeTimeout, kReplyOk, Clear::Yes);
  if (result == kLinkDone && exchange_.ReplyContains(kReplyOk)) {
    return Presence::ScriptMode;
  }
  if (result == kLinkBadReply && exchange_.ReplyContains("ERROR")) {
    return Presence::AtMode;
  }
  return Presence::Absent;
}

void PresenceProbe::PauseUntilNextProbe(std::chrono::steady_clock::time_point probeStart) {
  const auto next = probeStart + interval_;
  const auto now = std::chrono::steady_clock::now();
  if (next > now) {
    exchange_.DelayMs(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));
  }
}

Presence PresenceProbe::WaitForUnit(const std::function<bool()>& worthWaiting) {
  while (!stop_ && worthWaiting()) {
    const auto start = std::chrono::steady_clock::now();
    const Presence presence = Probe();
    if (presence != Presence::Absent) {
      return presence;
    }
    PauseUntilNextProbe(start);
  }
  return Presence::Absent;
}

void PresenceProbe::WaitForUnplug(const std::function<bool()>& worthWaiting) {
  int silent = 0;
  while (!stop_ && worthWaiting() && silent < kSilentProbesForUnplug) {
    const auto start = std::chrono::steady_clock::now();
    silent = Probe() == Presence::Absent ? silent + 1 : 0;
    if (silent < kSilentProbesForUnplug) {
      PauseUntilNextProbe(start);
    }
  }
}

}  // namespace tavio
