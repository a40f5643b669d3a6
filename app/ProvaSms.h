#pragma once

#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/ToolSettings.h"
#include "link/PortFinder.h"
#include "operations/UnitSmsTest.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tavio {

class CProvaSms;

// Opens the GSM modem's link on COM`port`; null, with why in `failure` when
// the system says, when it does not open. A serial link unless a test says
// otherwise.
using ModemLinkOpener = std::function<std::unique_ptr<Link>(int port, std::wstring& failure)>;
ModemLinkOpener SerialModemLinkOpener();

// What the window needs of the rest of the tool.
struct ProvaSmsHost {
  // Which COM ports there are and what is behind them.
  PortScan portScan;
  // The main window's port: the unit's, never offered for the modem (0: none).
  std::function<int()> unitPort;
  // Runs the test with the window's choices, telling the window as it goes;
  // returns when it has ended.
  std::function<void(CProvaSms&)> runTest;
};

// Runs `work` on a thread of its own while this thread keeps serving every
// window, the operator's input included; returns once `work` has ended. For
// waits the operator may cut short, unlike a device exchange (RunBlocking).
void RunServingWindows(const std::function<void()>& work);

// "Prova SMS": the over-the-air check of the unit on the main window's port.
// The operator chooses the modem's port (by its adapter), the wait and, for
// a SIM that holds them not, the service centre and the modem's number;
// "Avvia" reads the modem, then the unit, sends the unit its status command
// and shows the exchange as it goes. The window holds no port: the tool
// runs the test (ProvaSmsHost::runTest) and the window shows it.
class CProvaSms final : public QWidget {
  Q_OBJECT

 public:
  explicit CProvaSms(ProvaSmsHost host, QWidget* parent = nullptr);
  ~CProvaSms() override;

  // The choices as the operator left them.
  SmsModemSetting Choices() const;
  // Looks the ports up again (no port is asked anything).
  void ListPorts();

  // What the run tells the window, on the window's thread.
  void Begin();
  void ShowLine(std::wstring_view line);
  // The modem cannot serve: each reason, in red; the unit was not touched.
  void ShowRefusal(const std::vector<std::wstring>& lines);
  void ShowCountdown(std::chrono::seconds left);
  // The check's verdict, green when right, red otherwise.
  void ShowVerdict(std::wstring_view verdict, bool ok);
  void End();

  // What the check tells from its own thread, handed to the window's.
  UnitSmsTestObserver& Observer();
  // Set by "Interrompi" and by closing the window: the wait ends.
  const std::atomic<bool>& StopRequested() const { return stop_; }
  bool Running() const { return running_; }

  // For tests: the exchange's lines, the countdown and the verdict shown.
  QStringList Lines() const;
  QString Countdown() const;
  QString Verdict() const;
  QPushButton* StartButton() const { return startButton_; }
  QPushButton* StopButton() const { return stopButton_; }
  QComboBox* PortList() const { return portList_; }
  QSpinBox* TimeoutBox() const { return timeoutBox_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class PostingObserver;

  void CreateControls();
  void OnStart();
  void OnStop();
  void UpdateButtons();

  ProvaSmsHost host_;
  std::unique_ptr<PostingObserver> observer_;
  std::atomic<bool> stop_ = false;
  bool running_ = false;
  int storedPort_ = 0;
  QComboBox* portList_ = nullptr;
  QPushButton* searchButton_ = nullptr;
  QSpinBox* timeoutBox_ = nullptr;
  QLineEdit* centreEdit_ = nullptr;
  QLineEdit* numberEdit_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QListWidget* lines_ = nullptr;
  QLabel* countdown_ = nullptr;
  QLabel* verdict_ = nullptr;
};

}  // namespace tavio
