#include "station/StationChoices.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "config/SettingsStore.h"
#include "link/PortFinder.h"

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
constexpr SettingKey kIdentifyModuleKey =
    NumberKey("StationIdentifyModule", kDefaultIdentifyModule ? 1 : 0);

constexpr SettingKey kSmsTestKey = NumberKey("StationSmsTest", 0);
constexpr SettingKey kSmsModemKey = NumberKey("StationSmsModem", 0, {0, 255});
constexpr SettingKey kSmsTimeoutKey = NumberKey("StationSmsTimeout", kDefaultSmsTimeoutSeconds,
                                                {kMinSmsTimeoutSeconds, kMaxSmsTimeoutSeconds});

constexpr SettingKey kStationKeys[] = {
    kUnitsFileKey,      kBaseFileKey,  kReportFileKey,     kPortsKey,
    kSignalSecondsKey,  kMinSignalKey, kFirmwareFolderKey, kFirmwareVersionKey,
    kIdentifyModuleKey, kSmsTestKey,   kSmsModemKey,       kSmsTimeoutKey,
};

// The COM numbers a stored list may name: the link takes a port's low 8 bits.
constexpr SettingRange kStoredPortRange{1, 255};

// "3=usb:...,5,7": the station's ports as stored. An identity holds no ","
// (USB ones are letters, digits and ".-_:"; a Windows device instance path
// may not hold one).
std::string PortListText(const std::vector<int>& ports, const std::vector<std::string>& adapters) {
  std::string text;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    text += (text.empty() ? "" : ",") + std::to_string(ports[i]);
    if (i < adapters.size() && !adapters[i].empty()) {
      text += "=" + adapters[i];
    }
  }
  return text;
}

// The ports of a stored list and their adapters; numbers that cannot be
// ports are passed over.
void ParsePortList(std::string_view text, StationChoices& choices) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    const std::size_t equals = entry.find('=');
    const std::optional<int> port = ParseSettingNumber(entry.substr(0, equals));
    if (port && kStoredPortRange.Contains(*port)) {
      choices.ports.push_back(*port);
      choices.portAdapters.emplace_back(
          equals == std::string_view::npos ? std::string_view() : entry.substr(equals + 1));
    }
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  // Stored without any adapter: the list as older versions kept it.
  if (std::ranges::all_of(choices.portAdapters, &std::string::empty)) {
    choices.portAdapters.clear();
  }
}

}  // namespace

std::vector<int> RememberedPortsNow(std::span<const int> ports,
                                    std::span<const std::string> portAdapters,
                                    const std::map<int, PortAdapter>& adapters) {
  std::vector<int> now;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const std::string_view adapter =
        i < portAdapters.size() ? std::string_view(portAdapters[i]) : std::string_view();
    const std::optional<int> port =
        NamesAnAdapter(adapter) ? FindAdapterPort(adapters, adapter) : std::optional(ports[i]);
    if (port && std::ranges::find(now, *port) == now.end()) {
      now.push_back(*port);
    }
  }
  return now;
}

StationChoices ReadStationChoices() {
  const SettingValues stored = ReadSettings(kStationKeys);
  StationChoices choices{
      .unitsFile = stored.Text(kUnitsFileKey),
      .baseFile = stored.Text(kBaseFileKey),
      .reportFile = stored.Text(kReportFileKey),
      .ports = {},
      .portAdapters = {},
      .signalSeconds = stored.Number(kSignalSecondsKey),
      .minSignal = stored.Number(kMinSignalKey),
      .firmwareFolder = stored.Text(kFirmwareFolderKey),
      .firmwareVersion = stored.Text(kFirmwareVersionKey),
      // A switch, as the tool's own: any number but 0 is on.
      .identifyModule = stored.Number(kIdentifyModuleKey) != 0,
      .smsTest = stored.Number(kSmsTestKey) != 0,
      .smsModemPort = stored.Number(kSmsModemKey),
      .smsTimeout = stored.Number(kSmsTimeoutKey),
  };
  ParsePortList(stored.Text(kPortsKey), choices);
  return choices;
}

bool WriteStationChoices(const StationChoices& choices) {
  const SettingWrite values[] = {
      {kUnitsFileKey, choices.unitsFile},
      {kBaseFileKey, choices.baseFile},
      {kReportFileKey, choices.reportFile},
      {kPortsKey, PortListText(choices.ports, choices.portAdapters)},
      {kSignalSecondsKey, choices.signalSeconds},
      {kMinSignalKey, choices.minSignal},
      {kFirmwareFolderKey, choices.firmwareFolder},
      {kFirmwareVersionKey, choices.firmwareVersion},
      {kIdentifyModuleKey, choices.identifyModule ? 1 : 0},
      {kSmsTestKey, choices.smsTest ? 1 : 0},
      {kSmsModemKey, choices.smsModemPort},
      {kSmsTimeoutKey, choices.smsTimeout},
  };
  return WriteSettings(values);
}

}  // namespace tavio
