#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/CsvText.h"
#include "station/UnitRecord.h"

namespace tavio {

// The station's report: a CSV file for spreadsheets set to Italian (";",
// UTF-8 with a byte-order mark), one line per unit, appended as each unit
// ends, under this header.
// With "Prova SMS" on, "prova SMS" and "secondi SMS" follow "secondi".
// The units file's other columns (a "note") follow, named as the file names them.
std::string StationReportHeader(std::span<const UnitsFileCell> notes = {}, bool smsTest = false);

// One unit's line, without its line end: the local time (as the journal
// writes it) and the UTC time of its end, then port, row, POD, SIM,
// firmware, the copy's file name, the names of the fields that changed
// ("numeri, stato"), the read-back, the operator, the signal figures (means
// with one decimal, comma as decimal separator), the verdict and the
// seconds taken; with "Prova SMS" on, its outcome and seconds. Texts under
// CsvLine's formula rule.
std::string FormatStationReportLine(const UnitRecord& record,
                                    const LocalTimeOf& localTime = SystemLocalTime,
                                    char separator = ';');

// Appends the unit's line (created with its header when missing), with the
// journal's atomic append, so that the station's slots, or two stations, can
// share one report. False when it could not be written.
bool AppendStationReport(const std::filesystem::path& file, const UnitRecord& record);

// The report as a run writes it, one file for all the slots: a line that
// cannot be written (the file held open by a spreadsheet, a full disk) is
// kept and written, before its own, with the next one that can be.
class StationReportWriter {
 public:
  explicit StationReportWriter(std::filesystem::path file) : file_(std::move(file)) {}

  // Why the report cannot be written, in Italian; nothing when it can. Asked
  // before the first unit: it leaves no file behind that was not there.
  std::optional<std::wstring> CheckWritable() const;
  // The unit's line, after those kept; false when they could not be written
  // (all are kept then).
  bool Append(const UnitRecord& record);
  // How many lines are kept and not yet written.
  std::size_t Unwritten() const;
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::vector<UnitRecord> unwritten_;
};

// What a report tells a run that goes on with it: the POD codes (as they
// were given) of the units it shows as "OK", whose rows the run skips. The
// report is read by the names of its columns, as a spreadsheet may have
// saved it again (columns added or moved, "," instead of ";", quotes, the
// text mark gone); lines it cannot read are passed over. `fault` says, in
// Italian, why a text is not such a report (no pods then); an empty text is
// a report with no line yet.
struct StationReportRead {
  std::set<std::wstring> provisionedPods;
  std::optional<std::wstring> fault;
};
StationReportRead ReadStationReport(std::string_view reportBytes);
// The same for the file at `file`: a file that does not exist is a new
// report; one that cannot be read is a fault.
StationReportRead LoadStationReport(const std::filesystem::path& file);

// A unit a report shows as "OK": what its label is printed from after the
// run that provisioned it (a later run, another day, the program started
// again). Read from the columns "codice POD", "numero SIM" and "ora UTC",
// found by name as ReadStationReport finds them.
struct ProvisionedUnit {
  std::wstring podCode;
  std::wstring simNumber;
  // The unit's end; absent when the line's "ora UTC" is missing or unreadable.
  std::optional<std::chrono::system_clock::time_point> ended;
};
// Every unit a report shows as OK, in the order of their lines; a POD code
// that is OK on several lines (the unit provisioned again) counts once, by
// its last line. Nothing when the text is no station report.
std::vector<ProvisionedUnit> ReadProvisionedUnits(std::string_view reportBytes);
// The same for the file at `file`; nothing when it does not exist or cannot be read.
std::vector<ProvisionedUnit> LoadProvisionedUnits(const std::filesystem::path& file);

// Only the POD codes of ReadStationReport / LoadStationReport.
std::set<std::wstring> ReadProvisionedPods(std::string_view reportBytes);
std::set<std::wstring> LoadProvisionedPods(const std::filesystem::path& file);

// The file name of a unit's PDF report: "<POD code>_<AAAAMMGG>-<hhmmss>.pdf"
// at the unit's end, the POD code as the copies' names have it (BackupFileName).
std::filesystem::path UnitReportFileName(const UnitRecord& record,
                                         const LocalTimeOf& localTime = SystemLocalTime);

// "12,5": `value` with one decimal and a comma, as a spreadsheet set to Italian reads it.
std::string ItalianDecimal(double value);

}  // namespace tavio
