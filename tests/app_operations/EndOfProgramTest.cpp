// The end of the program: a close request while a device operation runs waits
// for the operation's end, with its messages shown; otherwise Esci ends the
// program at once, whatever other windows of the tool are open.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <fstream>

#include "app/AggiornaFW.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/Popup.h"
#include "app/SessionEnd.h"
#include "app/Traccia.h"
#include "operations/FirmwareFiles.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/app_operations/UiScript.h"

namespace tavio::test {
namespace {

// The ways an operator asks the program to end.
enum class CloseRequest { CloseBox, MenuExit };

// Serves both as the suffix of the parameterised test names and as the text printed for a failing
// parameter, so the two agree.
std::string Name(CloseRequest request) {
  return request == CloseRequest::CloseBox ? "CloseBox" : "MenuExit";
}

void PrintTo(CloseRequest request, std::ostream* out) {
  *out << Name(request);
}

// The two ways differ in timing. The close event is posted, so it is handled when the event loop
// next runs, and Qt then deletes it, which is why it is allocated with new. The menu action runs
// during the call.
void RequestClose(ToolUnderTest& tool, CloseRequest request) {
  CMainFrame* frame = tool.App().MainWindow();
  if (request == CloseRequest::CloseBox) {
    // What the window system sends for the close box and Alt+F4.
    QCoreApplication::postEvent(frame->windowHandle(), new QCloseEvent);
  } else {
    frame->Action(kCmdAppExit)->trigger();
  }
}

// The script steps use this as their sign that a device operation is in progress.
bool BusyBoxShown(ToolUnderTest& tool) {
  return tool.App().Front().BusyBox() != nullptr;
}

class CloseDuringOperationTest : public testing::TestWithParam<CloseRequest> {};

TEST_P(CloseDuringOperationTest, SendFinishesShowsItsOutcomeThenTheProgramEnds) {
  ToolUnderTest tool;
  // The outcome has to appear as a real QMessageBox, because the script finds it as the active
  // dialog and clicks it.
  tool.UseRealMessageBoxes();
  // The steps write to these locals by reference; they are declared outside the script and read
  // once RunProgram has returned.
  bool visibleAfterRequest = false;
  QString outcome;
  std::string modeAtOutcome;

  UiScript operatorSteps;
  // The send is itself a script step, so it starts inside the event loop that RunProgram runs. The
  // later steps then act while that operation is still going on.
  operatorSteps.Do("Invio dati configurazione", [&] { tool.Trigger(kCmdSendConfiguration); })
      .Then(
          "the busy box", [&] { return BusyBoxShown(tool); },
          [&] { RequestClose(tool, GetParam()); })
      .Then(
          "the request taken", [&] { return BusyBoxShown(tool); },
          [&] { visibleAfterRequest = tool.App().MainWindow()->isVisible(); },
          std::chrono::seconds(1))
      .Then(
          "the outcome message", [] { return ActiveDialog<QMessageBox>(); },
          [&] {
            auto* box = ActiveDialog<QMessageBox>();
            outcome = box->text();
            modeAtOutcome = tool.SimState("mode");
            box->button(QMessageBox::Ok)->click();
          });
  operatorSteps.Start();

  // An expectation and not an assertion, so that if the program does not end, the script's own
  // failure text is still reported below.
  EXPECT_EQ(RunProgram(), 0) << "the program did not end";
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  EXPECT_TRUE(visibleAfterRequest);
  EXPECT_EQ(outcome, QStringLiteral("Invio configurazione eseguito con successo"));
  EXPECT_EQ(modeAtOutcome, "script");
  EXPECT_FALSE(tool.App().MainWindow()->isVisible());
  // The command that starts the script is the last one of a send, so the close request did not cut
  // the send short.
  EXPECT_EQ(tool.Commands().back(), "AT#execscr\r");
}

TEST_P(CloseDuringOperationTest, FirmwareUpdateRunsItsDialogToTheEndThenTheProgramEnds) {
  ToolUnderTest tool;
  // Puts a file of 700 bytes under each name the update knows into the program folder, so that
  // there is something to upload.
  for (const FirmwareFile& file : FirmwareFiles) {
    std::ofstream(tool.ProgramFolder() / file.name, std::ios::binary) << std::string(700, 'x');
  }
  // The script has no step for a message box, so the Yes is given beforehand.
  tool.AnswerNext(kIdYes);
  QString finalLog;
  std::string modeAtEnd;

  UiScript operatorSteps;
  operatorSteps.Do("Aggiornamento firmware", [&] { tool.Trigger(kCmdFirmwareUpdate); })
      .Then(
          "the busy box", [&] { return BusyBoxShown(tool); },
          [&] { RequestClose(tool, GetParam()); })
      .Then(
          "the firmware dialog", [] { return ActiveDialog<CAggiornaFW>(); },
          [] { ControlOf<QPushButton>(ActiveDialog<CAggiornaFW>(), 1)->click(); })
      .Then(
          "the upload's end",
          [] {
            // The condition may be tried while no such dialog is active, so the pointer is tested
            // before the button is looked up. Button 2 becoming enabled is taken as the end of the
            // upload.
            auto* dialog = ActiveDialog<CAggiornaFW>();
            return dialog != nullptr && ControlOf<QPushButton>(dialog, 2)->isEnabled();
          },
          [&] {
            // Log and mode are read before the click on button 2, which closes the dialog and lets
            // the pending end of the program go ahead.
            auto* dialog = ActiveDialog<CAggiornaFW>();
            finalLog = ControlOf<QPlainTextEdit>(dialog, 1033)->toPlainText();
            modeAtEnd = tool.SimState("mode");
            ControlOf<QPushButton>(dialog, 2)->click();
          });
  operatorSteps.Start();

  EXPECT_EQ(RunProgram(), 0) << "the program did not end";
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  // Only the end is compared, since the log also holds the lines of the steps before it.
  EXPECT_TRUE(finalLog.endsWith(QStringLiteral("Aggiornamento firmware eseguito con successo\n")))
      << finalLog.toStdString();
  EXPECT_EQ(modeAtEnd, "script");
  EXPECT_FALSE(tool.App().MainWindow()->isVisible());
}

// Both tests of the fixture run once for each request, which makes four cases.
INSTANTIATE_TEST_SUITE_P(Requests, CloseDuringOperationTest,
                         testing::Values(CloseRequest::CloseBox, CloseRequest::MenuExit),
                         [](const auto& info) { return Name(info.param); });

TEST(EndOfProgramTest, ExitEndsTheProgramAtOnceWithTheTraceWindowOpen) {
  ToolUnderTest tool;
  tool.Trigger(kCmdViewTrace);
  // Without a visible trace window the rest would prove nothing about its effect on the exit.
  ASSERT_TRUE(tool.App().TraceWindow()->isVisible());

  // The zero timer fires once RunProgram has the event loop running, so the exit is requested
  // inside the loop and not before it starts.
  QTimer::singleShot(0, [&] { tool.Trigger(kCmdAppExit); });
  EXPECT_EQ(RunProgram(std::chrono::seconds(10)), 0) << "the trace window kept the program";
  // Neither opening the trace window nor leaving the program may talk to the device.
  EXPECT_TRUE(tool.Commands().empty());
}

TEST(EndOfProgramTest, CloseBoxEndsTheProgramAtOnceWhenNothingRuns) {
  ToolUnderTest tool;
  // Two turns of the event loop are involved: the timer fires first, and the close event it posts
  // is delivered afterwards.
  QTimer::singleShot(0, [&] { RequestClose(tool, CloseRequest::CloseBox); });
  EXPECT_EQ(RunProgram(std::chrono::seconds(10)), 0);
  EXPECT_FALSE(tool.App().MainWindow()->isVisible());
}

// A request of the session manager to end the desktop session, noting what
// the tool's hook did with it.
class RecordedSessionEnd final : public SessionEndRequest {
 public:
  explicit RecordedSessionEnd(bool allowsInteraction) : allowsInteraction_(allowsInteraction) {}
  bool AllowsInteraction() override {
    // Noted whatever the answer is, so a test can tell a hook that asked and was denied from one
    // that did not ask.
    asked = true;
    return allowsInteraction_;
  }
  void Cancel() override { cancelled = true; }

