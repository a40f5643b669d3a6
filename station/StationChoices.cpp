#include "station/StationChoices.h"

#include <optional>
#include <string_view>

#include "config/SettingsStore.h"

namespace tavio {
namespace {

constexpr SettingKey kUnitsFileKey = TextKey("StationUnitsFile");
constexpr SettingKey kBaseFileKey = TextKey("StationBaseFile");
constexpr SettingKey kReportFileKey = TextKey("StationReportFile");
constexpr SettingKey kPortsKey = TextKey("StationPorts");
constexpr SettingKey kSignalSecondsKey =
    NumberKey("StationSignalSeconds", kDefaultSignalSeconds, kSignalSecondsRange);
constexpr SettingKey kMinSignalKey =
    NumberKey("StationMinSignal", kDefaultMinSignal, kMinSignalRange);
constexpr SettingKey kFirmwareFolderKey = TextKey("StationFirmwareFolder");
constexpr SettingKey kFirmwareVersionKey = TextKey("StationFirmwareVersion");

constexpr SettingKey kStationKeys[] = {
    kUnitsFileKey,     kBaseFileKey,  kReportFileKey,     kPortsKey,
    kSignalSecondsKey, kMinSignalKey, kFirmwareFolderKey, kFirmwareVersionKey,
};

// The COM numbers a stored list may name: the link takes a port's low 8 bits.
constexpr SettingRange kStoredPortRange{1, 255};

// "3,5,7": the station's ports as stored.
std::string PortListText(const std::vector<int>& ports) {
  std::string text;
  for (const int port : ports) {
    text += (text.empty() ? "" : ",") + std::to_string(port);
  }
  return text;
}

// The ports of a stored list; numbers that cannot be ports are passed over.
std::vector<int> ParsePortList(std::string_view text) {
  std::vector<int> ports;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::optional<int> port = ParseSettingNumber(text.substr(0, comma));
    if (port && kStoredPortRange.Contains(*port)) {
      ports.push_back(*port);
    }
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  return ports;
}

}  // namespace

StationChoices ReadStationChoices() {
  const SettingValues stored = ReadSettings(kStationKeys);
  return StationChoices{
      .unitsFile = stored.Text(kUnitsFileKey),
      .baseFile = stored.Text(kBaseFileKey),
      .reportFile = stored.Text(kReportFileKey),
      .ports = ParsePortList(stored.Text(kPortsKey)),
      .signalSeconds = stored.Number(kSignalSecondsKey),
      .minSignal = stored.Number(kMinSignalKey),
      .firmwareFolder = stored.Text(kFirmwareFolderKey),
      .firmwareVersion = stored.Text(kFirmwareVersionKey),
  };
}

bool WriteStationChoices(const StationChoices& choices) {
  const SettingWrite values[] = {
      {kUnitsFileKey, choices.unitsFile},           {kBaseFileKey, choices.baseFile},
      {kReportFileKey, choices.reportFile},         {kPortsKey, PortListText(choices.ports)},
      {kSignalSecondsKey, choices.signalSeconds},   {kMinSignalKey, choices.minSignal},
      {kFirmwareFolderKey, choices.firmwareFolder}, {kFirmwareVersionKey, choices.firmwareVersion},
  };
  return WriteSettings(values);
}

}  // namespace tavio
