#pragma once

// Helpers of the desktop tool's GUI tests: a link that records how the port
// is opened, answers for message boxes, a started application on a fake
// system, and a way to act on a modal dialog once it is open.

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/AppEnvironment.h"
#include "app/DesktopFrontEnd.h"
#include "app/TavioApp.h"
#include "link/Link.h"

namespace tavio::test {

// A link whose port opens unless its number is listed as failing; every
// OpenCOM and CloseCOM is recorded ("OpenCOM 5 115200", "CloseCOM").
class PortLink final : public Link {
 public:
  std::set<int> failingPorts;
  std::string lastError;
  std::vector<std::string> calls;

  int OpenCOM(std::uint8_t port, std::uint32_t baud) override;
  void CloseCOM() override;
  int InviaComando(std::span<char>, std::int32_t&, std::int32_t, std::string_view) override;
  int LeggiFile(std::span<char>, std::int32_t&, std::int32_t) override;
  int InviaFile(std::span<char>, std::int32_t&, std::int32_t, std::string_view,
                std::string_view) override;
  int InviaFileBin(std::span<char>, std::int32_t&, std::int32_t, std::string_view,
                   std::span<const std::uint8_t>) override;
  std::string LastError() const override { return lastError; }
};

// Records every message box and answers it: from the queued answers first,
// then with OK (Yes for a question).
class MessageRecorder {
 public:
  explicit MessageRecorder(DesktopFrontEnd& frontEnd);
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  void Answer(int button) { answers_.push_back(button); }
  // Runs while a box is "shown", e.g. to look at the windows behind it.
  void OnShow(std::function<void(const MessageBoxRequest&)> action) { onShow_ = std::move(action); }

  const std::vector<MessageBoxRequest>& Messages() const { return messages_; }
  void Clear() { messages_.clear(); }

 private:
  DesktopFrontEnd& frontEnd_;
  std::deque<int> answers_;
  std::function<void(const MessageBoxRequest&)> onShow_;
  std::vector<MessageBoxRequest> messages_;
};

// Settings in a private folder for the whole test program; call before
// anything reads them.
void UsePrivateSettings();
// Writes (or, with 0, removes) the stored port, through Qt's settings: the
// store the tool shares with tavio-cli.
void StorePortSetting(int port);
int StoredPortSetting();

// The fake system of a test: executable /opt/tavio/bin/tavio (so the program
// name is "Tavio"), a temporary Documents folder, the given ports present
// (COMk behind /dev/ttyFAKEk) with the given adapters and search answers
// (`probe` is given the numbers of the ports asked), and file dialogs
// answered by `fileDialog` (cancelled when empty). With `realPorts` set, the
// ports are those it finds instead (the port map of the test's ports folder).
struct FakeSystem {
  QTemporaryDir documents;
  std::set<int> presentPorts;
  std::map<int, PortAdapter> adapters;
  std::function<std::vector<PortProbe>(std::span<const int>, const ProbeRequest&)> probe;
  std::optional<PortScan> realPorts;
  bool documentsFail = false;
  std::function<int(QFileDialog&)> fileDialog;

  AppEnvironment Environment();
};

// An application started on a fake system with recorded messages.
struct StartedApp {
  FakeSystem system;
  PortLink link;
  std::unique_ptr<CTavioApp> app;
  std::unique_ptr<MessageRecorder> messages;
  bool started = false;

  StartedApp();
  // Runs the start-up; prepare the link, the system and the answers before.
  void Start();
};

// Acts on the first visible modal dialog of type T once it is open (polling,
// so that it also works when the code pumps events before showing it). The
// action must close the dialog.
template <class T>
void WhenModal(std::function<void(T&)> action) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        dialog != nullptr && dialog->isVisible()) {
      timer->stop();
      timer->deleteLater();
      action(*dialog);
    }
  });
  timer->start();
}

}  // namespace tavio::test
