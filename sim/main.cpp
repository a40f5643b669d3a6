// tavio-sim: a Tavio device on a pseudo-terminal, for tests and demos.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/Device.h"
#include "sim/DeviceLink.h"
#include "sim/DeviceState.h"
#include "sim/Modem.h"
#include "sim/Pty.h"
#include "sim/Server.h"
#include "sim/SimOptions.h"
#include "sim/SmsNetwork.h"
#include "sim/UnitSequence.h"
#include "sim/UnitSms.h"
#include "sim/UnitsOnPort.h"

namespace {

using namespace tavio::sim;

// mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards. An empty
// TMPDIR counts as unset. The name goes to stderr because stdout carries the "ready" line.
std::string NewStateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavio-sim-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a state folder under " + pattern);
  }
  std::fprintf(stderr, "tavio-sim: state folder %s\n", pattern.c_str());
  return pattern;
}

// Has the kernel send SIGTERM when the parent ends. False when the parent has
// already gone (this process was handed to a reaper before the request).
bool TieToParent() {
#ifdef __linux__
  // Taken before the request and compared after it: the kernel signals only a parent's end that
  // comes after prctl, so a parent lost in between shows up as a changed id.
  const pid_t parent = getppid();
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
    return true;  // best effort: keep serving
  }
  return getppid() == parent;
#else
  return true;
#endif
}

// The pseudo-terminal with its comK and --link names, announced ready.
struct Port {
  Pty pty;
  std::optional<DeviceLink> comLink;
  std::optional<DeviceLink> extraLink;

  explicit Port(const SimOptions& options) {
    if (options.comPort != 0) {
      comLink.emplace(
          std::filesystem::path(options.portsDir) / ("com" + std::to_string(options.comPort)),
          pty.SlavePath());
    }
    if (!options.linkPath.empty()) {
      extraLink.emplace(options.linkPath, pty.SlavePath());
    }
    std::printf("ready %s\n", pty.SlavePath().c_str());
    std::fflush(stdout);
  }
};

std::ofstream Record(const SimOptions& options, const char* name) {
  return std::ofstream(std::filesystem::path(options.stateDir) / name,
                       std::ios::app | std::ios::binary);
}

int RunModem(const SimOptions& options) {
  std::optional<SmsMailboxes> mailboxes;
  if (!options.smsNetDir.empty()) {
    mailboxes.emplace(options.smsNetDir);
  }
  std::ofstream commands = Record(options, "commands.log");
  std::ofstream network = Record(options, "network.log");
  Modem modem(
      options, mailboxes ? &*mailboxes : nullptr,
      [&commands](std::string_view line) { commands << line << '\n'
                                                    << std::flush; },
      [&network](std::string_view event) { network << event << '\n'
                                                   << std::flush; });
  Port port(options);
  return Serve(port.pty.Master(), modem, options);
}

int Run(SimOptions& options) {
  if (options.exitWithParent && !TieToParent()) {
    return 0;
  }
  if (options.stateDir.empty()) {
    options.stateDir = NewStateFolder();
  }
  InstallStopSignals();
  if (options.modem) {
    std::filesystem::create_directories(options.stateDir);
    return RunModem(options);
  }
  std::vector<UnitSetup> setups;
  if (options.unitsFile.empty()) {
    setups.push_back({options, options.stateDir});
  } else {
    UnitsPlan plan = ReadUnitsFile(options.unitsFile, options);
    if (!plan.error.empty()) {
      std::fprintf(stderr, "tavio-sim: units file %s\n", plan.error.c_str());
      return kExitUsage;
    }
    for (std::size_t i = 0; i < plan.units.size(); ++i) {
      setups.push_back({std::move(plan.units[i]), std::filesystem::path(options.stateDir) /
                                                      ("unit" + std::to_string(i + 1))});
    }
  }
  // Each plug and unplug, for the tests that follow the units and for people.
  std::filesystem::create_directories(options.stateDir);
  std::ofstream events(std::filesystem::path(options.stateDir) / "units.log",
                       std::ios::app | std::ios::binary);
  UnitSequence units(std::move(setups), std::chrono::steady_clock::now,
                     [&events, &options](std::string_view event) {
                       events << event << '\n' << std::flush;
                       if (!options.unitsFile.empty()) {
                         std::fprintf(stderr, "tavio-sim: %.*s\n", static_cast<int>(event.size()),
                                      event.data());
                       }
                     });
  std::ofstream received;
  if (!options.receivedFile.empty()) {
    received.open(options.receivedFile, std::ios::app | std::ios::binary);
    if (!received) {
      throw std::runtime_error("cannot open " + options.receivedFile);
    }
    units.SetCommandRecorder([&received](std::string_view line) {
      received << line << '\n' << std::flush;  // read by others while the device serves
    });
  }
  std::optional<UnitsRadio> radio;
  if (!options.smsNetDir.empty()) {
    std::vector<UnitsRadio::Unit> onAir;
    for (std::size_t i = 0; i < units.Count(); ++i) {
      onAir.push_back(
          {&units.State(i), !units.Options(i).smsOff, units.Options(i).smsSender.value_or("")});
    }
    radio.emplace(options.smsNetDir, std::move(onAir));
  }
  UnitsOnPort peer(units, radio ? &*radio : nullptr);
  Port port(options);
  return Serve(port.pty.Master(), peer, options);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  ParsedOptions parsed = ParseSimOptions(args);
  if (parsed.showHelp) {
    std::fputs(SimHelpText().c_str(), stdout);
    return kExitStopped;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "tavio-sim: %s%s\n", parsed.error.c_str(),
                 parsed.suggestHelp ? " (try 'tavio-sim --help')" : "");
    return kExitUsage;
  }
  try {
    return Run(parsed.options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavio-sim: %s\n", error.what());
    return kExitFailure;
  }
}
