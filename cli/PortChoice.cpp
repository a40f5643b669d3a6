#include "cli/PortChoice.h"

#include <algorithm>

#include "config/ToolSettings.h"
#include "link/PortMap.h"

namespace tavio::cli {
namespace {

std::string_view AnswerWord(ProbeAnswer answer) {
  switch (answer) {
    case ProbeAnswer::kScriptMode:
      return "script";
    case ProbeAnswer::kAtMode:
      return "at";
    case ProbeAnswer::kSilent:
      return "silent";
    case ProbeAnswer::kNoise:
      return "noise";
    case ProbeAnswer::kBusy:
      return "busy";
    case ProbeAnswer::kNotOpened:
      break;
  }
  return "error";
}

}  // namespace

std::vector<int> PresentComPorts() {
  std::vector<int> present;
  for (int k = 1; k <= kMaxComPort; ++k) {
    if (ProbeComPort(k)) {
      present.push_back(k);
    }
  }
  return present;
}

std::string PortLabel(int port, const PortNaming& naming) {
  std::string label = port >= 1 && port <= kMaxComPort
                          ? naming.devices[static_cast<std::size_t>(port)].value_or("")
                          : std::string();
  if (const auto found = naming.adapters.find(port); found != naming.adapters.end() &&
                                                     !found->second.name.empty() &&
                                                     found->second.name != label) {
    label += (label.empty() ? "" : " ") + found->second.name;
  }
  return label;
}

std::string ProbeLine(const PortProbe& probe, const PortNaming& naming) {
  return "COM" + std::to_string(probe.port) + " " + std::string(AnswerWord(probe.answer)) + " " +
         PortLabel(probe.port, naming) + ": " + ProbeAnswerText(probe);
}

std::optional<int> FindDevicePort(std::string_view command, std::ostream& err) {
  const std::vector<int> present = PresentComPorts();
  const std::vector<PortProbe> probes = ProbeComPorts(present);
  if (const auto port = SingleScriptModePort(probes)) {
    return port;
  }
  const auto answering = std::count_if(probes.begin(), probes.end(), [](const PortProbe& p) {
    return p.answer == ProbeAnswer::kScriptMode;
  });
  err << "tavio-cli " << command << ": --port auto: "
      << (answering == 0 ? "no device answered in script mode"
                         : "the device answered on several ports; give --port N")
      << "\n";
  const PortNaming naming;
  for (const PortProbe& probe : probes) {
    err << "  " << ProbeLine(probe, naming) << "\n";
  }
  if (present.empty()) {
    err << "  (no COM port found)\n";
  }
  return std::nullopt;
}

void TellWhereTheAdapterWent(int storedPort, std::ostream& err) {
  const std::string identity = ReadSerialPortAdapterSetting();
  if (identity.empty()) {
    return;
  }
  const std::map<int, PortAdapter> adapters = SystemPortAdapters();
  const auto port = FindAdapterPort(adapters, identity);
  if (!port || *port == storedPort) {
    return;
  }
  err << "L'adattatore usato l'ultima volta su COM" << storedPort << " (" << adapters.at(*port).name
      << ") ora è su COM" << *port << ": usare --port " << *port
      << " o sceglierlo nel programma.\n";
}

}  // namespace tavio::cli
