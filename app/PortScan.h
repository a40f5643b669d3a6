#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavio {

// How the port dialog learns which COM ports exist: whether COMk is present
// (also when busy) and the device behind it. Tests put in their own.
struct PortScan {
  std::function<bool(int)> isPresent;
  std::function<std::optional<std::string>(int)> deviceOf;
};

// The machine's real ports.
PortScan SystemPortScan();

}  // namespace tavio
