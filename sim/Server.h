#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/Device.h"
#include "sim/SimOptions.h"

namespace tavio::sim {

// What answers on the port: the units (UnitsOnPort) or the modem (Modem).
class PortPeer {
 public:
  virtual ~PortPeer() = default;
  // The bytes that arrived; what goes back.
  virtual std::vector<Output> Receive(std::string_view bytes) = 0;
  // What it sends of itself as time passes, and when it next has something.
  virtual std::vector<Output> Due() = 0;
  virtual std::optional<std::chrono::steady_clock::time_point> NextDue() const = 0;
  // A file body is being taken, and is given up after --body-timeout of silence.
  virtual bool InBody() const { return false; }
  virtual std::vector<Output> AbandonBody() { return {}; }
  // True once the device must vanish (--disconnect-after).
  virtual bool Disconnected() const { return false; }
};

// Serves the peer on the pty master until SIGTERM/SIGINT or a disconnect
// fault. Returns the process exit status.
int Serve(int master, PortPeer& peer, const SimOptions& options);

// Blocks SIGTERM and SIGINT outside the waits of Serve, so that a stop
// request is seen at the next wait and never lost between two of them.
void InstallStopSignals();

inline constexpr int kExitStopped = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDisconnected = 3;

}  // namespace tavio::sim
