#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/PortNames.h"
#include "link/PortProbe.h"

namespace tavio {

// How the port dialog learns which COM ports exist: whether COMk is present
// (also when busy), the device behind it, the adapters the system names and
// which port the device answers on. Tests put in their own; a function left
// empty does without (no names, no search).
struct PortScan {
  std::function<bool(int)> isPresent;
  std::function<std::optional<std::string>(int)> deviceOf;
  std::function<std::map<int, PortAdapter>()> adapters = {};
  std::function<std::vector<PortProbe>(std::span<const int>, const ProbeRequest&)> probe = {};
};

// The machine's real ports.
PortScan SystemPortScan();

}  // namespace tavio
