#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavio {

// The tool's per-user settings, in section "Settings" of company "Melk",
// application "Tavio". Stored where Qt's QSettings keeps them natively, so
// the desktop tool and tavio-cli share the values: on Windows
// HKEY_CURRENT_USER\Software\Melk\Tavio\Settings, elsewhere the INI file
// $XDG_CONFIG_HOME/Melk/Tavio.conf (~/.config when unset).

// The COM port in use: "SerialPort", default 1.
int ReadSerialPortSetting();
// False when the value could not be stored.
bool WriteSerialPortSetting(int port);

// Whether the device's configuration is kept before an operation overwrites
// it: "BackupBeforeWrite" in the same section, 1 or 0, default 1 (on).
bool ReadBackupBeforeWriteSetting();
bool WriteBackupBeforeWriteSetting(bool on);
// Whether the desktop tool shows what a send will change before writing it:
// "ReviewBeforeSend" in the same section, 1 or 0, default 1 (on).
bool ReadReviewBeforeSendSetting();
bool WriteReviewBeforeSendSetting(bool on);
// "SerialPortAdapter": the identity of the adapter last used on the stored
// port (a USB serial number, a device instance path), so that the tool finds
// it again under another COM number. Empty when none is stored; storing an
// empty identity forgets it.
std::string ReadSerialPortAdapterSetting();
bool WriteSerialPortAdapterSetting(std::string_view identity);

// What the desktop's provisioning station was last started with, so that the
// next day's run opens where this one left: values "StationUnitsFile",
// "StationBaseFile", "StationReportFile", "StationPorts" ("3,5"),
// "StationSignalSeconds", "StationMinSignal", "StationFirmwareFolder" and
// "StationFirmwareVersion" in the same section. Paths and texts in UTF-8.
struct StationChoices {
  std::string unitsFile;
  std::string baseFile;
  std::string reportFile;  // empty: the default report
  std::vector<int> ports;  // COM numbers
  int signalSeconds = 30;
  int minSignal = 10;
  std::string firmwareFolder;  // empty: no update
  std::string firmwareVersion;

  friend bool operator==(const StationChoices&, const StationChoices&) = default;
};
// The defaults for whatever is not stored or cannot be read.
StationChoices ReadStationChoices();
bool WriteStationChoices(const StationChoices& choices);

}  // namespace tavio
