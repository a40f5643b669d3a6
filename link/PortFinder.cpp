/*
 * Answers questions about serial ports: which exist, which one a remembered adapter is on, and
 * which has a device in script mode. PortFinder reaches the system only through the functions of
 * its PortScan and keeps no results, so each call looks again. A search goes from the device table
 * through adapter names and the existence check to the probe. The free functions then pick a port
 * from such results or put them into words.
 */
#include "link/PortFinder.h"

#include <algorithm>
#include <utility>

namespace tavio {

namespace {

// Shared by the choice of a port and by the texts, so that they agree on what counts as found. The
// order of the probes is kept.
std::vector<int> ScriptModePorts(std::span<const PortProbe> probes) {
  std::vector<int> ports;
  for (const PortProbe& probe : probes) {
    if (probe.answer == ProbeAnswer::kScriptMode) {
      ports.push_back(probe.port);
    }
  }
  return ports;
}

std::string ComName(int port) {
  return "COM" + std::to_string(port);
}

}  // namespace

PortScan SystemPortScan() {
  return PortScan{
      &DevicesForComPorts,
      &SystemPortAdapters,
      [](int /*port*/, const std::string& device) { return ComPortExists(device); },
      &ProbeComPorts,
  };
}

PortFinder::PortFinder(PortScan scan) : scan_(std::move(scan)) {}

PortList PortFinder::List() const {
  PortList list;
  // The same table serves the adapter lookup and the loop below, so names and ports come from one
  // look.
  const ComPortTable devices = scan_.devices ? scan_.devices() : ComPortTable{};
  if (scan_.adapters) {
    list.adapters = scan_.adapters(devices);
  }
  // The table is indexed by COM number, so slot 0 is skipped.
  for (int k = 1; k <= kMaxComPort; ++k) {
    const std::optional<std::string>& device = devices[static_cast<std::size_t>(k)];
    // Without an `exists` function no port is listed, whereas missing adapters only leave the
    // names empty.
    if (!device || !scan_.exists || !scan_.exists(k, *device)) {
      continue;
    }
    const auto adapter = list.adapters.find(k);
    list.ports.push_back(
        FoundPort{k, *device, adapter != list.adapters.end() ? adapter->second : PortAdapter{}});
  }
  return list;
}

std::map<int, PortAdapter> PortFinder::Adapters() const {
  if (!scan_.adapters) {
    return {};
  }
  return scan_.adapters(scan_.devices ? scan_.devices() : ComPortTable{});
}

std::vector<PortProbe> PortFinder::Ask(std::span<const FoundPort> ports,
                                       const ProbeRequest& request) const {
  return scan_.probe ? scan_.probe(ports, request) : std::vector<PortProbe>();
}

DeviceSearch PortFinder::Search(const ProbeRequest& request) const {
  DeviceSearch search;
  search.list = List();
  search.answers = Ask(search.list.ports, request);
  return search;
}

std::optional<MovedAdapter> PortFinder::WhereTheAdapterWent(std::string_view identity,
                                                            int storedPort) const {
  if (identity.empty()) {
    return std::nullopt;
  }
  const std::map<int, PortAdapter> adapters = Adapters();
  const auto port = FindAdapterPort(adapters, identity);
  if (!port || *port == storedPort) {
    return std::nullopt;
  }
  // `at` cannot throw here: FindAdapterPort returns only keys of the map it was given.
  return MovedAdapter{*port, adapters.at(*port).name};
}

std::optional<FoundPort> PortFinder::AdapterPort(std::string_view identity,
                                                 std::span<const std::string> others) const {
  if (identity.empty() || !scan_.devices || !scan_.adapters) {
    return std::nullopt;
  }
  const ComPortTable devices = scan_.devices();
  std::map<int, PortAdapter> adapters = scan_.adapters(devices);
  // This must come before the match, because it can settle a tie between adapters of one model.
  // With two on COM4 and COM6 and the identity of COM4 in `others`, only COM6 is left for the
  // model match to find.
  std::erase_if(adapters, [&](const auto& entry) {
    return std::ranges::find(others, entry.second.identity) != others.end();
  });
  const std::optional<int> port = FindAdapterPort(adapters, identity);
  // The index is in range because FindAdapterPort returns only 1 to kMaxComPort, but the slot can
  // still be empty.
  if (!port || !devices[static_cast<std::size_t>(*port)]) {
    return std::nullopt;
  }
  return FoundPort{*port, *devices[static_cast<std::size_t>(*port)], adapters.at(*port)};
}

std::optional<int> FindAdapterPort(const std::map<int, PortAdapter>& adapters,
                                   std::string_view identity) {
  if (identity.empty()) {
    return std::nullopt;
  }
  // The map runs in rising order, so the first exact match is the lowest port.
  for (const auto& [port, adapter] : adapters) {
    if (port >= 1 && port <= kMaxComPort && adapter.identity == identity) {
      return port;
    }
  }
  const std::string model = AdapterModel(identity);
  if (model.empty()) {
    return std::nullopt;  // a serial number: only that adapter will do
  }
  std::optional<int> found;
  for (const auto& [port, adapter] : adapters) {
    // Ports out of range are skipped before counting, so they cannot cause a tie: the same model
    // on COM7 and COM40 gives COM7.
    if (port < 1 || port > kMaxComPort || AdapterModel(adapter.identity) != model) {
      continue;
    }
    if (found) {
      return std::nullopt;  // two of the same kind: which one is not known
    }
    found = port;
  }
  return found;
}

std::optional<int> SingleScriptModePort(std::span<const PortProbe> probes) {
  const std::vector<int> ports = ScriptModePorts(probes);
  return ports.size() == 1 ? std::optional<int>(ports.front()) : std::nullopt;
}

std::string SearchResultText(const DeviceSearch& search) {
  // Tested first, since an empty list also leaves no answers and would otherwise read as ports
  // that did not reply.
  if (search.list.ports.empty()) {
    return "Nessuna porta seriale da interrogare";
  }
  const std::vector<int> found = ScriptModePorts(search.answers);
  if (found.size() == 1) {
    return "Tavio trovato su " + ComName(found.front());
  }
  if (found.empty()) {
    return "Nessun Tavio in modalità Script su queste porte";
  }
  std::string names;
  for (const int port : found) {
    names += (names.empty() ? "" : ", ") + ComName(port);
  }
  return "Tavio in modalità Script su più porte (" + names + "): sceglierne una";
}

std::string NoSingleDeviceReport(const DeviceSearch& search) {
  // Exactly one script-mode answer would also get the "several ports" text, so call this only when
  // SingleScriptModePort gives nothing.
  std::string report = ScriptModePorts(search.answers).empty()
                           ? "no device answered in script mode\n"
                           : "the device answered on several ports; give --port N\n";
  for (const PortProbe& probe : search.answers) {
    report += "  " + ProbeLine(probe, search.list) + "\n";
  }
  if (search.list.ports.empty()) {
    report += "  (no COM port found)\n";
  }
  return report;
}

std::string PortLabel(const FoundPort& port) {
  std::string label = port.device;
  if (!port.adapter.name.empty() && port.adapter.name != label) {
    label += (label.empty() ? "" : " ") + port.adapter.name;
  }
  return label;
}

std::string ProbeLine(const PortProbe& probe, const PortList& list) {
  // Matched by COM number, not by position; a probe whose port is not in `list` gets an empty
  // label.
  const auto port = std::ranges::find(list.ports, probe.port, &FoundPort::number);
  return ComName(probe.port) + " " + std::string(ProbeAnswerWord(probe.answer)) + " " +
         (port != list.ports.end() ? PortLabel(*port) : std::string()) + ": " +
         ProbeAnswerText(probe);
}

std::vector<std::string> HighPortHints(const PortList& list) {
  std::vector<std::string> hints;
  // Goes through the adapters because `list.ports` stops at kMaxComPort and never holds these.
  for (const auto& [port, adapter] : list.adapters) {
    if (port > kMaxComPort) {
      hints.push_back(HighPortHint(port, adapter.name));
    }
  }
  return hints;
}

}  // namespace tavio
