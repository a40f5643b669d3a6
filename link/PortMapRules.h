#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/PortMap.h"

namespace tavio {

// How COM1..COM32 map to device nodes where there are no COM ports (Linux
// and the like), in the manner of Wine's dosdevices folder:
//
// 1. The ports folder holds links com1..com32 (lower case). A link names its
//    port: COMk is the device the link resolves to (a character device), or
//    no device at all when the link dangles.
// 2. The numbers that no entry of the folder names are free. The serial
//    devices present get them in rising order: first /dev/ttyUSB*, then
//    /dev/ttyACM*, then /dev/ttyS* (only those with a UART behind them:
//    /sys/class/tty/ttySn/type is not 0), each group by its number, leaving
//    out devices that a link already names. Setting TAVIO_PORTS_AUTO=0
//    turns this step off.

// $TAVIO_PORTS_DIR, else $XDG_DATA_HOME/tavio/ports, else
// ~/.local/share/tavio/ports.
std::filesystem::path PortsFolder();

// False when TAVIO_PORTS_AUTO is "0".
bool AutoAssignmentEnabled();

// Where the system describes its ttys: $TAVIO_SYS_CLASS_TTY, else
// /sys/class/tty. Another folder of the same shape stands in for it where a
// bench of pseudo-terminals is to look like USB adapters (a test of the
// station, a demonstration).
std::filesystem::path SysClassTtyFolder();

// The serial devices present, in assignment order.
std::vector<std::string> SerialDevicesPresent(
    const std::filesystem::path& devFolder = "/dev",
    const std::filesystem::path& sysTtyFolder = "/sys/class/tty");

// The whole table from the ports folder and the devices to assign.
ComPortTable MapComPorts(const std::filesystem::path& portsFolder,
                         std::span<const std::string> devicesPresent);

}  // namespace tavio
