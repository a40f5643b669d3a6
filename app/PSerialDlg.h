#pragma once

#include <QDialog>
#include <array>
#include <map>
#include <string>

#include "link/PortFinder.h"
#include "link/PortMap.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tavio {

class DesktopFrontEnd;
class DeviceExchange;
class Link;

// Controls beside the template's (1019, 1021 and 2): the search button, the
// selected port's name and answer, and what the search found.
inline constexpr int kIdSearchButton = 1090;
inline constexpr int kIdPortName = 1091;
inline constexpr int kIdSearchResult = 1092;

// "Selezione Porta Seriale": offers the COM ports COM1 to COM32 that exist,
// each named by its adapter; "Cerca" finds the port the device answers on.
// Which ports there are and which one holds the device, the port finder
// says; the dialog shows it.
class CPSerialDlg final : public QDialog {
  Q_OBJECT

 public:
  // `portNumber` is the port in use, held through `inUseLink` (asked through
  // it by the search, not opened twice); the finder reaches the ports
  // through `scan`, behind a busy box over this dialog (`exchange`).
  CPSerialDlg(int portNumber, DeviceExchange& exchange, DesktopFrontEnd& frontEnd, PortScan scan,
              Link* inUseLink = nullptr);
  ~CPSerialDlg() override;

  // Scans the ports, preselects one and fills the controls; DoModal runs it
  // before showing the dialog.
  void OnInitDialog();
  // Looks the ports up behind the busy box and lists them.
  void ScanSerialPorts();
  // Exchanges m_portName with the list: selects the first item that begins
  // with it (ignoring case), or takes the selected item's text.
  void UpdateData(bool saveAndValidate);
  int DoModal();

  // "Cerca": looks the ports up afresh (an adapter plugged in meanwhile is
  // listed too) and asks every one, side by side, off the window's thread;
  // shows each one's answer and selects the port when exactly one device
  // answered in script mode.
  void OnSearch();

  QComboBox* PortList() const { return portList_; }
  QLabel* PortNameLabel() const { return portName_; }
  QLabel* SearchResultLabel() const { return searchResult_; }

  std::wstring m_portName;
  std::array<bool, kMaxComPort> m_portPresent{};

 protected:
  // Enter presses the focused button, otherwise does what OK does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnOK();
  // The finder's look at the ports, off the window's thread: a Bluetooth
  // port whose phone is away holds its open for seconds.
  tavio::PortList LookUpPorts();
  // Lists `list`'s ports, keeping the selected one when it is still there.
  void ShowPorts(tavio::PortList list);
  // The selected port's name and answer under the list.
  void ShowSelectedPort();
  // Puts the answer beside the port's name in the list.
  void ShowAnswer(const PortProbe& probe);
  // The item's name and answer, as the list shows them beside "COMk".
  void UpdateItem(int port);
  // Widens the open list to its widest item.
  void FitListWidth();
  // Ports numbered above 32 that the system names, with the hint.
  void ShowHighPorts();

  int portNumber_;
  DeviceExchange& exchange_;
  DesktopFrontEnd& frontEnd_;
  PortFinder finder_;
  Link* inUseLink_;
  QComboBox* portList_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* searchButton_ = nullptr;
  QLabel* portName_ = nullptr;
  QLabel* searchResult_ = nullptr;
  tavio::PortList ports_;  // as last looked up
  std::map<int, PortProbe> answers_;
  QString highPorts_;  // the ports above 32 and how to renumber them
};

// "COMk" for port k.
std::wstring ComPortName(int port);
// The port that a list text names: "COM2" to "COM32" exactly, anything else 1.
int ComPortNumber(std::wstring_view name);

}  // namespace tavio
