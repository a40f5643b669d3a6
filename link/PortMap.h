#pragma once

#include <array>
#include <optional>
#include <string>

namespace tavio {

inline constexpr int kMaxComPort = 32;

// The device behind each of COM1..COM32; index 0 unused.
using ComPortTable = std::array<std::optional<std::string>, kMaxComPort + 1>;

// The device behind COM`k` (1 to 32): on Windows "\\.\COMk"; elsewhere as the
// port map documents (links com1..com32 in TAVIO_PORTS_DIR, then the serial
// devices present). Nothing when no device is behind that number.
std::optional<std::string> DeviceForComPort(int k);

// The devices behind COM1 to COM32 at once: one look at the system where
// DeviceForComPort takes one for each number.
ComPortTable DevicesForComPorts();

// True when the device behind a COM port exists, also when it is busy (held
// open by someone, the tool itself included). It finds out by opening the
// device as the link does and closing it at once, so DTR and RTS rise for
// that moment.
bool ComPortExists(const std::string& device);

}  // namespace tavio
