#pragma once

#include <array>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "link/PortMap.h"
#include "link/PortNames.h"
#include "link/PortProbe.h"

namespace tavio::cli {

// COM1..COM32 that exist (busy ones too), in rising order.
std::vector<int> PresentComPorts();

// What names the ports: the device behind each and the adapters.
struct PortNaming {
  std::array<std::optional<std::string>, kMaxComPort + 1> devices = DevicesForComPorts();
  std::map<int, PortAdapter> adapters = SystemPortAdapters();
};

// "DEVICE" or "DEVICE NAME": the device behind COMk and the adapter's name
// when it says more than the device.
std::string PortLabel(int port, const PortNaming& naming);

// "COMk ANSWER DEVICE [NAME]: TEXT", as `ports --probe` prints it.
std::string ProbeLine(const PortProbe& probe, const PortNaming& naming);

// --port auto: the one port whose device answers in script mode. When none
// or several do, says so on `err` with every port's answer (as
// `ports --probe`), `command` first, and gives nothing.
std::optional<int> FindDevicePort(std::string_view command, std::ostream& err);

// When the adapter last used with the stored port is now on another COM
// number, says so on `err`; the tool does not switch by itself.
void TellWhereTheAdapterWent(int storedPort, std::ostream& err);

}  // namespace tavio::cli
