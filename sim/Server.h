#pragma once

#include "sim/SimOptions.h"
#include "sim/UnitSequence.h"

namespace tavio::sim {

// Serves the units on the pty master until SIGTERM/SIGINT or a disconnect
// fault. Returns the process exit status.
int Serve(int master, UnitSequence& units, const SimOptions& options);

// Blocks SIGTERM and SIGINT outside the waits of Serve, so that a stop
// request is seen at the next wait and never lost between two of them.
void InstallStopSignals();

inline constexpr int kExitStopped = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDisconnected = 3;

}  // namespace tavio::sim
