/*
 * Prepares a station run in two steps, each ending at its first obstacle. Loading reads the units
 * and base files, then the report, whose provisioned PODs join the rows in the queue. The check
 * takes that queue by reference, so the caller must first see that it is not null, and returns
 * settings or one refusal.
 */
#include "station/StationStart.h"

#include <chrono>

#include "base/PathText.h"
#include "base/UserName.h"
#include "operations/SafetyNet.h"
#include "station/StationFiles.h"
#include "station/StationReport.h"

namespace tavio {

StationUnits LoadStationUnits(const std::filesystem::path& unitsFile,
                              const std::filesystem::path& baseFile,
                              const std::filesystem::path& reportFile) {
  StationFiles files = LoadStationFiles(unitsFile, baseFile);
  StationUnits units;
  if (!files.faults.empty()) {
    units.faults = std::move(files.faults);
    return units;
  }
  units.warnings = std::move(files.warnings);
  StationReportRead report = LoadStationReport(reportFile);
  // A read fault is kept; writing is tried only once the report has been read without one.
  if (!report.fault) {
    report.fault = StationReportWriter(reportFile).CheckWritable();
  }
  if (report.fault) {
    units.reportFault = L"Rapporto " + PathToWide(reportFile) + L": " + *report.fault;
    return units;
  }
  units.queue =
      std::make_unique<UnitQueue>(std::move(files.rows), std::move(report.provisionedPods));
  return units;
}

StationStart CheckStationStart(const UnitQueue& queue, const StationStartChoices& choices) {
  if (queue.AllDone()) {
    return StationRefusal::NothingLeft;
  }
  // Both empty or both filled pass; a folder with no version gives false != true and is refused.
  if (choices.firmwareFolder.empty() != choices.firmwareVersion.empty()) {
    return StationRefusal::FirmwareHalfGiven;
  }
  // Guards the dereference of documentsFolder below, reached only when backupFolder is empty.
  if (choices.backupFolder.empty() && !choices.documentsFolder) {
    return StationRefusal::NoDocumentsFolder;
  }
  StationSettings settings;
  settings.signalTime = std::chrono::seconds(choices.signalSeconds);
  settings.minSignal = choices.minSignal;
  settings.firmwareFolder = choices.firmwareFolder;
  settings.firmwareVersion = choices.firmwareVersion;
  settings.identifyModule = choices.identifyModule;
  settings.backupFolder = !choices.backupFolder.empty() ? choices.backupFolder
                                                        : BackupFolderIn(*choices.documentsFolder);
  // With only a backup folder the run still starts, and journalFile keeps its default even when
  // journal is true.
  if (choices.journal && choices.documentsFolder) {
    settings.journalFile = JournalFileIn(*choices.documentsFolder);
  }
  settings.reportFile = choices.reportFile;
  settings.stationOperator = SystemUserName();
  settings.once = choices.once;
  return settings;
}

}  // namespace tavio
