// COM port numbers on Windows: COMk is the device "\\.\COMk".
#include "link/PortMap.h"
#include "link/SerialPort.h"

namespace tavio {

std::optional<std::string> DeviceForComPort(int k) {
  if (k < 1 || k > kMaxComPort) {
    return std::nullopt;
  }
  return "\\\\.\\COM" + std::to_string(k);
}

std::array<std::optional<std::string>, kMaxComPort + 1> DevicesForComPorts() {
  std::array<std::optional<std::string>, kMaxComPort + 1> devices;
  for (int k = 1; k <= kMaxComPort; ++k) {
    devices[static_cast<std::size_t>(k)] = DeviceForComPort(k);
  }
  return devices;
}

bool ProbeComPort(int k) {
  const auto device = DeviceForComPort(k);
  if (!device) {
    return false;
  }
  const OpenStatus status = ProbeSerialDevice(*device);
  return status == OpenStatus::kOpened || status == OpenStatus::kBusy;
}

}  // namespace tavio
