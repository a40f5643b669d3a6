#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "base/SettingRange.h"
#include "sms/SmsDefaults.h"

namespace tavio {

class SharedSmsModem;

// The station's defaults and limits, the one place every front end, its
// checks, its help and the stored choices take them from.
// How long each unit's signal is measured, in seconds; 0: not measured.
inline constexpr int kDefaultSignalSeconds = 30;
inline constexpr SettingRange kSignalSecondsRange{0, 3600};
// The least mean CSQ of a unit that passes (99, "not known", is no level).
inline constexpr int kDefaultMinSignal = 10;
inline constexpr SettingRange kMinSignalRange{0, 31};
// Whether each unit's module is asked its IMEI and its SIM's IMSI during the
// send, so that the unit is known by its module whatever SIM it holds.
inline constexpr bool kDefaultIdentifyModule = true;
// How many ports the desktop's station runs side by side.
inline constexpr std::size_t kMaxStationPorts = 8;

struct StationSettings {
  // How long the signal is measured (at least one whole pass); 0: not measured.
  std::chrono::seconds signalTime{kDefaultSignalSeconds};
  int minSignal = kDefaultMinSignal;             // the least mean CSQ of a unit that passes
  std::filesystem::path firmwareFolder;          // empty: no update
  std::wstring firmwareVersion;                  // the version of the files in firmwareFolder
  bool identifyModule = kDefaultIdentifyModule;  // "AT+CGSN" and "AT+CIMI" with the send
  std::filesystem::path backupFolder;            // where each unit's copy goes
  std::filesystem::path journalFile;             // empty: no journal lines
  std::filesystem::path reportFile;              // empty: no report
  std::wstring stationOperator;                  // who runs the station
  bool once = false;                             // each slot ends after one unit
  // "Prova SMS" after the signal, through the modem the slots share (not
  // owned; it outlives the station); null: the step is off and the report
  // has no columns of it.
  SharedSmsModem* smsModem = nullptr;
  std::chrono::seconds smsTimeout{kDefaultSmsTimeoutSeconds};
  // How long the slot waits between two "vivo" while waiting for a unit or
  // for it to go.
  std::chrono::milliseconds probeInterval{1000};
};

}  // namespace tavio
