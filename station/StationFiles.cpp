/*
 * Reads a station's two input files in a fixed order: the base configuration first, because the
 * units file is read against its data. If the base does not open, its single fault is returned and
 * the units file is not read.
 */
#include "station/StationFiles.h"

#include <memory>
#include <utility>

#include "config/ConfigDocument.h"
#include "station/UnattendedFrontEnd.h"

namespace tavio {

StationFiles LoadStationFiles(const std::filesystem::path& unitsFile,
                              const std::filesystem::path& baseFile) {
  StationFiles files;
  auto base = std::make_unique<ConfigDocument>();
  if (const auto failure = base->Open(baseFile)) {
    files.faults.push_back(L"Configurazione di base: " + OneLine(*failure));
    return files;
  }
  UnitsFileRead read = LoadUnitsFile(unitsFile, base->Data);
  for (const UnitsFileFault& fault : read.faults) {
    files.faults.push_back(UnitsFileFaultText(fault));
  }
  for (const UnitsFileWarning& warning : read.warnings) {
    files.warnings.push_back(UnitsFileWarningText(warning));
  }
  files.rows = std::move(read.rows);
  return files;
}

}  // namespace tavio
