#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/Link.h"
#include "link/PortFinder.h"

namespace tavio {

// One port a station is to run on: a COM number, or a device path given
// directly (tavio-cli --port /dev/ttyUSB0); `name` is how it is shown.
struct StationPort {
  std::wstring name;
  std::optional<int> comNumber;
  std::string devicePath;  // when no COM number
};

// The links of a station's ports, each open at the device's line speed, in
// the order of the ports; or, when one does not open, none (those opened
// before it are closed again) and which port failed with the system's words.
// A port given by its COM number belongs to the adapter `finder` knows
// behind it now (NamesAnAdapter): its link opens that adapter wherever it
// is later (FindAdapterPort, another port's adapter never) and, while it is
// gone, opens nothing. A port without such an adapter stays its COM number.
struct StationLinks {
  std::vector<std::unique_ptr<Link>> links;
  std::optional<std::size_t> failedPort;
  std::string failureDetail;  // may be empty
};
StationLinks OpenStationLinks(std::span<const StationPort> ports,
                              const PortFinder& finder = PortFinder());

}  // namespace tavio
