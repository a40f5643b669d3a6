#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>

#include "link/PortFinder.h"
#include "link/PortNames.h"

namespace tavio {

class DeviceExchange;
class FrontEnd;
class Link;

// Keeps the serial port the tool talks through: opens the port in use,
// reports once when it does not open, remembers the adapter of a port that
// opened, and at start-up offers the port that adapter has moved to. The
// stored adapter follows the stored port: it is never left standing for a
// port that it was not used with.
class PortKeeper {
 public:
  // `portNumber` is the application's PortNumber, which the keeper changes
  // and opens; `ports` names the adapters behind the ports. All three must
  // outlive the keeper.
  PortKeeper(Link& link, FrontEnd& frontEnd, const PortScan& ports, int& portNumber);
  PortKeeper(const PortKeeper&) = delete;
  PortKeeper& operator=(const PortKeeper&) = delete;

  // Start-up: the port in use is the one stored ("SerialPort", default 1).
  void ReadStoredPort();
  // Start-up: opens the port in use. When it does not open, says so, and
  // when the adapter last used is now under another COM number, asks through
  // `exchange` whether to use that port; Yes takes it as Take does.
  void OpenAtStartUp(DeviceExchange& exchange);
  // The port dialog's OK: the number, the setting, then the port. The
  // setting keeps the number even when the port does not open, so that the
  // next start tries it again.
  void Take(int port);

  // The provisioning station takes `ports`: when the port in use is among
  // them, the keeper closes it and returns true; Reclaim opens it again once
  // the station has ended (saying so when it does not open).
  bool Release(std::span<const int> ports);
  void Reclaim();
  bool Released() const { return released_; }

 private:
  // Opens the port in use; a failure is reported, and a port that opens
  // has its adapter remembered. True when it opened.
  bool Open();
  // "Errore apertura porta seriale COMk", and why when the link knows.
  void ReportOpenFailed();
  std::map<int, PortAdapter> PortAdapters() const;
  // Stores the identity of the adapter on the port just opened, when it has one.
  void RememberTheAdapter();
  void OfferTheMovedAdapter(DeviceExchange& exchange);
  // After `previous` was given up for a port that did not open: the stored
  // adapter goes unless it is on that port, so that the next start-up does
  // not call it the one "usato l'ultima volta" with a port it never served.
  void ForgetAnAdapterOfAnotherPort(int previous);

  Link& link_;
  FrontEnd& frontEnd_;
  const PortScan& ports_;
  int& portNumber_;
  bool released_ = false;
};

}  // namespace tavio
