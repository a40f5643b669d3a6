// tavio-cli ports: the COM ports that exist, as the port selection lists
// them, each named by what is behind it; with --probe, which one answers.
#include <iostream>
#include <vector>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "link/PortFinder.h"

namespace tavio::cli {
namespace {

// Lists the serial ports found and, with --probe, asks each of them what is there. RunPorts takes
// one list from PortFinder and uses it for everything that follows: the plain lines, the probe and
// its answer lines, and the hints about high port numbers. Results go to stdout and hints to
// stderr, so a script can read the list alone.
struct PortsOptions {
  bool probe = false;
};

void DeclarePorts(CommandLine& line, PortsOptions& options) {
  line.App().add_flag("--probe", options.probe);
}

// Declared here because kPortsCommand below names it as a template argument before its body
// appears.
int RunPorts(const PortsOptions& options);

const Command kPortsCommand{
    .name = "ports",
    .synopsis = "ports [--probe]",
    .summary = "List the COM ports found, one line each: COMk, the device behind it and its name.",
    .help =
        "Tries COM1 to COM32 as the port selection does. A port that is busy (held open\n"
        "or locked by another program, or by the tool) counts as found. Each line is\n"
        "COMk, the device and, for a USB adapter, its product and maker and its serial\n"
        "number when it has one (Windows: the name the device manager gives it).\n"
        "On Windows COMk is \\\\.\\COMk; a port numbered above 32 is named on standard\n"
        "error with how to give it a lower number. Elsewhere COMk is the link comK in\n"
        "the folder $TAVIO_PORTS_DIR (default $XDG_DATA_HOME/tavio/ports, i.e.\n"
        "~/.local/share/tavio/ports); the numbers no link names go, in rising order, to\n"
        "the serial devices present: /dev/ttyUSB*, then /dev/ttyACM*, then /dev/ttyS*\n"
        "with a UART, each by number. TAVIO_PORTS_AUTO=0 turns that assignment off.\n"
        "\n"
        "  --probe  ask every port found, all at once, whether the device is there:\n"
        "           each is opened at 115200 baud 8N1 and sent \"vivo\\r\", nothing else,\n"
        "           and given about a second. One line per port:\n"
        "             COMk ANSWER DEVICE [NAME]: TEXT\n"
        "           ANSWER is script (\"OK\": the device, its script running), at\n"
        "           (\"ERROR\": a module in AT mode, the device with its script stopped\n"
        "           or another modem), silent, noise, busy (held by another program,\n"
        "           not asked) or error (could not be opened).\n"
        "Exit codes: 0 (also when none is found), 2 usage error.",
    .declare = Declare<PortsOptions, DeclarePorts, RunPorts>,
};
const CommandRegistration kRegistration(kPortsCommand);

int RunPorts(const PortsOptions& options) {
  const PortFinder finder;
  const PortList list = finder.List();
  if (options.probe) {
    // Ask gets the ports already listed rather than searching again, and ProbeLine gets the same
    // list to describe the port behind each answer.
    for (const PortProbe& answer : finder.Ask(list.ports)) {
      std::cout << ProbeLine(answer, list) << "\n";
    }
  } else {
    for (const FoundPort& port : list.ports) {
      std::cout << "COM" << port.number << " " << PortLabel(port) << "\n";
    }
  }
  // Printed in both modes, after the list, and without effect on the exit code.
  for (const std::string& hint : HighPortHints(list)) {
    std::cerr << hint << "\n";
  }
  std::cout.flush();
  // An empty list is a valid answer, so finding no port also ends with kExitOk.
  return kExitOk;
}

}  // namespace
}  // namespace tavio::cli
