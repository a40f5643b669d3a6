#pragma once

#include <string>
#include <string_view>

#include "sms/SmsDefaults.h"

namespace tavio {

// The tool's per-user settings, in section "Settings" of company "Melk",
// application "Tavio". Stored where Qt's QSettings keeps them natively, so
// the desktop tool and tavio-cli share the values: on Windows
// HKEY_CURRENT_USER\Software\Melk\Tavio\Settings, elsewhere the INI file
// $XDG_CONFIG_HOME/Melk/Tavio.conf (~/.config when unset). Each value below
// is a key of ToolSettings.cpp's table, read and stored through
// config/SettingsStore.h; the station keeps its choices beside them
// (station/StationChoices.h).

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
// Whether the desktop tool's send also asks the module its IMEI and its
// SIM's IMSI: "IdentifyModuleOnSend" in the same section, 1 or 0, default 0 (off).
bool ReadIdentifyModuleOnSendSetting();
bool WriteIdentifyModuleOnSendSetting(bool on);
// "SerialPortAdapter": the identity of the adapter last used on the stored
// port (a USB serial number, a device instance path), so that the tool finds
// it again under another COM number. Empty when none is stored; storing an
// empty identity forgets it.
std::string ReadSerialPortAdapterSetting();
bool WriteSerialPortAdapterSetting(std::string_view identity);
// The GSM modem of the desktop's "Prova SMS": "SmsModemPort" (its COM
// number, 0 for none chosen yet), "SmsTimeout" (seconds, default 120),
// "SmsCentre" and "SmsNumber" (the service centre and the modem's own
// number, for a SIM that holds none; empty by default).
struct SmsModemSetting {
  int port = 0;
  int timeoutSeconds = kDefaultSmsTimeoutSeconds;
  std::wstring serviceCentre;
  std::wstring ownNumber;
};
SmsModemSetting ReadSmsModemSetting();
bool WriteSmsModemSetting(const SmsModemSetting& setting);
// Where the fleet registry is kept: "registro", as ParseRegistryLocation
// reads it (empty for the default file on this computer, "no" for none, a
// file, a PostgreSQL connection string). Never a password.
std::wstring ReadRegistrySetting();
bool WriteRegistrySetting(std::wstring_view location);

}  // namespace tavio
