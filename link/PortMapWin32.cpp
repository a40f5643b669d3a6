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

// Slots 1 to 32 are filled by form alone, without asking the system, so an entry here doesn't show
// that the port exists; ComPortExists finds that out.
ComPortTable DevicesForComPorts() {
  ComPortTable devices;
  for (int k = 1; k <= kMaxComPort; ++k) {
    devices[static_cast<std::size_t>(k)] = DeviceForComPort(k);
  }
  return devices;
}

bool ComPortExists(const std::string& device) {
  const OpenStatus status = TryOpenSerialDevice(device);
  return status == OpenStatus::kOpened || status == OpenStatus::kBusy;
}

}  // namespace tavio
