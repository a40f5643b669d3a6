#include "station/StationLinks.h"

#include "link/LineSpeed.h"
#include "link/SerialLink.h"

namespace tavio {

StationLinks OpenStationLinks(std::span<const StationPort> ports) {
  StationLinks opened;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const StationPort& port = ports[i];
    auto link = std::make_unique<SerialLink>();
    const int result = port.comNumber
                           ? link->OpenCOM(static_cast<std::uint8_t>(*port.comNumber), kLineSpeed)
                           : link->OpenDevice(port.devicePath, kLineSpeed);
    if (result == 0) {
      opened.failedPort = i;
      opened.failureDetail = link->LastError();
      opened.links.clear();
      return opened;
    }
    opened.links.push_back(std::move(link));
  }
  return opened;
}

}  // namespace tavio
