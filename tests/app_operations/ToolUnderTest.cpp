#include "tests/app_operations/ToolUnderTest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <sstream>

#include "app/MainFrame.h"
#include "app/MessageBox.h"
#include "app/Popup.h"
#include "config/ToolSettings.h"

namespace tavio::test {
namespace {

// Notes every busy box as it appears.
class BusyWatcher final : public QObject {
 public:
  explicit BusyWatcher(std::vector<BusySighting>& sightings) : sightings_(sightings) {}

 protected:
  // Installed on the application object, so it sees the events of widgets of every kind; the cast
  // picks out the busy boxes. Text and parent are noted at Show because the box may be gone when
  // the test looks.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* popup = dynamic_cast<CPopup*>(watched)) {
        sightings_.push_back(BusySighting{popup->m_text, popup->parentWidget()});
      }
    }
    // False passes the event on; true would keep the box from handling its own Show event.
    return false;
  }

 private:
  // The list belongs to ToolUnderTest and must outlive the watcher.
  std::vector<BusySighting>& sightings_;
};

}  // namespace

SeenMessage Seen(const MessageBoxRequest& request) {
  return SeenMessage{request.text, request.caption, MessageBoxIcon(request.flags),
                     MessageBoxButtons(request.flags), (request.flags & kMbTaskModal) != 0};
}

std::vector<SeenMessage> Seen(const std::vector<MessageBoxRequest>& requests) {
  std::vector<SeenMessage> seen;
  for (const MessageBoxRequest& request : requests) {
    seen.push_back(Seen(request));
  }
  return seen;
}

// GoogleTest finds this function by its name and uses it to print a message in a failed
// comparison. The stream is set back to decimal after the buttons, so later numbers are not
// printed in hex.
void PrintTo(const SeenMessage& message, std::ostream* out) {
  *out << "{\"" << QString::fromStdWString(message.text).toStdString() << "\", caption \""
       << QString::fromStdWString(message.caption).toStdString() << "\", icon " << message.icon
       << ", buttons 0x" << std::hex << message.buttons.toInt() << std::dec
       << (message.taskModal ? "" : ", not modal") << "}";
}

SeenMessage Information(std::wstring text) {
  return {std::move(text), L"Tavio", QMessageBox::Information, QMessageBox::Ok};
}

SeenMessage Warning(std::wstring text) {
  return {std::move(text), L"Tavio", QMessageBox::Warning, QMessageBox::Ok};
}

SeenMessage NoIcon(std::wstring text) {
  return {std::move(text), L"Tavio", QMessageBox::NoIcon, QMessageBox::Ok};
}

SeenMessage Question(std::wstring text) {
  return {std::move(text), L"Tavio", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No};
}

SeenMessage RetryCancel(std::wstring text) {
  return {std::move(text), L"Tavio", QMessageBox::Warning,
          QMessageBox::Retry | QMessageBox::Cancel};
}

int RunProgram(std::chrono::milliseconds limit) {
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(kHung); });
  watchdog.start(limit);
  return QCoreApplication::exec();
}

QString StaticText(const QWidget* dialog, int id) {
  const auto* control = ControlOf<QLabel>(dialog, id);
  // A missing control gives a text such as "<no control 1030>", so the comparison fails with the
  // id in view instead of crashing on null.
  return control == nullptr ? QStringLiteral("<no control %1>").arg(id) : control->text();
}

