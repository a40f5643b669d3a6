// Test mode: the reading loop, its stop, the relay commands and a failing query.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "app/CommandIds.h"
#include "app/DeviceCommands.h"
#include "app/Stato.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/app_operations/UiScript.h"

namespace tavio::test {
namespace {

using Clock = std::chrono::steady_clock;

// The enabled buttons of the test-mode dialog, by number.
std::vector<int> EnabledButtons(const CStato* dialog) {
  // The ids are probed in this fixed order, so the result can be compared with a list element by
  // element. Button 3 disabled and the rest enabled gives {4, 1024, 1023, 2}.
  std::vector<int> enabled;
  for (int id : {4, 3, 1024, 1023, 2}) {
    if (ControlOf<QPushButton>(dialog, id)->isEnabled()) {
      enabled.push_back(id);
    }
  }
  return enabled;
}
// Both lists must keep the probing order of EnabledButtons, or the comparisons fail even when the
// right buttons are enabled.
const std::vector<int> kIdle{4, 1024, 1023, 2};
const std::vector<int> kReading{3};

// The dialog is looked up at each click, so a step holds no pointer from an earlier one. Qt
// ignores click() on a disabled button, so a click made too early is lost without an error.
void Click(int id) {
  ControlOf<QPushButton>(ActiveDialog<CStato>(), id)->click();
}

// Script conditions may run while no test-mode dialog is active. The empty string then matches
// neither "Cont = " nor the idle text, so the step just keeps waiting.
QString Status() {
  const CStato* dialog = ActiveDialog<CStato>();
  return dialog == nullptr ? QString() : StaticText(dialog, 1030);
}

// True once the status line counts at least `passes` passes.
bool Counted(int passes) {
  const QString status = Status();
  // "Cont = " is seven characters, so "Cont = 12" yields 12, and text that is not a number yields
  // 0. The comparison is >= because the count may move on by more than one between two looks.
  return status.startsWith(QStringLiteral("Cont = ")) && status.mid(7).toInt() >= passes;
}

// The text comparison must come first: it holds only when a dialog exists, which keeps
// EnabledButtons from being called with null. The buttons are checked too, so that the next step's
// click finds them enabled.
bool Idle() {
  return Status() == QStringLiteral("Selezionare azione ...") &&
         EnabledButtons(ActiveDialog<CStato>()) == kIdle;
}

// One enabled command is enough for true, so the negated result means that all of them are
// disabled.
bool AnyDeviceCommandEnabled(const ToolUnderTest& tool) {
  return std::any_of(kDeviceCommands.begin(), kDeviceCommands.end(),
                     [&](unsigned id) { return tool.CommandEnabled(id); });
}

TEST(TestModeTest, ReadsPassAfterPassStopsAndSwitchesTheRelay) {
  ToolUnderTest tool;
  // Kept as a bare address for a comparison after the dialog has closed; it must not be
  // dereferenced.
  const void* dialogSeen = nullptr;
  QString title;
  std::vector<int> buttonsOnOpening;
  QString statusOnOpening;
  std::vector<QString> fieldsOnOpening;
  bool commandsDisabledMeanwhile = false;
  bool secondOperationRefused = false;
  std::vector<QString> fieldsWhileReading;
  std::vector<int> buttonsWhileReading;
  Clock::time_point stopPressed;
  Clock::duration stopSeenAfter{};
  QString outputAfterDistacco;
  // The expected result is an empty list, so the start value of -1 makes the check fail if the
  // watcher never runs. The Critical icon below serves the same end, as NoIcon is expected.
  std::vector<int> buttonsDuringRelayCommand{-1};
  QMessageBox::Icon relayBoxIcon = QMessageBox::Critical;
  QString relayBoxTitle;
  QString relayBoxText;

  // The watcher runs inside the message hook, before the box is answered, so it sees the buttons
  // while the relay command is still waiting for its message.
  tool.OnMessage([&](const MessageBoxRequest&) {
    buttonsDuringRelayCommand = EnabledButtons(ActiveDialog<CStato>());
  });

  UiScript operatorSteps;
  operatorSteps
      .Then(
          "the test-mode dialog", [] { return ActiveDialog<CStato>(); },
          [&] {
            const CStato* dialog = ActiveDialog<CStato>();
            dialogSeen = dialog;
            title = dialog->windowTitle();
            buttonsOnOpening = EnabledButtons(dialog);
            statusOnOpening = StaticText(dialog, 1030);
            // The order is input, output, operator and signal, the same as in the expected lists
            // below, not the numeric order of the ids.
            for (int id : {1026, 1027, 1029, 1028}) {
              fieldsOnOpening.push_back(StaticText(dialog, id));
            }
            commandsDisabledMeanwhile = !AnyDeviceCommandEnabled(tool);
            // Refused, not queued: nothing goes to the device.
            const std::size_t sent = tool.Commands().size();
            // Called directly instead of through the menu item, so the refusal is seen in the
            // application itself and not just in the disabled action.
            tool.App().OnReadLog();
            secondOperationRefused = tool.Commands().size() == sent && tool.Messages().empty();
            // Comes last in the step, because this click starts the reading and so changes the
            // buttons, status and fields noted above.
            Click(4);
          })
      .Then(
          "three passes", [] { return Counted(3); },
          [&] {
            const CStato* dialog = ActiveDialog<CStato>();
            for (int id : {1026, 1027, 1029, 1028}) {
              fieldsWhileReading.push_back(StaticText(dialog, id));
            }
            buttonsWhileReading = EnabledButtons(dialog);
            // The close box does nothing while reading: the loop runs inside the dialog.
            ActiveDialog<CStato>()->close();
            // Taken before the click, so the measured time includes whatever the click itself
            // waits for.
            stopPressed = Clock::now();
            Click(3);
          })
      .Then("idle after the stop", Idle,
            [&] {
              stopSeenAfter = Clock::now() - stopPressed;
              Click(1024);
            })
      .Then(
          "the relay switched on", [&] { return Idle() && tool.SimState("relay") == "1"; },
          [] { Click(4); })
      .Then(
          "one pass after the relay command", [] { return Counted(1); },
          [&] {
            // Waiting for a counted pass makes this the value of a query sent after the relay had
            // switched, not one left from the first run.
            outputAfterDistacco = StaticText(ActiveDialog<CStato>(), 1027);
            Click(3);
          })
      .Then("idle again", Idle,
            [&] {
              // From here the message hook is empty, so the next box is a real one that the
              // following step must close. It also leaves no entry in Messages().
              tool.UseRealMessageBoxes();
              Click(1023);
            })
      .Then(
          "the relay command's message box", [] { return ActiveDialog<QMessageBox>(); },
          [&] {
            auto* box = ActiveDialog<QMessageBox>();
            relayBoxIcon = box->icon();
            relayBoxTitle = box->windowTitle();
            relayBoxText = box->text();
            // The icon, title and text are read before this click, since it closes the box.
            box->button(QMessageBox::Ok)->click();
          })
      .Then(
          "the relay switched off", [&] { return Idle() && tool.SimState("relay") == "0"; },
          [] { Click(2); });
  // The script has to be started before Trigger, which returns only when test mode has ended; the
  // steps run in the meantime.
  operatorSteps.Start();
  tool.Trigger(kCmdTestMode);

  // The checks below rest on values the steps filled in, so a script that stalled ends the test
  // here with the name of its failure.
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  EXPECT_EQ(title, QStringLiteral("Stato Tavio"));
  EXPECT_EQ(buttonsOnOpening, kIdle);
  EXPECT_EQ(statusOnOpening, QStringLiteral("Selezionare azione ..."));
  // Four empty strings: nothing is shown until the first reading.
  EXPECT_EQ(fieldsOnOpening, std::vector<QString>(4));
  EXPECT_TRUE(commandsDisabledMeanwhile);
  EXPECT_TRUE(secondOperationRefused);

  // Input 1, relay off, the operator, and level 18: -77 dBm with four marks.
  EXPECT_EQ(fieldsWhileReading,
            (std::vector<QString>{QStringLiteral("ALTO"), QStringLiteral("ASSENTE"),
                                  QStringLiteral("Rete Demo"), QStringLiteral(" -77 dBm - OOOO")}));
  EXPECT_EQ(buttonsWhileReading, kReading);
  // Seen after the running pause or exchange: well within a couple of seconds.
  EXPECT_LT(stopSeenAfter, std::chrono::milliseconds(2500));
  EXPECT_EQ(outputAfterDistacco, QStringLiteral("PRESENTE"));

  // No button works while a relay command runs.
  EXPECT_EQ(buttonsDuringRelayCommand, std::vector<int>{});
  // Only the first relay command is listed, as the second one's message went to the real box
  // checked next.
  EXPECT_EQ(Seen(tool.Messages()),
            std::vector<SeenMessage>{NoIcon(L"Comando \"Distacco\" eseguito con successo")});
  EXPECT_EQ(relayBoxIcon, QMessageBox::NoIcon);
  EXPECT_EQ(relayBoxTitle, QStringLiteral("Tavio"));
  EXPECT_EQ(relayBoxText, QStringLiteral("Comando \"Ripristino\" eseguito con successo"));
  const auto distaccoBusy =
      std::find_if(tool.BusyBoxes().begin(), tool.BusyBoxes().end(), [](const BusySighting& b) {
        return b.text == L"Invio comando \"Distacco\" in corso ...\nAttendere";
      });
  ASSERT_NE(distaccoBusy, tool.BusyBoxes().end());
  // The busy box must belong to the test-mode dialog, so its parent's address is compared with the
  // one noted on opening.
  EXPECT_EQ(static_cast<const void*>(distaccoBusy->owner), dialogSeen);

  const std::vector<std::string>& sent = tool.Commands();
  // Guards the range of four taken below, which would run past the end of a shorter list.
  ASSERT_GE(sent.size(), 4u);
  // "vivo" is sent once on entry, and the other three make up the first pass.
  EXPECT_EQ((std::vector<std::string>(sent.begin(), sent.begin() + 4)),
            (std::vector<std::string>{"vivo\r", "check\r", "cops\r", "csq\r"}));
  EXPECT_NE(std::find(sent.begin(), sent.end(), "distacco\r"), sent.end());
  // The last step only closes the dialog, so the second relay command stays the last one sent.
  EXPECT_EQ(sent.back(), "ripristino\r");
  // The simulator's own log shows that the commands were carried out, not merely sent.
  const std::string deviceLog = tool.Sim().ReadStateFile("log.txt");
  EXPECT_NE(deviceLog.find("DISTACCO da seriale"), std::string::npos);
  EXPECT_NE(deviceLog.find("RIPRISTINO da seriale"), std::string::npos);
  EXPECT_FALSE(ActiveDialog<CStato>());
  EXPECT_TRUE(tool.CommandEnabled(kCmdTestMode));
  EXPECT_TRUE(tool.CommandEnabled(kCmdReadLog));
}

TEST(TestModeTest, AQueryThatFailsTwiceAsksRetryOrCancelAndCancelEndsTestMode) {
  ToolUnderTest tool({"--error", "csq"});
  std::vector<QString> statusAtEachBox;
  std::vector<QString> fieldsAtLastBox;
  tool.OnMessage([&](const MessageBoxRequest&) {
    const CStato* dialog = ActiveDialog<CStato>();
    statusAtEachBox.push_back(StaticText(dialog, 1030));
    // Each box replaces the fields of the one before, so those of the second box remain.
    fieldsAtLastBox.clear();
    for (int id : {1026, 1027, 1029, 1028}) {
      fieldsAtLastBox.push_back(StaticText(dialog, id));
    }
  });
  // The answers are used up in order: Retry for the first box, Cancel for the second. A third
  // question would find none left and fail the test.
  tool.AnswerNext(kIdRetry);
  tool.AnswerNext(kIdCancel);

  UiScript operatorSteps;
  // One step is enough, because the boxes are answered by the hook and Cancel closes the dialog.
  operatorSteps.Then(
      "the test-mode dialog", [] { return ActiveDialog<CStato>(); }, [] { Click(4); });
  operatorSteps.Start();
  tool.Trigger(kCmdTestMode);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  const SeenMessage failed = RetryCancel(L"Errore nella lettura del livello segnale");
  EXPECT_EQ(Seen(tool.Messages()), (std::vector<SeenMessage>{failed, failed}));
  // No pass was completed; the fields of the queries that answered are shown.
  EXPECT_EQ(statusAtEachBox, (std::vector<QString>(2, QStringLiteral("Lettura in corso ..."))));
  EXPECT_EQ(fieldsAtLastBox,
            (std::vector<QString>{QStringLiteral("ALTO"), QStringLiteral("ASSENTE"),
                                  QStringLiteral("Rete Demo"), QString()}));
  // Each pass: the two answered queries, then the failing one tried twice.
  const std::vector<std::string> pass{"check\r", "cops\r", "csq\r", "csq\r"};
  // One "vivo" and two passes of four make nine commands. Retry starts again from "check" instead
  // of repeating "csq" alone, which is why the whole pass is inserted twice.
  std::vector<std::string> expected{"vivo\r"};
  expected.insert(expected.end(), pass.begin(), pass.end());
  expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(tool.Commands(), expected);
  // Cancel closed the dialog straight from reading, and ended the operation.
  EXPECT_FALSE(ActiveDialog<CStato>());
  EXPECT_TRUE(tool.CommandEnabled(kCmdTestMode));
}

}  // namespace
}  // namespace tavio::test
