#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DesktopFrontEnd.h"
#include "app/TavioApp.h"
#include "tests/app_operations/RecordingLink.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

// A failed comparison of texts shows the texts (found through QString's own
// namespace, the global one).
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tavio::test {

// A busy box as it was shown: its text and the window it stood over.
struct BusySighting {
  std::wstring text;
  QWidget* owner;
};

// The desktop tool started as the operator starts it, on COM1, with
// tavio-sim registered as COM1 in a private ports folder; the program folder
// (where the firmware files are taken from) is a temporary folder of its own.
// Message boxes are answered by the test; every one is kept.
class ToolUnderTest {
 public:
  // `simArgs` are extra tavio-sim options. The safety net's backup before
  // every overwrite is off unless `backupBeforeWrite` (the device then sees
  // each operation's own sequence); the review before a send follows it
  // unless `reviewBeforeSend` says otherwise. The send asks the module's
  // identity only with `identifyModuleOnSend`.
  explicit ToolUnderTest(std::vector<std::string> simArgs = {}, bool backupBeforeWrite = false,
                         std::optional<bool> reviewBeforeSend = std::nullopt,
                         bool identifyModuleOnSend = false);
  ~ToolUnderTest();
  ToolUnderTest(const ToolUnderTest&) = delete;
  ToolUnderTest& operator=(const ToolUnderTest&) = delete;

  CTavioApp& App() { return *app_; }
  SimProcess& Sim() { return *sim_; }
  std::vector<std::string> Commands() const { return link_.Commands(); }
  // Whether the tool holds its port (COM1) open.
  bool PortOpen() const { return link_.IsOpen(); }
  const std::filesystem::path& ProgramFolder() const { return programFolder_.Path(); }
  // The operator's Documents folder, as the tool is given it.
  const std::filesystem::path& DocumentsFolder() const { return documentsFolder_.Path(); }

  // Runs a menu command through its menu item, as a click would; returns
  // when the command has ended (its dialogs closed).
  void Trigger(unsigned commandId);
  // True when the command's menu item and toolbar button (if any) can be used.
  bool CommandEnabled(unsigned commandId) const;

  // The answer to the next message box that asks a question; boxes with only
  // an OK button are answered OK.
  void AnswerNext(int button) { answers_.push_back(button); }
  // Called with every message box as it is shown, before it is answered.
  void OnMessage(std::function<void(const MessageBoxRequest&)> watcher) {
    messageWatcher_ = std::move(watcher);
  }
  // Real message boxes instead of the test's answers (the test must then
  // press their buttons itself).
  void UseRealMessageBoxes();
  // Back to the test's answers.
  void UseTestAnswers();
  const std::vector<MessageBoxRequest>& Messages() const { return messages_; }

  const std::vector<BusySighting>& BusyBoxes() const { return busyBoxes_; }

  // How the file dialogs are answered from now on (cancelled by default).
  void OnFileDialog(std::function<int(QFileDialog&)> answer) { fileDialog_ = std::move(answer); }

  // From now on the port scan lists COM1, the simulator's, as a port that
  // exists (by default it lists none).
  void ListSimPort() { listSimPort_ = true; }
  // From now on the port scan lists COM`number` too, behind `device` (a
  // port the tool opens through a link of the test's own, as the modem's).
  void ListPort(int number, std::string device) { extraPorts_[number] = std::move(device); }
  // Another tavio-sim with `simArgs`, registered as COM`com` beside COM1 and
  // listed with it by the port scan once ListSimPort was called.
  SimProcess& AddSimPort(int com, std::vector<std::string> simArgs);

  // A value of the simulator's state.txt ("mode", "relay" ...).
  std::string SimState(const std::string& key) const;

 private:
  int Answer(const MessageBoxRequest& request);

  TempDir portsFolder_{"tavio-ports"};
  TempDir programFolder_{"tavio-program"};
  TempDir documentsFolder_{"tavio-documents"};
  std::unique_ptr<SimProcess> sim_;
  std::map<int, std::unique_ptr<SimProcess>> moreSims_;
  RecordingLink link_;
  std::unique_ptr<CTavioApp> app_;
  std::deque<int> answers_;
  std::vector<MessageBoxRequest> messages_;
  std::function<void(const MessageBoxRequest&)> messageWatcher_;
  std::function<int(QFileDialog&)> fileDialog_;
  std::vector<BusySighting> busyBoxes_;
  std::unique_ptr<QObject> busyWatcher_;
  bool listSimPort_ = false;
  std::map<int, std::string> extraPorts_;
};

// A message box as the operator sees it: text, caption, icon and buttons;
// always modal for the whole tool.
struct SeenMessage {
  std::wstring text;
  std::wstring caption;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  bool taskModal = true;

  friend bool operator==(const SeenMessage&, const SeenMessage&) = default;
};
SeenMessage Seen(const MessageBoxRequest& request);
std::vector<SeenMessage> Seen(const std::vector<MessageBoxRequest>& requests);
void PrintTo(const SeenMessage& message, std::ostream* out);

// The boxes of the tool, each with the caption "Tavio".
SeenMessage Information(std::wstring text);
SeenMessage Warning(std::wstring text);
SeenMessage NoIcon(std::wstring text);
SeenMessage Question(std::wstring text);
SeenMessage RetryCancel(std::wstring text);

// The dialog of type `Dialog` that is the active modal window, or null.
template <class Dialog>
Dialog* ActiveDialog() {
  return dynamic_cast<Dialog*>(QApplication::activeModalWidget());
}

// A control of a dialog by its number.
template <class Control>
Control* ControlOf(const QWidget* dialog, int id) {
  return dialog->findChild<Control*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// The text of a static control of `dialog`.
QString StaticText(const QWidget* dialog, int id);

// What RunProgram gives when the program did not end.
inline constexpr int kHung = 99;
// Runs the application's event loop, as the program does after start-up,
// until the program ends; kHung when it does not end within `limit`.
int RunProgram(std::chrono::milliseconds limit = std::chrono::seconds(90));

// Lets the tool run until `done` holds or `seconds` have passed, its events
// handled with a wait of at most `eventWaitMs` for each round (a test's own
// pace); whether it held.
bool RunEventsUntil(const std::function<bool()>& done, double seconds, int eventWaitMs);

}  // namespace tavio::test
