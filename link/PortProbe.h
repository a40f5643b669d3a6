#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavio {

class Link;

// Which port has the device: each port is sent "vivo\r" at 115200 baud, 8N1,
// and nothing else, so the probe is harmless to whatever is behind it.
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
std::vector<PortProbe> ProbeComPorts(std::span<const int> ports, const ProbeRequest& request = {});

// The one port whose device answered in script mode; nothing when none or
// several did.
std::optional<int> SingleScriptModePort(std::span<const PortProbe> probes);

// The answer for a person, in Italian, UTF-8 ("Tavio in modalità Script").
std::string ProbeAnswerText(const PortProbe& probe);

}  // namespace tavio
