/*
 * Gives the rest of the tool typed functions for its stored per-user settings. The read and write
 * functions of a setting share one key constant, which carries the stored name and, for numbers,
 * the default, so the two cannot drift apart. Calls go straight to the settings store and nothing
 * is cached here. Wide texts are converted to UTF-8 on the way in and back on the way out, and the
 * values of the SMS modem travel as one group.
 */
#include "config/ToolSettings.h"

#include <array>

#include "base/CodePage.h"
#include "config/SettingsStore.h"

namespace tavio {
namespace {

// The tool's own values in the section; the station's choices keep theirs
// beside them (station/StationChoices.cpp).
constexpr SettingKey kSerialPortKey = NumberKey("SerialPort", 1);
constexpr SettingKey kBackupBeforeWriteKey = NumberKey("BackupBeforeWrite", 1);
constexpr SettingKey kReviewBeforeSendKey = NumberKey("ReviewBeforeSend", 1);
constexpr SettingKey kIdentifyModuleOnSendKey = NumberKey("IdentifyModuleOnSend", 0);
constexpr SettingKey kAdapterKey = TextKey("SerialPortAdapter");
constexpr SettingKey kRegistryKey = TextKey("registro");
// The braces hold the lowest and highest value. 0 has to stay in the range, since it stands for no
// port chosen yet.
constexpr SettingKey kSmsModemPortKey = NumberKey("SmsModemPort", 0, {0, 255});
constexpr SettingKey kSmsTimeoutKey = NumberKey("SmsTimeout", kDefaultSmsTimeoutSeconds,
                                                {kMinSmsTimeoutSeconds, kMaxSmsTimeoutSeconds});
constexpr SettingKey kSmsCentreKey = TextKey("SmsCentre");
constexpr SettingKey kSmsNumberKey = TextKey("SmsNumber");

// A switch: 1 or 0, any other number on.
bool ReadSwitch(const SettingKey& key) {
  return ReadNumberSetting(key) != 0;
}

bool WriteSwitch(const SettingKey& key, bool on) {
  // Writes 1 or 0 only, so a switch found as 5 and written back as on becomes 1.
  return WriteSetting(key, on ? 1 : 0);
}

}  // namespace

int ReadSerialPortSetting() {
  return ReadNumberSetting(kSerialPortKey);
}

bool WriteSerialPortSetting(int port) {
  return WriteSetting(kSerialPortKey, port);
}

bool ReadBackupBeforeWriteSetting() {
  return ReadSwitch(kBackupBeforeWriteKey);
}

bool WriteBackupBeforeWriteSetting(bool on) {
  return WriteSwitch(kBackupBeforeWriteKey, on);
}

bool ReadReviewBeforeSendSetting() {
  return ReadSwitch(kReviewBeforeSendKey);
}

bool WriteReviewBeforeSendSetting(bool on) {
  return WriteSwitch(kReviewBeforeSendKey, on);
}

bool ReadIdentifyModuleOnSendSetting() {
  return ReadSwitch(kIdentifyModuleOnSendKey);
}

bool WriteIdentifyModuleOnSendSetting(bool on) {
  return WriteSwitch(kIdentifyModuleOnSendKey, on);
}

std::string ReadSerialPortAdapterSetting() {
  return ReadTextSetting(kAdapterKey);
}

bool WriteSerialPortAdapterSetting(std::string_view identity) {
  // The identity is passed on as the bytes it came in, without the conversion that the wide texts
  // get; ReadSerialPortAdapterSetting likewise returns them unconverted.
  return WriteSetting(kAdapterKey, std::string(identity));
}

std::wstring ReadRegistrySetting() {
  return Utf8ToWide(ReadTextSetting(kRegistryKey));
}

bool WriteRegistrySetting(std::wstring_view location) {
  return WriteSetting(kRegistryKey, WideToUtf8(location));
}

SmsModemSetting ReadSmsModemSetting() {
  // The values are looked up by key below, not by position, so the order is free. A new field of
  // SmsModemSetting needs its key here and in WriteSmsModemSetting.
  constexpr std::array keys{kSmsModemPortKey, kSmsTimeoutKey, kSmsCentreKey, kSmsNumberKey};
  const SettingValues values = ReadSettings(keys);
  return {.port = values.Number(kSmsModemPortKey),
          .timeoutSeconds = values.Number(kSmsTimeoutKey),
          .serviceCentre = Utf8ToWide(values.Text(kSmsCentreKey)),
          .ownNumber = Utf8ToWide(values.Text(kSmsNumberKey))};
}

bool WriteSmsModemSetting(const SmsModemSetting& setting) {
  // Numbers go in as int and texts as UTF-8 strings, the two forms a setting value has. There is
  // one result for the group, so false does not tell which value failed.
  const std::array<SettingWrite, 4> values{{
      {kSmsModemPortKey, setting.port},
      {kSmsTimeoutKey, setting.timeoutSeconds},
      {kSmsCentreKey, WideToUtf8(setting.serviceCentre)},
      {kSmsNumberKey, WideToUtf8(setting.ownNumber)},
  }};
  return WriteSettings(values);
}

}  // namespace tavio
