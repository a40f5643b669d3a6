#pragma once

#include <string>
#include <vector>

#include "station/StationSettings.h"

namespace tavio {

// What the desktop's provisioning station was last started with, so that the
// next day's run opens where this one left: values "StationUnitsFile",
// "StationBaseFile", "StationReportFile", "StationPorts" ("3,5"),
// "StationSignalSeconds", "StationMinSignal", "StationFirmwareFolder" and
// "StationFirmwareVersion" in the tool's settings section
// (config/ToolSettings.h). Paths and texts in UTF-8.
struct StationChoices {
  std::string unitsFile;
  std::string baseFile;
  std::string reportFile;  // empty: the default report
  std::vector<int> ports;  // COM numbers
  int signalSeconds = kDefaultSignalSeconds;
  int minSignal = kDefaultMinSignal;
  std::string firmwareFolder;  // empty: no update
  std::string firmwareVersion;

  friend bool operator==(const StationChoices&, const StationChoices&) = default;
};

// The defaults for whatever is not stored or cannot be read, a number outside
// the station's limits included.
StationChoices ReadStationChoices();
bool WriteStationChoices(const StationChoices& choices);

}  // namespace tavio
