#pragma once

#include <filesystem>
#include <string>

namespace tavio::sim {

// A symlink naming the simulated device (a comK entry of the ports folder,
// or any path a test asks for). Made at construction, replacing an older
// link of that name; removed at the end if it still points at the device.
class DeviceLink {
 public:
  // Throws std::filesystem::filesystem_error when the link cannot be made.
  DeviceLink(std::filesystem::path link, std::string target);
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

 private:
  std::filesystem::path link_;
  std::string target_;
};

}  // namespace tavio::sim
