// The adapters behind COM1..COM32 where the port map assigns the numbers:
// each one's device node, described by sysfs.
#include "link/PortMap.h"
#include "link/PortMapRules.h"
#include "link/PortNames.h"

namespace tavio {

std::map<int, PortAdapter> SystemPortAdapters(const ComPortTable& devices) {
  std::map<int, PortAdapter> adapters;
  const std::filesystem::path sysClassTty = SysClassTtyFolder();
  for (int k = 1; k <= kMaxComPort; ++k) {
    if (const auto& device = devices[static_cast<std::size_t>(k)]) {
      adapters[k] = AdapterFromTty(ReadTtyRecord(*device, sysClassTty));
    }
  }
  return adapters;
}

}  // namespace tavio
