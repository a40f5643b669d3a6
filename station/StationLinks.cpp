/*
 * Opens the ports' links in order, after one look at which adapter sits behind each COM number. A
 * port is opened in one of three ways: by device path, by plain COM number, or by COM number with
 * a function that finds its adapter again. The first failure ends the work and drops the links
 * already open.
 */
#include "station/StationLinks.h"

#include "link/LineSpeed.h"
#include "link/SerialLink.h"

namespace tavio {

StationLinks OpenStationLinks(std::span<const StationPort> ports, const PortFinder& finder) {
  // Which adapter each port has, in one look before anything is opened.
  const std::map<int, PortAdapter> adapters = finder.Adapters();
  std::vector<std::string> identities(ports.size());
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (!ports[i].comNumber) {
      continue;
    }
    // A missing or unnamed adapter leaves the identity empty, which below selects the plain COM
    // opening.
    if (const auto adapter = adapters.find(*ports[i].comNumber);
        adapter != adapters.end() && NamesAnAdapter(adapter->second.identity)) {
      identities[i] = adapter->second.identity;
    }
  }
  // The function given to a link shares this copy, so it does not depend on the caller's `finder`,
  // which may be a temporary default argument.
  const auto sharedFinder = std::make_shared<const PortFinder>(finder);
  StationLinks opened;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const StationPort& port = ports[i];
    auto link = std::make_unique<SerialLink>();
    int result = 0;
    if (!port.comNumber) {
      result = link->OpenDevice(port.devicePath, kLineSpeed);
    } else if (identities[i].empty()) {
      result = link->OpenCOM(static_cast<std::uint8_t>(*port.comNumber), kLineSpeed);
    } else {
      std::vector<std::string> others;
      for (std::size_t j = 0; j < identities.size(); ++j) {
        if (j != i && !identities[j].empty()) {
          others.push_back(identities[j]);
        }
      }
      result = link->OpenCOM(
          static_cast<std::uint8_t>(*port.comNumber), kLineSpeed,
          [finder = sharedFinder, identity = identities[i], others = std::move(others)] {
            const std::optional<FoundPort> found = finder->AdapterPort(identity, others);
            return found ? std::optional<std::string>(found->device) : std::nullopt;
          });
    }
    // Zero means failure here; clearing the links destroys those opened earlier.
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
