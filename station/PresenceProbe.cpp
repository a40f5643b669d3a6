#include "station/PresenceProbe.h"

#include "base/CodePage.h"
#include "base/PhoneNumber.h"
#include "operations/DeviceInfo.h"
#include "station/UnitsFile.h"

namespace tavio {
namespace {

// A unit has gone when this many "vivo" in a row got no answer.
constexpr int kSilentProbesForUnplug = 2;

}  // namespace

Presence PresenceOfReply(int result, std::string_view reply) {
  if (result == kLinkDone && reply.find(kReplyOk) != std::string_view::npos) {
    return Presence::ScriptMode;
  }
  if (result == kLinkBadReply && reply.find("ERROR") != std::string_view::npos) {
    return Presence::AtMode;
  }
  return Presence::Absent;
}

std::optional<std::wstring> SimNumberOfReply(int result, std::string_view reply) {
  if (result != kLinkDone) {
    return std::nullopt;
  }
  SimNumberParse sim = ParseSimNumber(AnsiToWide(reply));
  if (!sim.numberField || sim.simNumber.empty()) {
    return std::nullopt;
  }
  return std::move(sim.simNumber);
}

bool AnotherSim(std::wstring_view known, std::wstring_view read) {
  return !SimNumberKey(known).empty() && !SimNumberKey(read).empty() &&
         SimNumberKey(known) != SimNumberKey(read);
}

Presence PresenceProbe::Probe() {
  const int result = exchange_.SendCommand("vivo\r", kVivoTimeout, kReplyOk, Clear::Yes);
  return PresenceOfReply(result, exchange_.Reply());
}

std::optional<std::wstring> PresenceProbe::ReadSimNumber() {
  const int result = exchange_.SendCommand("numero\r", kCommandTimeout, kReplyOk, Clear::Yes);
  return SimNumberOfReply(result, exchange_.Reply());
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

UnplugWait PresenceProbe::WaitForUnplug(const std::function<bool()>& worthWaiting,
                                        std::wstring_view simNumber) {
  int silent = 0;
  while (!stop_ && worthWaiting() && silent < kSilentProbesForUnplug) {
    const auto start = std::chrono::steady_clock::now();
    const Presence presence = Probe();
    silent = presence == Presence::Absent ? silent + 1 : 0;
    // The unit that answers may have been swapped in between two probes:
    // in AT mode it cannot say which it is, and is taken for the same. After
    // a unit whose SIM was never learnt (pulled while it was identified), a
    // unit that tells a SIM is served: were it that unit back, it is tested
    // again; taken for it, it would wait to be served for ever.
    if (presence == Presence::ScriptMode) {
      if (const std::optional<std::wstring> sim = ReadSimNumber();
          sim && (simNumber.empty() ? InternationalPhoneNumber(*sim).has_value()
                                    : AnotherSim(simNumber, *sim))) {
        return UnplugWait::AnotherUnit;
      }
    }
    if (silent < kSilentProbesForUnplug) {
      PauseUntilNextProbe(start);
    }
  }
  return silent >= kSilentProbesForUnplug ? UnplugWait::Gone : UnplugWait::Ended;
}

}  // namespace tavio
