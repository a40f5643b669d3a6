#pragma once

// Finding the device: the one place that knows which COM ports there are,
// what is behind each, which of them the device answers on, where the adapter
// last used went, and how each of these is told. tavio-cli (`ports`,
// `--port auto`, the moved-adapter hint) and the desktop tool (the port
// dialog, "Cerca", the start-up offer) all ask it.

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/PortMap.h"
#include "link/PortNames.h"
#include "link/PortProbe.h"

namespace tavio {

// What one look at the system found.
struct PortList {
  // COM1..COM32 that exist (busy ones too), in rising order.
  std::vector<FoundPort> ports;
  // Every adapter the system names, by COM number (above 32 too).
  std::map<int, PortAdapter> adapters;
};

// How the finder reaches the system: the real one (SystemPortScan), or a
// test's own. `devices` and `exists` say which ports there are; `adapters`
// and `probe` may be left empty (no names, no search).
struct PortScan {
  // The device behind each of COM1..COM32: one look at the system.
  std::function<ComPortTable()> devices;
  // The adapters the system names, given what `devices` just found.
  std::function<std::map<int, PortAdapter>(const ComPortTable&)> adapters = {};
  // Whether COM`port`, behind `device`, exists (ComPortExists).
  std::function<bool(int port, const std::string& device)> exists = {};
  // Asks the ports whether the device is there (ProbeComPorts).
  std::function<std::vector<PortProbe>(std::span<const FoundPort>, const ProbeRequest&)> probe = {};
};

// The machine's own ports: the port map, the adapters' names, ComPortExists
// and ProbeComPorts.
PortScan SystemPortScan();

// A search: the ports looked up and each one's answer.
struct DeviceSearch {
  PortList list;
  std::vector<PortProbe> answers;  // one per port of `list`, in its order
};

// Where the adapter last used is now.
struct MovedAdapter {
  int port = 0;      // COMk
  std::string name;  // the adapter's name, UTF-8
};

class PortFinder {
 public:
  explicit PortFinder(PortScan scan = SystemPortScan());

  // One look at the system: the devices behind COM1..COM32 and the adapters,
  // then which of the ports exist. Finding that out opens each port and
  // closes it at once (ComPortExists); nothing is sent.
  PortList List() const;
  // The adapters the system names, by COM number, without opening any port.
  std::map<int, PortAdapter> Adapters() const;

  // Whether the ports can be asked (a test's scan may leave the probe out).
  bool CanAsk() const { return static_cast<bool>(scan_.probe); }
  // Asks each of `ports` side by side whether the device is there: see
  // ProbeComPorts for what that does to the line.
  std::vector<PortProbe> Ask(std::span<const FoundPort> ports,
                             const ProbeRequest& request = {}) const;
  // Looks the ports up and asks every one.
  DeviceSearch Search(const ProbeRequest& request = {}) const;

  // The port the adapter with `identity` (the one last used with
  // `storedPort`) is on now, when that is another port (FindAdapterPort).
  // Nothing for an empty identity. Opens no port.
  std::optional<MovedAdapter> WhereTheAdapterWent(std::string_view identity, int storedPort) const;

  // The port the adapter with `identity` is on now (FindAdapterPort), with
  // its device, in one look at the system; the ports whose adapter is one of
  // `others` (those of a station's other ports) are left out. Nothing when
  // it is not there. Opens no port.
  std::optional<FoundPort> AdapterPort(std::string_view identity,
                                       std::span<const std::string> others = {}) const;

 private:
  PortScan scan_;
};

// Which of COM1..COM32 holds the adapter with `identity`: the adapter itself
// first (the lowest port with that identity); failing that, for an adapter
// without a serial number, the one port whose adapter is of the same model
// (the adapter moved to another socket). Nothing for an empty identity,
// when none matches, or when several of the same model do.
std::optional<int> FindAdapterPort(const std::map<int, PortAdapter>& adapters,
                                   std::string_view identity);

// The one port whose device answered in script mode; nothing when none or
// several did.
std::optional<int> SingleScriptModePort(std::span<const PortProbe> probes);

// The port dialog's line on a search (Italian, UTF-8): "Tavio trovato su
// COM5", none in script mode, several (named), or no port to ask.
std::string SearchResultText(const DeviceSearch& search);

// tavio-cli's report when a search found no single device (--port auto):
// why, then each port's answer as `ports --probe` prints it, indented, one
// line each.
std::string NoSingleDeviceReport(const DeviceSearch& search);

// "DEVICE" or "DEVICE NAME": the device and the adapter's name when it says
// more than the device.
std::string PortLabel(const FoundPort& port);

// "COMk ANSWER DEVICE [NAME]: TEXT", as `tavio-cli ports --probe` prints it.
std::string ProbeLine(const PortProbe& probe, const PortList& list);

// For each port numbered above 32 that the system names, how to give it a
// number the tool can use (HighPortHint).
std::vector<std::string> HighPortHints(const PortList& list);

}  // namespace tavio
