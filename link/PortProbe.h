#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/PortNames.h"

namespace tavio {

class Link;

// Which port has the device: each port is opened as the link opens it
// (115200 baud, 8N1; opening raises DTR and RTS, closing drops them again),
// sent "vivo\r" and nothing else, and closed. The device in script mode
// answers "OK" and does nothing; whatever else is behind the port sees the
// control lines move and one short line.
enum class ProbeAnswer {
  kScriptMode,  // "OK": the device, its script running
  kAtMode,      // "ERROR": a cellular module in AT mode (the device with its
                // script stopped, or another modem)
  kSilent,      // nothing came back
  kNoise,       // bytes that are neither
  kBusy,        // held by another program: not probed
  kNotOpened,   // the port could not be opened (no permission, a fault)
};

struct PortProbe {
  int port = 0;  // COMk
  ProbeAnswer answer = ProbeAnswer::kSilent;
  std::string detail;  // why it could not be opened, UTF-8; empty otherwise
};

// How each answer is told: `word` in tavio-cli's lines ("COM2 script ..."),
// `text` for a person (Italian, UTF-8).
struct ProbeAnswerWording {
  ProbeAnswer answer;
  std::string_view word;
  std::string_view text;
};

inline constexpr std::array<ProbeAnswerWording, 6> kProbeAnswerWordings = {{
    {ProbeAnswer::kScriptMode, "script", "Tavio in modalità Script"},
    {ProbeAnswer::kAtMode, "at",
     "modulo in modalità AT (Tavio con lo script fermo, o un altro modem)"},
    {ProbeAnswer::kSilent, "silent", "nessuna risposta"},
    {ProbeAnswer::kNoise, "noise", "risposta non riconosciuta"},
    {ProbeAnswer::kBusy, "busy", "in uso da un altro programma"},
    {ProbeAnswer::kNotOpened, "error", "impossibile aprire"},
}};

// "script", "at", "silent", "noise", "busy" or "error".
std::string_view ProbeAnswerWord(ProbeAnswer answer);

// The answer for a person ("Tavio in modalità Script"); for a port that
// could not be opened, why, when known ("impossibile aprire: ...").
std::string ProbeAnswerText(const PortProbe& probe);

inline constexpr std::string_view kProbeCommand = "vivo\r";
// Long enough for a device at 115200 baud, short enough to wait for once.
inline constexpr std::chrono::milliseconds kProbeTimeout{1000};

// What the bytes that came back after "vivo\r" mean (an echo of the command
// at their start is skipped).
ProbeAnswer ClassifyProbeReply(std::string_view received);

// Opens `device` with a port of its own, sends "vivo\r" and waits up to
// `timeout` for the answer; closes it again.
PortProbe ProbeDevice(int port, const std::string& device,
                      std::chrono::milliseconds timeout = kProbeTimeout);

// The same through a link that already holds the port (the tool's own).
PortProbe ProbeThroughLink(int port, Link& link);

struct ProbeRequest {
  // The port the tool holds open through `link`: probed through the link,
  // not opened a second time. 0: none.
  int inUsePort = 0;
  Link* link = nullptr;
  std::chrono::milliseconds timeout = kProbeTimeout;
  // Called as each port's answer comes, from the probing threads, one call
  // at a time.
  std::function<void(const PortProbe&)> onAnswer;
};

// Probes the ports side by side, one thread each, so that all of them take
// about one time-out. The answers come in the order of `ports`.
std::vector<PortProbe> ProbeComPorts(std::span<const FoundPort> ports,
                                     const ProbeRequest& request = {});

}  // namespace tavio
