// COM port numbers on systems without COM ports: see PortMapRules.h.
#include "link/PortMap.h"
#include "link/PortMapRules.h"
#include "link/SerialPort.h"

namespace tavio {

std::optional<std::string> DeviceForComPort(int k) {
  if (k < 1 || k > kMaxComPort) {
    return std::nullopt;
  }
  const std::vector<std::string> present =
      AutoAssignmentEnabled() ? SerialDevicesPresent() : std::vector<std::string>{};
  return MapComPorts(PortsFolder(), present)[k];
}

std::array<std::optional<std::string>, kMaxComPort + 1> DevicesForComPorts() {
  const std::vector<std::string> present =
      AutoAssignmentEnabled() ? SerialDevicesPresent() : std::vector<std::string>{};
  return MapComPorts(PortsFolder(), present);
}

bool ProbeComPort(int k) {
  const auto device = DeviceForComPort(k);
  if (!device) {
    return false;
  }
  // Busy (held open or locked, by the tool itself too) and no permission
  // both mean the port is there.
  switch (ProbeSerialDevice(*device)) {
    case OpenStatus::kOpened:
    case OpenStatus::kBusy:
    case OpenStatus::kDenied:
      return true;
    case OpenStatus::kAbsent:
    case OpenStatus::kFailed:
      break;
  }
  return false;
}

}  // namespace tavio
