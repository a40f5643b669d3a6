#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "station/StationSettings.h"
#include "station/UnitQueue.h"

namespace tavio {

// What every front end does before a station starts, so that the desktop's
// window and tavio-cli provision start it alike.

// The day's rows ready for a station: the units file read over the base
// configuration, queued with the rows the report already shows as OK passed
// over. When the files are refused the queue is null and `faults` lists why,
// one text each, in Italian; when the report is (an existing file that is no
// station report, or a report that cannot be written), `reportFault` says why.
// `warnings` are the accepted files' (StationFiles), to be shown, not obeyed.
struct StationUnits {
  std::vector<std::wstring> faults;
  std::vector<std::wstring> warnings;
  std::optional<std::wstring> reportFault;
  std::unique_ptr<UnitQueue> queue;
};
StationUnits LoadStationUnits(const std::filesystem::path& unitsFile,
                              const std::filesystem::path& baseFile,
                              const std::filesystem::path& reportFile);

// What the operator chose for a run, beside the files.
struct StationStartChoices {
  std::filesystem::path reportFile;
  int signalSeconds = kDefaultSignalSeconds;
  int minSignal = kDefaultMinSignal;
  std::filesystem::path firmwareFolder;          // empty: no update
  std::wstring firmwareVersion;                  // given with the folder, or neither
  bool identifyModule = kDefaultIdentifyModule;  // the module asked its IMEI with the send
  // The copies and the journal go under it; none: the copies need
  // `backupFolder` and no journal line is written.
  std::optional<std::filesystem::path> documentsFolder;
  std::filesystem::path backupFolder;  // empty: the one under documentsFolder
  bool journal = true;                 // false: no journal lines
  bool once = false;                   // each slot ends after one unit
};

// Why a station does not start. Each front end words it its own way.
enum class StationRefusal {
  NothingLeft,        // every row of the units file is already provisioned
  FirmwareHalfGiven,  // a firmware folder without its version, or the reverse
  NoDocumentsFolder,  // nowhere for the copies: no Documents folder, no backup folder
};

// The settings a station over `queue` runs with, or the first reason,
// in the order above, why it does not start.
using StationStart = std::variant<StationSettings, StationRefusal>;
StationStart CheckStationStart(const UnitQueue& queue, const StationStartChoices& choices);

}  // namespace tavio
