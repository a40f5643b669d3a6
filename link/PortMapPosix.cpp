// COM port numbers on systems without COM ports: see PortMapRules.h.
#include "link/PortMap.h"
#include "link/PortMapRules.h"
#include "link/SerialPort.h"

namespace tavio {

std::optional<std::string> DeviceForComPort(int k) {
  if (k < 1 || k > kMaxComPort) {
    return std::nullopt;
  }
  return DevicesForComPorts()[static_cast<std::size_t>(k)];
}

ComPortTable DevicesForComPorts() {
  const std::vector<std::string> present = AutoAssignmentEnabled()
                                               ? SerialDevicesPresent("/dev", SysClassTtyFolder())
                                               : std::vector<std::string>{};
  return MapComPorts(PortsFolder(), present);
}

bool ComPortExists(const std::string& device) {
  // Busy (held open or locked, by the tool itself too) and no permission
  // both mean the port is there.
  switch (TryOpenSerialDevice(device)) {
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
