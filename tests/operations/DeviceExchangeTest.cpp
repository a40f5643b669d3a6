/*
 * Checks the order of commands, pauses and busy texts with which DeviceExchange moves a device
 * between script mode and AT mode. The table cases queue replies on the fixture's link, run one
 * mode step and compare the recorded timeline. Further tests cover the command and reply buffer,
 * the flags and captions of message boxes and the lifetime of BusyBox. The last one measures
 * SteadyClock against real time.
 */
#include <chrono>
#include <functional>
#include <string>

#include "operations/DeviceExchange.h"
#include "tests/operations/DeviceFixture.h"

namespace tavio::test {
namespace {

// One mode sequence run against a scripted device.
struct ModeCase {
  std::string name;
  std::function<bool(DeviceExchange&)> step;
  Replies replies;
  Lines expected;
  // The step's return value, which is apart from the timeline: a failed step still has its
  // commands and pauses recorded.
  bool succeeds;
};
void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.name;
}

// EnterAtMode puts this on the second line of the busy text, and only once AT mode is reached; the
// failing cases end without it.
const std::wstring kActivity = L"Invio dati ...";
const std::string kWatchdog = "InviaComando watchdog\\r timeout=3 expected=OK cleared";
// This command waits for "--->stop" instead of "OK", the text that the script route's last reply
// carries.
const std::string kStop = "InviaComando stop\\r timeout=3 expected=--->stop cleared";

bool Ensure(DeviceExchange& e) {
  return e.EnsureScriptMode();
}
// The Clear argument shows only in the AT command. The watchdog and stop commands are expected as
// "cleared" even with Clear::No, as EnterAtFromScript proves.
bool EnterAtKeep(DeviceExchange& e) {
  return e.EnterAtMode(kActivity, Clear::No);
}
bool EnterAtClear(DeviceExchange& e) {
  return e.EnterAtMode(kActivity, Clear::Yes);
}
bool Restore(DeviceExchange& e) {
  return e.RestoreScriptMode();
}

// The first reply picks the route of EnterAtMode: "OK" means a running script, so watchdog and
// stop follow; "ERROR" or no reply leads to a plain AT command. Watchdog, stop and the script
// start are judged by the link result alone, so "no OK needed" passes. The AT command needs both:
// kLinkDone with "ERROR" fails, and so does kLinkNoReply with "OK". The 200 ms pause follows a
// failed command as well.
const ModeCase kModeCases[] = {
    {"EnsureScriptRunning", Ensure, kScriptRunning, kEnsureRunning, true},
    {"EnsureReplyWithoutOk",
     Ensure,
     {{kLinkDone, "ok?"}, {kLinkDone, "anything"}},
     kEnsureStopped,
     true},
    {"EnsureNoReplyThenStarted",
     Ensure,
     {{kLinkNoReply, ""}, {kLinkDone, ""}},
     kEnsureStopped,
     true},
    {"EnsureStartFails", Ensure, kModeStepFails, kEnsureStopped, false},
    {"EnsureStartBadReply",
     Ensure,
     {{kLinkNoReply, ""}, {kLinkBadReply, "ERROR"}},
     kEnsureStopped,
     false},
    {"EnterAtFromScript",
     EnterAtKeep,
     {{kLinkDone, "OK"}, {kLinkDone, "OK"}, {kLinkDone, "--->stop"}},
     {kVivo, kPause200, "busy text: Tavio in modalità Script", kWatchdog, kPause200, kStop,
      kPause200, "busy text: Impostazione Tavio in modalità AT\\nInvio dati ..."},
     true},
    {"EnterAtWatchdogFails",
     EnterAtKeep,
     {{kLinkDone, "OK"}, {kLinkNoReply, ""}},
     {kVivo, kPause200, "busy text: Tavio in modalità Script", kWatchdog, kPause200},
     false},
    {"EnterAtStopFails",
     EnterAtKeep,
     {{kLinkDone, "OK"}, {kLinkDone, "no OK needed"}, {kLinkBadReply, ""}},
     {kVivo, kPause200, "busy text: Tavio in modalità Script", kWatchdog, kPause200, kStop,
      kPause200},
     false},
    {"EnterAtFromAtKeepingBuffer",
     EnterAtKeep,
     {{kLinkDone, "ERROR"}, {kLinkDone, "AT\r\nOK"}},
     {kVivo, kPause200, "InviaComando AT\\r timeout=3 expected=OK kept", kPause200,
      "busy text: Tavio in modalità AT\\nInvio dati ..."},
     true},
    {"EnterAtFromAtClearingBuffer",
     EnterAtClear,
     {{kLinkDone, "ERROR"}, {kLinkDone, "OK"}},
     {kVivo, kPause200, "InviaComando AT\\r timeout=3 expected=OK cleared", kPause200,
      "busy text: Tavio in modalità AT\\nInvio dati ..."},
     true},
    {"EnterAtReplyWithoutOk",
     EnterAtKeep,
     {{kLinkNoReply, ""}, {kLinkDone, "ERROR"}},
     {kVivo, kPause200, "InviaComando AT\\r timeout=3 expected=OK kept", kPause200},
     false},
    {"EnterAtNoReply",
     EnterAtKeep,
     {{kLinkNoReply, ""}, {kLinkNoReply, "OK"}},
     {kVivo, kPause200, "InviaComando AT\\r timeout=3 expected=OK kept", kPause200},
     false},
    {"RestoreStarted", Restore, {{kLinkDone, "whatever"}}, {kExecScrCleared}, true},
    {"RestoreFails", Restore, {{kLinkNoReply, ""}}, {kExecScrCleared}, false},
};

class ModeSequence : public DeviceFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSequence, SendsTheCommandsAndPausesInOrder) {
  const ModeCase& c = GetParam();
  // The steps change the text of a box that is already up. Its opening isn't part of the expected
  // timelines; those of EnterAtMode begin at kVivo.
  session.Exchange().ShowBusyBox(BusyOwner::MainWindow, L"busy");
  DirtyBuffer();
  Script(c.replies);

