#include "link/PortNames.h"

#include <cctype>
#include <cwctype>
#include <fstream>
#include <system_error>

#include "base/CodePage.h"

namespace tavio {

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute; empty when there is none.
std::string Attribute(const fs::path& file) {
  std::ifstream stream(file);
  std::string line;
  std::getline(stream, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
    line.pop_back();
  }
  return line;
}

// As udev writes serial numbers into by-id names: anything but letters,
// digits and ".-_" becomes '_'. Keeps the stored identity plain ASCII.
std::string SafeText(std::string_view text) {
  std::string safe;
  for (const char c : text) {
    const bool plain =
        std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
    safe += plain && static_cast<unsigned char>(c) < 0x80 ? c : '_';
  }
  return safe;
}

}  // namespace

namespace {

// The identity of a tty without USB: its device node.
constexpr std::string_view kDeviceNodeIdentity = "dev:";

}  // namespace

PortAdapter AdapterFromTty(const TtyRecord& record) {
  if (!record.usb) {
    // A built-in UART, a Bluetooth or a pseudo-terminal: the node is all
    // there is to go by, and it stays the same.
    return {record.deviceNode,
            record.deviceNode.empty() ? "" : std::string(kDeviceNodeIdentity) + record.deviceNode};
  }
  const std::string ids = record.vendorId + ":" + record.productId;
  const std::string product = record.product.empty() ? "USB " + ids : record.product;
  const std::string maker = record.manufacturer.empty() ? ids : record.manufacturer;
  PortAdapter adapter;
  adapter.name = product + " (" + maker + ")";
  const std::string usbInterface =
      "if" + (record.interfaceNumber.empty() ? std::string("00") : record.interfaceNumber);
  if (!record.serial.empty()) {
    adapter.name += ", n. serie " + record.serial;
    adapter.identity = "usb:" + ids + ":" + SafeText(record.serial) + ":" + usbInterface;
  } else if (!record.usbPath.empty()) {
    // No serial number (most CH340s): the same adapter in the same socket.
    adapter.identity = "usb-path:" + SafeText(record.usbPath) + ":" + ids + ":" + usbInterface;
  }
  return adapter;
}

TtyRecord ReadTtyRecord(const std::string& deviceNode, const fs::path& sysClassTty) {
  TtyRecord record;
  record.deviceNode = deviceNode;
  std::error_code error;
  fs::path dir = fs::canonical(sysClassTty / fs::path(deviceNode).filename() / "device", error);
  if (error) {
    return record;  // no device behind it: a pseudo-terminal, a virtual tty
  }
  // ttyUSB: device is the port below the interface; ttyACM: the interface.
  // The USB device (with idVendor) is the first folder above that has one.
  for (int up = 0; up < 4 && !dir.empty() && dir != dir.root_path();
       ++up, dir = dir.parent_path()) {
    if (record.interfaceNumber.empty() && fs::exists(dir / "bInterfaceNumber", error)) {
      record.interfaceNumber = Attribute(dir / "bInterfaceNumber");
    }
    if (fs::exists(dir / "idVendor", error)) {
      record.usb = true;
      record.vendorId = Attribute(dir / "idVendor");
      record.productId = Attribute(dir / "idProduct");
      record.manufacturer = Attribute(dir / "manufacturer");
      record.product = Attribute(dir / "product");
      record.serial = Attribute(dir / "serial");
      record.usbPath = dir.filename().string();
      break;
    }
  }
  return record;
}

PortAdapter AdapterFromSetupApi(const SetupApiRecord& record) {
  PortAdapter adapter;
  adapter.name = WideToUtf8(record.friendlyName.empty() ? record.portName : record.friendlyName);
  adapter.identity = WideToUtf8(record.instanceId);
  return adapter;
}

std::optional<int> ComNumberOf(std::wstring_view portName) {
  if (portName.size() < 4 || portName.size() > 6) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (static_cast<wchar_t>(std::towupper(static_cast<wint_t>(portName[i]))) != L"COM"[i]) {
      return std::nullopt;
    }
  }
  int number = 0;
  for (const wchar_t c : portName.substr(3)) {
    if (c < L'0' || c > L'9') {
      return std::nullopt;
    }
    number = number * 10 + (c - L'0');
  }
  return number >= 1 ? std::optional<int>(number) : std::nullopt;
}

bool NamesAnAdapter(std::string_view identity) {
  return !identity.empty() && !identity.starts_with(kDeviceNodeIdentity);
}

std::string AdapterModel(std::string_view identity) {
  constexpr std::string_view kUsbPath = "usb-path:";
  if (identity.starts_with(kUsbPath)) {
    // usb-path:SOCKET:VID:PID:ifNN -> usb:VID:PID:ifNN
    const std::string_view rest = identity.substr(kUsbPath.size());
    const std::size_t socketEnd = rest.find(':');
    return socketEnd == std::string_view::npos ? std::string()
                                               : "usb" + std::string(rest.substr(socketEnd));
  }
  // ENUMERATOR\HARDWARE-ID\INSTANCE: an instance that Windows made up holds '&'.
  const std::size_t last = identity.rfind('\\');
  if (last == std::string_view::npos || identity.find('\\') == last ||
      identity.substr(last).find('&') == std::string_view::npos) {
    return {};
  }
  std::string model(identity.substr(0, last));
  for (char& c : model) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return model;
}

std::string HighPortHint(int port, std::string_view adapterName) {
  const std::string com = "COM" + std::to_string(port);
  if (const std::string suffix = " (" + com + ")"; adapterName.ends_with(suffix)) {
    adapterName.remove_suffix(suffix.size());
  }
  const std::string named = adapterName.empty() ? com : com + " (" + std::string(adapterName) + ")";
  return named +
         " oltre COM32: in Gestione dispositivi, Proprietà, Impostazioni della porta, Avanzate, "
         "dare all'adattatore un numero da 1 a 32";
}

}  // namespace tavio
