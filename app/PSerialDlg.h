#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "app/PortScan.h"
#include "link/PortMap.h"

class QComboBox;

namespace tavio {

class DesktopFrontEnd;
class DeviceExchange;

// "Selezione Porta Seriale": offers the COM ports COM1 to COM32 that exist.
class CPSerialDlg final : public QDialog {
  Q_OBJECT

 public:
  // `portNumber` is the port in use; the scan shows its busy box over this
  // dialog through `exchange`.
  CPSerialDlg(int portNumber, DeviceExchange& exchange, DesktopFrontEnd& frontEnd, PortScan scan);
  ~CPSerialDlg() override;

  // Scans the ports, preselects one and fills the controls; DoModal runs it
  // before showing the dialog.
  void OnInitDialog();
  void ScanSerialPorts();
  // Exchanges m_portName with the list: selects the first item that begins
  // with it (ignoring case), or takes the selected item's text.
  void UpdateData(bool saveAndValidate);
  int DoModal();

  QComboBox* PortList() const { return portList_; }

  std::wstring m_portName;
  std::array<bool, kMaxComPort> m_portPresent{};

 protected:
  // Enter presses the focused button, otherwise does what OK does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnOK();

  int portNumber_;
  DeviceExchange& exchange_;
  DesktopFrontEnd& frontEnd_;
  PortScan scan_;
  QComboBox* portList_ = nullptr;
};

// "COMk" for port k.
std::wstring ComPortName(int port);
// The port that a list text names: "COM2" to "COM32" exactly, anything else 1.
int ComPortNumber(std::wstring_view name);

}  // namespace tavio