  EXPECT_EQ(c.step(session.Exchange()), c.succeeds);
  EXPECT_EQ(timeline, c.expected);
  // Together with the timeline this shows that a failing step stops where the case says, with no
  // reply still waiting.
  EXPECT_EQ(link.Unused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(DeviceExchange, ModeSequence, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return info.param.name; });

using DeviceExchangeTest = DeviceFixture;

// Elsewhere kPause200 follows kVivo; here the timeline must end with the probe itself.
TEST_F(DeviceExchangeTest, ProbeOfTestModeLeavesOutThePause) {
  link.Answer(kLinkDone, "OK");
  EXPECT_TRUE(session.Exchange().ProbeScriptMode(ProbePause::No));
  EXPECT_EQ(timeline, Lines{kVivo});
}

// The expected "OK" stays part of the reply, and ReplyContains minds the case.
TEST_F(DeviceExchangeTest, ReplyIsTheTextBeforeTheTerminator) {
  link.Answer(kLinkDone, "1.2.3\r\nOK");
  session.Exchange().SendCommand("firmware\r", 3, "OK", Clear::No);
  EXPECT_EQ(session.Exchange().Reply(), "1.2.3\r\nOK");
  EXPECT_TRUE(session.Exchange().ReplyContains("OK"));
  EXPECT_FALSE(session.Exchange().ReplyContains("ok"));
}

TEST_F(DeviceExchangeTest, OverlongCommandIsCutToFitWithItsTerminator) {
  link.Answer(kLinkDone, "");
  // Ten characters more than the buffer holds. One byte must remain for the terminator, so
  // kBufferSize - 1 characters are sent and the last eleven are lost.
  session.Exchange().SendCommand(std::string(kBufferSize + 10, 'a'), 3, "OK", Clear::Yes);
  // Stops the test here if nothing was sent, since the next line reads the first call.
  ASSERT_EQ(link.Calls().size(), 1u);
  EXPECT_EQ(link.Calls()[0].command.size(), kBufferSize - 1);
}

TEST_F(DeviceExchangeTest, MessagesHandlePendingMessagesFirstAndAreTaskModal) {
  frontEnd.recordPumps = true;
  // One answer for two messages: the first call takes kIdNo, the second gets kIdOk.
  frontEnd.answers = {kIdNo};
  EXPECT_EQ(session.Exchange().ShowMessage(kMbIconQuestion | kMbYesNo, L"Sicuro?"), kIdNo);
  EXPECT_EQ(session.Exchange().ShowMessage(kMbIconError, L"Testo", L"Altro"), kIdOk);
  // The task modal flag 0x2000 is added to what the caller passes, so the error icon 0x10 is
  // recorded as 0x2010. Each "pump" must come before its message.
  EXPECT_EQ(timeline, (Lines{"pump", Message(0x24, L"Sicuro?"), "pump",
                             MessageLine(0x2010, L"Altro", L"Testo")}));
}

// Text 32770 gives the caption "Attenzione ", with its trailing blank; number 1 gives an empty
// caption, and the message is shown all the same.
TEST_F(DeviceExchangeTest, MessageWithCaptionFromTheStringTable) {
  session.Exchange().ShowMessageRes(32770, kMbIconWarning, L"Testo");
  session.Exchange().ShowMessageRes(1, kMbOk, L"Senza titolo");
  EXPECT_EQ(timeline, (Lines{MessageLine(0x2030, L"Attenzione ", L"Testo"),
                             MessageLine(0x2000, L"", L"Senza titolo")}));
}

TEST_F(DeviceExchangeTest, BusyBoxHandlesPendingMessagesAndEndsWithItsOperation) {
  frontEnd.recordPumps = true;
  {
    // Nobody destroys this box by hand: the end of the scope does it. Opening it and changing its
    // text each handle pending messages once, closing it doesn't.
    BusyBox busy(session.Exchange(), BusyOwner::TestModeDialog, L"Uno\nDue");
    busy.SetText(L"Tre");
  }
  {
    BusyBox busy(session.Exchange(), BusyOwner::MainWindow, L"Quattro");
    // The destructor runs after this and must not destroy the box again, so the timeline has a
    // single kBusyDestroyed for it.
    busy.Destroy();
  }
  EXPECT_EQ(timeline, (Lines{"busy TestModeDialog: Uno\\nDue", "pump", "busy text: Tre", "pump",
                             kBusyDestroyed, "busy MainWindow: Quattro", "pump", kBusyDestroyed}));
}

// The lower bound is exact, as a sleep may not end early. The upper bounds are wide, to allow for
// a busy machine: 20 ms for no delay, 2000 ms for a delay of 30.
TEST(SteadyClockTest, SleepsForTheDelayAndNotForZero) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  SteadyClock clock;
  auto start = steady_clock::now();
  clock.DelayMs(0);
  EXPECT_LT(steady_clock::now() - start, milliseconds(20));

  start = steady_clock::now();
  clock.DelayMs(30);
  const auto waited = steady_clock::now() - start;
  EXPECT_GE(waited, milliseconds(30));
  EXPECT_LT(waited, milliseconds(2000));
}

}  // namespace
}  // namespace tavio::test
