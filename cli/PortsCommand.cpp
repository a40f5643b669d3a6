// tavio-cli ports: the COM ports that exist, as the port selection lists them.
#include <iostream>

#include "cli/Command.h"
#include "link/PortMap.h"

namespace tavio::cli {
namespace {

int RunPorts(std::span<const std::string> args);

const Command kPortsCommand{
    .name = "ports",
    .synopsis = "ports",
    .summary = "List the COM ports found, one line each: COMk and the device behind it.",
    .help =
        "Tries COM1 to COM32 as the port selection does. A port that is busy (held open\n"
        "or locked by another program, or by the tool) counts as found.\n"
        "On Windows COMk is \\\\.\\COMk. Elsewhere COMk is the link comK in the folder\n"
        "$TAVIO_PORTS_DIR (default $XDG_DATA_HOME/tavio/ports, i.e.\n"
        "~/.local/share/tavio/ports); the numbers no link names go, in rising order, to\n"
        "the serial devices present: /dev/ttyUSB*, then /dev/ttyACM*, then /dev/ttyS*\n"
        "with a UART, each by number. TAVIO_PORTS_AUTO=0 turns that assignment off.\n"
        "Exit codes: 0 (also when none is found), 2 usage error.",
    .run = RunPorts,
};
const CommandRegistration kRegistration(kPortsCommand);

int RunPorts(std::span<const std::string> args) {
  if (!args.empty()) {
    return UsageError(kPortsCommand, "no arguments expected");
  }
  for (int k = 1; k <= kMaxComPort; ++k) {
    if (ProbeComPort(k)) {
      std::cout << "COM" << k << " " << DeviceForComPort(k).value_or("") << "\n";
    }
  }
  return kExitOk;
}

}  // namespace
}  // namespace tavio::cli
