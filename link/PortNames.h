#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "link/PortMap.h"

namespace tavio {

// What is known of the adapter behind a COM port.
struct PortAdapter {
  // For a person, UTF-8: "FT232R USB UART (FTDI), n. serie A10K3XYZ",
  // "USB-SERIAL CH340 (COM7)", "/dev/ttyS0". Empty when nothing is known.
  std::string name;
  // The same adapter under any COM number: its USB serial number or the
  // system's device instance path, where there is one; empty otherwise.
  std::string identity;

  bool operator==(const PortAdapter&) const = default;
};

// A COM port that exists (also when busy): its number, the device opened for
// it and the adapter behind it.
struct FoundPort {
  int number = 0;       // COMk, 1 to 32
  std::string device;   // "/dev/ttyUSB0", "\\.\COM7"
  PortAdapter adapter;  // empty when the system names none
};

// A serial device node as sysfs describes it (Linux).
struct TtyRecord {
  std::string deviceNode;  // /dev/ttyUSB0
  bool usb = false;        // the rest is known only for USB adapters
  std::string manufacturer;
  std::string product;
  std::string serial;
  std::string vendorId;         // "0403"
  std::string productId;        // "6001"
  std::string interfaceNumber;  // "00"
  std::string usbPath;          // the USB device's place on the bus, "1-1.2"
};

// The name and identity of a tty, modelled on the links that udev makes in
// /dev/serial/by-id: the USB product and its maker (the vendor id when the
// adapter gives no maker), and the serial number when there is one; the
// device node for a port without USB.
PortAdapter AdapterFromTty(const TtyRecord& record);

// Reads the record of `deviceNode` from sysfs (`sysClassTty` is
// /sys/class/tty): the tty's device, then up to the USB device above it.
TtyRecord ReadTtyRecord(const std::string& deviceNode,
                        const std::filesystem::path& sysClassTty = "/sys/class/tty");

// A COM port as Windows' device manager lists it (SetupAPI).
struct SetupApiRecord {
  std::wstring friendlyName;  // SPDRP_FRIENDLYNAME: "USB-SERIAL CH340 (COM7)"
  std::wstring portName;      // "PortName" of the device key: "COM7"
  std::wstring instanceId;    // "USB\VID_1A86&PID_7523\5&2B7C3F1&0&2"
};

// The name Windows gives the device, and its instance path as the identity.
PortAdapter AdapterFromSetupApi(const SetupApiRecord& record);

// 7 for "COM7" (any case); nothing for any other text.
std::optional<int> ComNumberOf(std::wstring_view portName);

// The adapters of every COM port the system names, by number: on Windows
// all that SetupAPI lists (numbers above 32 included; `devices` is not
// needed there), elsewhere those of the devices behind COM1 to COM32 as the
// port map assigned them in `devices`.
std::map<int, PortAdapter> SystemPortAdapters(const ComPortTable& devices);

// True for an identity that names the adapter under whatever COM number it
// gets (a USB serial number or socket, a Windows device instance path);
// false for none and for a device node, which names the port itself (a
// built-in serial port, a pseudo-terminal).
bool NamesAnAdapter(std::string_view identity);

// The kind of adapter an identity without a serial number names: such an
// identity holds the USB socket ("usb-path:..." here, an instance path that
// Windows made up from the socket, "USB\VID_1A86&PID_7523\5&2B7C3F1&0&2"),
// so the same adapter in another socket gets another identity (and on
// Windows another COM number). Empty for an identity with a serial number.
std::string AdapterModel(std::string_view identity);

// The short hint for a port the tool cannot use, numbered above 32, named
// by its adapter (a trailing "(COMk)" left out): how to give it a lower
// number. UTF-8.
std::string HighPortHint(int port, std::string_view adapterName);

}  // namespace tavio
