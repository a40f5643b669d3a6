/*
 * Opens, changes and lends out the one serial port that portNumber_ names, a reference shared with
 * the application. At start-up ReadStoredPort must come before OpenAtStartUp, which tries that
 * number and, on failure, may offer another. Openings run through Open, so a failure is reported
 * and a success looks at the adapter behind the port. Take saves a new number before trying it;
 * Release and Reclaim lend the port to a station and take it back.
 */
#include "app/PortKeeper.h"

#include <algorithm>
#include <cstdint>

#include "base/CodePage.h"
#include "config/ToolSettings.h"
#include "link/LineSpeed.h"
#include "link/Link.h"
#include "operations/DeviceExchange.h"
#include "operations/FrontEnd.h"
#include "res/StringTable.h"

namespace tavio {
namespace {}  // namespace

PortKeeper::PortKeeper(Link& link, FrontEnd& frontEnd, const PortScan& ports, int& portNumber)
    : link_(link), frontEnd_(frontEnd), ports_(ports), portNumber_(portNumber) {}

void PortKeeper::ReadStoredPort() {
  portNumber_ = ReadSerialPortSetting();
}

void PortKeeper::OpenAtStartUp(DeviceExchange& exchange) {
  if (!Open()) {
    OfferTheMovedAdapter(exchange);
  }
}

void PortKeeper::Take(int port) {
  const int previous = portNumber_;
  portNumber_ = port;
  WriteSerialPortSetting(portNumber_);
  link_.CloseCOM();
  if (!Open()) {
    // Needed after a failed opening alone: after a good one RememberTheAdapter has already looked
    // at the new port.
    ForgetAnAdapterOfAnotherPort(previous);
  }
}

bool PortKeeper::Release(std::span<const int> ports) {
  if (released_ || std::find(ports.begin(), ports.end(), portNumber_) == ports.end()) {
    return false;
  }
  link_.CloseCOM();
  // The flag turns a second Release into false until Reclaim, so a port lent once is closed once
  // and reopened once.
  released_ = true;
  return true;
}

void PortKeeper::Reclaim() {
  if (!released_) {
    return;
  }
  // Cleared before the attempt, so a port that fails to open is reported once and a further
  // Reclaim does nothing.
  released_ = false;
  Open();
}

bool PortKeeper::Open() {
  // The link takes the low 8 bits of whatever is stored.
  if (link_.OpenCOM(static_cast<std::uint8_t>(portNumber_ & 0xFF), kLineSpeed) == 0) {
    ReportOpenFailed();
    return false;
  }
  RememberTheAdapter();
  return true;
}

void PortKeeper::ReportOpenFailed() {
  std::wstring text =
      LoadResString(IDS_ERRORE_APERTURA_PORTA) + L" COM" + std::to_wstring(portNumber_);
  // Permission denied or a busy port: a person can do something about these.
  if (const std::string reason = link_.LastError(); !reason.empty()) {
    text += L"\n" + Utf8ToWide(reason);
  }
  // Straight to the box, without handling pending messages first.
  frontEnd_.ShowMessageBox(text, LoadResString(IDS_ATTENZIONE), kMbIconWarning | kMbTaskModal);
}

std::map<int, PortAdapter> PortKeeper::PortAdapters() const {
  return PortFinder(ports_).Adapters();
}

void PortKeeper::RememberTheAdapter() {
  const std::map<int, PortAdapter> adapters = PortAdapters();
  if (const auto found = adapters.find(portNumber_);
      found != adapters.end() && !found->second.identity.empty() &&
      found->second.identity != ReadSerialPortAdapterSetting()) {
    WriteSerialPortAdapterSetting(found->second.identity);
  }
}

void PortKeeper::OfferTheMovedAdapter(DeviceExchange& exchange) {
  const std::optional<MovedAdapter> moved =
      PortFinder(ports_).WhereTheAdapterWent(ReadSerialPortAdapterSetting(), portNumber_);
  if (!moved) {
    return;
  }
  const std::wstring now = L"COM" + std::to_wstring(moved->port);
  const std::wstring question = L"L'adattatore usato l'ultima volta con COM" +
                                std::to_wstring(portNumber_) + L" (" + Utf8ToWide(moved->name) +
                                L") ora è sulla porta " + now + L".\nUsare la porta " + now + L"?";
  if (exchange.Ask(Question::UseMovedAdapter, kMbIconQuestion | kMbYesNo, question) == kIdYes) {
    Take(moved->port);
  }
}

void PortKeeper::ForgetAnAdapterOfAnotherPort(int previous) {
  const std::string stored = ReadSerialPortAdapterSetting();
  if (portNumber_ == previous || stored.empty()) {
    return;  // the same port again: it keeps what was stored with it
  }
  // Say the adapter stored with COM3 now sits on COM5 and the operator takes 5: if COM5 is busy,
  // the lookup gives 5 and the identity stays for the next start.
  if (FindAdapterPort(PortAdapters(), stored) == portNumber_) {
    return;  // it is on this port, only busy
  }
  WriteSerialPortAdapterSetting({});
}

}  // namespace tavio
