#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "station/UnitsFile.h"

namespace tavio {

// The files a station starts from: the units file read over the base
// configuration file, as `tavio-cli provision` and the desktop's station
// read them. `faults` lists every reason to refuse them (rows empty then),
// one text each, in Italian; `warnings` what the operator should know of the
// rows of accepted files (UnitsFileWarningText), which refuses nothing.
struct StationFiles {
  std::vector<UnitsFileRow> rows;
  std::vector<std::wstring> faults;
  std::vector<std::wstring> warnings;
};
StationFiles LoadStationFiles(const std::filesystem::path& unitsFile,
                              const std::filesystem::path& baseFile);

}  // namespace tavio
