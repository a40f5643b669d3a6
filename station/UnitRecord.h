#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigDifferences.h"
#include "operations/StatusCsv.h"
#include "station/UnitsFile.h"

namespace tavio {

// What the signal measurement of one unit found: the test-mode passes read
// in its time, and the figures of those that gave a level.
struct SignalFigures {
  std::vector<StatusReading> readings;  // every completed pass, in order
  std::wstring operatorName;            // of the last pass; empty when none
  std::wstring input;                   // of the last pass: "ALTO", "BASSO" or "N/A"
  std::wstring output;                  // of the last pass: "PRESENTE", "ASSENTE" or "N/A"
  // Over the passes whose "+CSQ:" value is a level (0 to 31); absent when none is.
  std::optional<int> csqMin;
  std::optional<double> csqMean;
  std::optional<int> csqMax;
  std::optional<int> dbmMin;
  std::optional<double> dbmMean;
  std::optional<int> dbmMax;
};

// The figures of `readings` as SignalFigures holds them.
SignalFigures FiguresOf(std::vector<StatusReading> readings);

// Everything the station knows of one unit once it has ended: what the
// report line, the unit's PDF report and its label are made of.
struct UnitRecord {
  std::chrono::system_clock::time_point started;  // the unit first answered
  std::chrono::system_clock::time_point ended;
  std::wstring port;             // "COM3" or a device path
  int row = 0;                   // the units file's spreadsheet row; 0: none was given
  std::wstring podCode;          // the row's POD code (sent), or the one the unit held
  std::wstring simNumber;        // as "Lettura informazioni Tavio" shows it
  std::wstring firmwareVersion;  // the version line the unit gave (after an update)
  // The module's IMEI and its SIM's IMSI, as the send learnt them (digits
  // only); empty when not asked or not known.
  std::wstring imei;
  std::wstring imsi;
  std::filesystem::path backupFile;      // the copy of the unit's configuration; empty: none
  std::vector<FieldDifference> sent;     // every field sent with its value (right)
  std::vector<FieldDifference> changed;  // once read back: on the unit before (left), sent (right)
  std::wstring readBack;                 // "OK", what differed, or empty when not reached
  std::optional<SignalFigures> signal;   // absent when not measured
  // With "Prova SMS" on: "OK" or what failed (empty when the unit did not
  // get that far), and the seconds it took; absent when the step is off.
  std::optional<std::wstring> smsTest;
  std::optional<double> smsSeconds;
  std::wstring stationOperator;  // who ran the station (the system's user name)
  // The row's other columns of the units file (a "note"), as the file has them.
  std::vector<UnitsFileCell> notes;
  bool ok = false;
  // "OK", or the first failing step and its message ("Invio configurazione: ...").
  std::wstring verdict;
  double Seconds() const { return std::chrono::duration<double>(ended - started).count(); }
};

}  // namespace tavio
