/*
 * Helps a command settle on a serial port, either by searching for the one device that answers or
 * by telling where a known adapter went. Both leave the decision to the caller and explain
 * themselves on the stream they are given.
 */
#include "cli/PortChoice.h"

#include "config/ToolSettings.h"
#include "link/PortFinder.h"

namespace tavio::cli {

std::optional<int> FindDevicePort(std::string_view command, std::ostream& err) {
  const DeviceSearch search = PortFinder().Search();
  if (const auto port = SingleScriptModePort(search.answers)) {
    return port;
  }
  err << "tavio-cli " << command << ": --port auto: " << NoSingleDeviceReport(search);
  return std::nullopt;
}

// Prints nothing when no move is found; for a move from COM5 to COM7 it names both and suggests
// --port 7.
void TellWhereTheAdapterWent(int storedPort, std::ostream& err) {
  const auto moved = PortFinder().WhereTheAdapterWent(ReadSerialPortAdapterSetting(), storedPort);
  if (!moved) {
    return;
  }
  err << "L'adattatore usato l'ultima volta su COM" << storedPort << " (" << moved->name
      << ") ora è su COM" << moved->port << ": usare --port " << moved->port
      << " o sceglierlo nel programma.\n";
}

}  // namespace tavio::cli
