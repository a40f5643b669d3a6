/*
 * Works out which device stands behind each COM number from environment variables, a folder of
 * links and a listing of device nodes. SerialDevicesPresent puts the nodes in order, and
 * MapComPorts hands out the free numbers in just that order, after the links have claimed theirs.
 * The environment is read afresh at each call, so nothing here keeps state between calls.
 */
#include "link/PortMapRules.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>

namespace tavio {

namespace fs = std::filesystem;

namespace {

// Unset and empty come out alike, so an empty variable falls through to the next choice in
// PortsFolder.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A UART is behind ttySn when its type is not 0 (PORT_UNKNOWN).
bool HasUart(const fs::path& sysTtyFolder, const std::string& name) {
  // A missing or unreadable type file fails the read and counts as no UART.
  std::ifstream typeFile(sysTtyFolder / name / "type");
  int type = 0;
  return static_cast<bool>(typeFile >> type) && type != 0;
}

// Names that are a known prefix followed by digits: their group and number.
std::optional<std::pair<int, long>> SerialOrder(std::string_view name) {
  // The index is the rank in the assignment order, and SerialDevicesPresent tests for 2 to mean
  // ttyS: change both together.
  static constexpr std::array<std::string_view, 3> kGroups = {"ttyUSB", "ttyACM", "ttyS"};
  for (std::size_t group = 0; group < kGroups.size(); ++group) {
    if (!name.starts_with(kGroups[group])) {
      continue;
    }
    const std::string_view digits = name.substr(kGroups[group].size());
    long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size()) {
      return std::pair{static_cast<int>(group), number};
    }
  }
  return std::nullopt;
}

std::string Canonical(const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  return error ? path.string() : resolved.string();
}

}  // namespace

fs::path PortsFolder() {
  if (const std::string dir = Environment("TAVIO_PORTS_DIR"); !dir.empty()) {
    return dir;
  }
  if (const std::string data = Environment("XDG_DATA_HOME"); !data.empty()) {
    return fs::path(data) / "tavio" / "ports";
  }
  return fs::path(Environment("HOME")) / ".local" / "share" / "tavio" / "ports";
}

bool AutoAssignmentEnabled() {
  return Environment("TAVIO_PORTS_AUTO") != "0";
}

fs::path SysClassTtyFolder() {
  const std::string folder = Environment("TAVIO_SYS_CLASS_TTY");
  return folder.empty() ? fs::path("/sys/class/tty") : fs::path(folder);
}

std::vector<std::string> SerialDevicesPresent(const fs::path& devFolder,
                                              const fs::path& sysTtyFolder) {
  std::vector<std::tuple<int, long, std::string>> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(devFolder, error)) {
    const std::string name = entry.path().filename().string();
    const auto order = SerialOrder(name);
    if (!order) {
      continue;
    }
    if (order->first == 2 && !HasUart(sysTtyFolder, name)) {
      continue;
    }
    found.emplace_back(order->first, order->second, entry.path().string());
  }
  // Numbers compare as numbers: ttyUSB2 comes before ttyUSB10, which sorting by path would
  // reverse.
  std::sort(found.begin(), found.end());
  std::vector<std::string> devices;
  for (auto& [group, number, path] : found) {
    devices.push_back(std::move(path));
  }
  return devices;
}

ComPortTable MapComPorts(const fs::path& portsFolder, std::span<const std::string> devicesPresent) {
  ComPortTable table;
  std::array<bool, kMaxComPort + 1> named{};
  std::set<std::string> taken;
  for (int k = 1; k <= kMaxComPort; ++k) {
    const fs::path link = portsFolder / ("com" + std::to_string(k));
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling one still reserves its number;
    // is_character_file below follows it and leaves the entry empty.
    if (!fs::exists(fs::symlink_status(link, error))) {
      continue;
    }
    named[k] = true;
    if (fs::is_character_file(link, error)) {
      table[k] = Canonical(link);
      taken.insert(*table[k]);
    }
  }
  int next = 1;
  for (const std::string& device : devicesPresent) {
    if (taken.contains(Canonical(device))) {
      continue;
    }
    while (next <= kMaxComPort && named[next]) {
      ++next;
    }
    // Devices beyond the last free number get none.
    if (next > kMaxComPort) {
      break;
    }
    // With com1 linked to ttyUSB0 and com2 dangling, ttyUSB0 is skipped as taken and ttyUSB1 gets
    // COM3.
    table[next++] = device;
  }
  return table;
}

}  // namespace tavio