ToolUnderTest::ToolUnderTest(std::vector<std::string> simArgs, bool backupBeforeWrite,
                             std::optional<bool> reviewBeforeSend, bool identifyModuleOnSend) {
  std::vector<std::string> args{"--com", "1", "--ports-dir", portsFolder_.Path().string()};
  args.insert(args.end(), simArgs.begin(), simArgs.end());
  sim_ = std::make_unique<SimProcess>(std::move(args));
  // The tool finds COM1 in the private ports folder.
  qputenv("TAVIO_PORTS_DIR", portsFolder_.Path().string().c_str());

  AppEnvironment environment{
      programFolder_.Path() / "tavio",
      [this] { return std::optional<std::filesystem::path>(documentsFolder_.Path()); },
      PortScan{[this] {
                 ComPortTable table;
                 if (listSimPort_) {
                   table[1] = sim_->DevicePath();
                   for (const auto& [com, sim] : moreSims_) {
                     table[com] = sim->DevicePath();
                   }
                 }
                 for (const auto& [number, device] : extraPorts_) {
                   table[number] = device;
                 }
                 return table;
               },
               {},
               [](int, const std::string&) { return true; }},
      [this](QFileDialog& dialog) {
        return fileDialog_ ? fileDialog_(dialog) : static_cast<int>(QDialog::Rejected);
      },
  };
  // Set either way: under Wine the registry is shared by the cases.
  WriteBackupBeforeWriteSetting(backupBeforeWrite);
  WriteReviewBeforeSendSetting(reviewBeforeSend.value_or(backupBeforeWrite));
  WriteIdentifyModuleOnSendSetting(identifyModuleOnSend);
  app_ = std::make_unique<CTavioApp>(link_, std::move(environment));
  UseTestAnswers();
  busyWatcher_ = std::make_unique<BusyWatcher>(busyBoxes_);
  qApp->installEventFilter(busyWatcher_.get());

  if (!app_->InitInstance()) {
    ADD_FAILURE() << "the tool did not start";
  }
  // A good start shows no message: COM1 was found and opened.
  for (const MessageBoxRequest& message : messages_) {
    ADD_FAILURE() << "message at start: " << QString::fromStdWString(message.text).toStdString();
  }
  messages_.clear();
}

ToolUnderTest::~ToolUnderTest() {
  qApp->removeEventFilter(busyWatcher_.get());
  // Destroyed here, ahead of the members its link, hook and callbacks still refer to, and while
  // the simulator is running.
  app_.reset();
  qunsetenv("TAVIO_PORTS_DIR");
}

int ToolUnderTest::Answer(const MessageBoxRequest& request) {
  messages_.push_back(request);
  if (messageWatcher_) {
    messageWatcher_(request);
  }
  // Boxes with only an OK button are answered at once and take nothing from the queue, so tests
  // queue answers for real choices only.
  const unsigned buttons = request.flags & kMbButtonMask;
  if (buttons == kMbOk) {
    return kIdOk;
  }
  if (answers_.empty()) {
    // The test is marked failed, but the refusing answer still lets the operation come to an end
    // instead of hanging.
    ADD_FAILURE() << "unexpected question: " << QString::fromStdWString(request.text).toStdString();
    return buttons == kMbYesNo ? kIdNo : kIdCancel;
  }
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void ToolUnderTest::UseRealMessageBoxes() {
  app_->Front().SetMessageBoxHook({});
}

void ToolUnderTest::UseTestAnswers() {
  app_->Front().SetMessageBoxHook(
      [this](const MessageBoxRequest& request) { return Answer(request); });
}

void ToolUnderTest::Trigger(unsigned commandId) {
  QAction* action = app_->MainWindow()->Action(commandId);
  // A failed ASSERT leaves only this function, so the calling test goes on after it.
  ASSERT_NE(action, nullptr) << "no menu item " << commandId;
  action->trigger();
}

bool ToolUnderTest::CommandEnabled(unsigned commandId) const {
  const CMainFrame* frame = app_->MainWindow();
  QAction* action = frame->Action(commandId);
  if (action == nullptr || !action->isEnabled()) {
    return false;
  }
  // The toolbar button is enabled with its action; check what is on screen.
  if (QWidget* button = frame->ToolBar()->widgetForAction(action)) {
    return button->isEnabled();
  }
  return true;
}

SimProcess& ToolUnderTest::AddSimPort(int com, std::vector<std::string> simArgs) {
  std::vector<std::string> args{"--com", std::to_string(com), "--ports-dir",
                                portsFolder_.Path().string()};
  args.insert(args.end(), simArgs.begin(), simArgs.end());
  auto& sim = moreSims_[com];
  sim = std::make_unique<SimProcess>(std::move(args));
  return *sim;
}

std::string ToolUnderTest::SimState(const std::string& key) const {
  // The file is read anew at each call, so a script can poll it for a change.
  std::istringstream lines(sim_->ReadStateFile("state.txt"));
  for (std::string line; std::getline(lines, line);) {
    // The "=" keeps a key from matching a longer one that begins alike. For "relay", the line
    // "relay=1" gives "1"; a key that is not there gives an empty string.
    if (line.starts_with(key + "=")) {
      return line.substr(key.size() + 1);
    }
  }
  return {};
}

bool RunEventsUntil(const std::function<bool()>& done, double seconds, int eventWaitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > static_cast<qint64>(seconds * 1000)) {
      return false;
    }
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, eventWaitMs);
  }
  return true;
}

}  // namespace tavio::test