  bool asked = false;
  bool cancelled = false;

 private:
  bool allowsInteraction_;
};

TEST(EndOfProgramTest, TheSessionEndIsRefusedOnlyWhileAnOperationRuns) {
  ToolUnderTest tool;
  const SessionEndHook& hook = tool.App().SessionEnd();
  // With no operation running the hook must neither cancel nor even ask for interaction.
  RecordedSessionEnd before(true);
  hook.Answer(before);
  EXPECT_FALSE(before.cancelled);
  EXPECT_FALSE(before.asked) << "nothing to refuse: the session manager is not held up";

  RecordedSessionEnd during(true);
  RecordedSessionEnd duringWithoutInteraction(false);
  UiScript operatorSteps;
  operatorSteps.Then(
      "the busy box", [&] { return BusyBoxShown(tool); },
      [&] {
        // Both requests are answered within the same operation and differ only in the permission.
        // The first is asked, allows interaction and is cancelled; the second is asked, denies it
        // and must be left uncancelled.
        hook.Answer(during);
        hook.Answer(duringWithoutInteraction);
      });
  operatorSteps.Start();
  // Clearing the log serves here simply as an operation that shows the busy box. The script is
  // already started, and its step runs before Trigger returns.
  tool.Trigger(kCmdClearLog);
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  EXPECT_TRUE(during.cancelled);
  EXPECT_TRUE(duringWithoutInteraction.asked);
  EXPECT_FALSE(duringWithoutInteraction.cancelled) << "the session manager did not allow it";

  // A new object is needed because the flags are not reset between answers. It shows that the
  // refusal ends together with the operation.
  RecordedSessionEnd after(true);
  hook.Answer(after);
  EXPECT_FALSE(after.cancelled);
}

}  // namespace
}  // namespace tavio::test
