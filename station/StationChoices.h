#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "link/PortNames.h"
#include "station/StationSettings.h"

namespace tavio {

// What the desktop's provisioning station was last started with, so that the
// next day's run opens where this one left: values "StationUnitsFile",
// "StationBaseFile", "StationReportFile", "StationPorts" ("3,5", each number
// followed by "=" and its adapter's identity when it has one:
// "3=usb:0403:6001:A10K3XYZ:if00,5"),
// "StationSignalSeconds", "StationMinSignal", "StationFirmwareFolder",
// "StationFirmwareVersion", "StationIdentifyModule" (1 or 0), and for "Prova
// SMS" "StationSmsTest" (1 or 0, default 0), "StationSmsModem" (the modem's
// COM number, 0 for none) and "StationSmsTimeout" (seconds) in the tool's settings section
// (config/ToolSettings.h). Paths and texts in UTF-8.
struct StationChoices {
  std::string unitsFile;
  std::string baseFile;
  std::string reportFile;  // empty: the default report
  std::vector<int> ports;  // COM numbers
  // Beside each of `ports`, the identity of its adapter (NamesAnAdapter);
  // empty for a port without one. Missing ones count as empty.
  std::vector<std::string> portAdapters;
  int signalSeconds = kDefaultSignalSeconds;
  int minSignal = kDefaultMinSignal;
  std::string firmwareFolder;  // empty: no update
  std::string firmwareVersion;
  bool identifyModule = kDefaultIdentifyModule;
  bool smsTest = false;  // "Prova SMS" after the signal
  int smsModemPort = 0;  // the GSM modem's COM number; 0: none chosen
  int smsTimeout = kDefaultSmsTimeoutSeconds;

  friend bool operator==(const StationChoices&, const StationChoices&) = default;
};

// The remembered ports among those the system names now (`adapters`, by COM
// number): each one where its adapter is now (FindAdapterPort; nowhere while
// it is gone), a port remembered without an adapter by its number. In the
// order remembered, each port once.
std::vector<int> RememberedPortsNow(std::span<const int> ports,
                                    std::span<const std::string> portAdapters,
                                    const std::map<int, PortAdapter>& adapters);

// The defaults for whatever is not stored or cannot be read, a number outside
// the station's limits included.
StationChoices ReadStationChoices();
bool WriteStationChoices(const StationChoices& choices);

}  // namespace tavio
