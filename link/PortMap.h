#pragma once

#include <array>
#include <optional>
#include <string>

namespace tavio {

inline constexpr int kMaxComPort = 32;

// The device behind COM`k` (1 to 32): on Windows "\\.\COMk"; elsewhere as the
// port map documents (links com1..com32 in TAVIO_PORTS_DIR, then the serial
// devices present). Nothing when no device is behind that number.
std::optional<std::string> DeviceForComPort(int k);

// The devices behind COM1 to COM32 at once (index k for COMk, 0 unused):
// one look at the system where DeviceForComPort takes one for each number.
std::array<std::optional<std::string>, kMaxComPort + 1> DevicesForComPorts();

// True when COM`k` exists, also when it is busy (held open by someone, the
// tool itself included).
bool ProbeComPort(int k);

}  // namespace tavio
