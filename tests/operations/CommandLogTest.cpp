/*
 * Runs OnReadLog and OnClearLog against scripted link replies and compares the whole recorded
 * timeline of busy texts, commands and messages with the expected one. Each case joins the replies
 * of the mode step with the one for the log command, and the test then checks the outcome, the
 * session's log buffer and that no reply is left over. A second, smaller table feeds raw log bytes
 * straight to LogDialogText and needs no device.
 */
#include <string>

#include "operations/CommandLog.h"
#include "tests/operations/DeviceFixture.h"

namespace tavio::test {
namespace {

// The backslash and the r are two characters here, because the timeline shows control characters
// in escaped form. The final word tells whether the command buffer was kept or cleared.
const std::string kReadLog = "LeggiFile log\\r timeout=3 kept";
const std::string kClearLog = "InviaComando azzeralog\\r timeout=3 expected=OK kept";
const std::string kBusyClearing =
    "busy text: Tavio in modalità Script\\nInvio comando azzeramento log ...";
// It ends in the "OK" line on purpose: the log buffer must hold the reply with that line still in
// it, while LogDialogText drops it for display.
const std::string kLogReply = "12/03 DISTACCO da +39333\r\n12/03 STATO da +39333\r\nOK\r\n";

struct LogCase {
  std::string name;
  // A plain function pointer, so that the test can compare it with &OnReadLog and tell a read from
  // a clear.
  Outcome (*operation)(DeviceSession&);
  Replies replies;
  Lines expected;
  Outcome outcome;
};
void PrintTo(const LogCase& c, std::ostream* out) {
  *out << c.name;
}

// When the mode step fails, no log command is expected, so those rows add no reply for one. The
// failed reads still carry kLogReply as their text, which proves that text arriving with a failure
// isn't stored. Result 4 ends as kLinkDone does in both operations. Failed reads warn with 0x30,
// failed clears use flags 0.
std::vector<LogCase> Cases() {
  const Lines readRunning = Join({{kBusyOpen}, kEnsureRunning, {kBusyReading, kReadLog}});
  const Lines clearRunning = Join({{kBusyOpen}, kEnsureRunning, {kBusyClearing, kClearLog}});
  const Replies running = kScriptRunning;
  return {
      {"ReadScriptRunning", OnReadLog, Join({running, {{kLinkDone, kLogReply}}}),
       Join({readRunning, {kBusyDestroyed, "log dialog"}}), Outcome::Done},
      {"ReadScriptStopped", OnReadLog, Join({kScriptStopped, {{kLinkDone, kLogReply}}}),
       Join({{kBusyOpen}, kEnsureStopped, {kBusyReading, kReadLog, kBusyDestroyed, "log dialog"}}),
       Outcome::Done},
      {"ReadModeStepFails", OnReadLog, kModeStepFails,
       Join({{kBusyOpen},
             kEnsureStopped,
             {kBusyDestroyed, Message(0x30, L"Errore nell'esecuzione del comando")}}),
       Outcome::Failed},
      {"ReadNoReply", OnReadLog, Join({running, {{kLinkNoReply, kLogReply}}}),
       Join({readRunning,
             {kBusyDestroyed, Message(0x30, L"Mancata risposta al comando di lettura")}}),
       Outcome::Failed},
      {"ReadFailed", OnReadLog, Join({running, {{kLinkFailed, kLogReply}}}),
       Join({readRunning, {kBusyDestroyed, Message(0x30, L"Errore nella lettura dati")}}),
       Outcome::Failed},
      {"ReadBadReply", OnReadLog, Join({running, {{kLinkBadReply, kLogReply}}}),
       Join({readRunning, {kBusyDestroyed, Message(0x30, L"Errore nella lettura dati")}}),
       Outcome::Failed},
      {"ReadResultFour", OnReadLog, Join({running, {{4, kLogReply}}}),
       Join({readRunning, {kBusyDestroyed, "log dialog"}}), Outcome::Done},
      {"ClearScriptRunning", OnClearLog, Join({running, {{kLinkDone, "OK"}}}),
       Join({clearRunning,
             {kBusyDestroyed, Message(0x40, L"Azzeramento log eseguito con successo")}}),
       Outcome::Done},
      {"ClearScriptStopped", OnClearLog, Join({kScriptStopped, {{kLinkDone, "OK"}}}),
       Join({{kBusyOpen},
             kEnsureStopped,
             {kBusyClearing, kClearLog, kBusyDestroyed,
              Message(0x40, L"Azzeramento log eseguito con successo")}}),
       Outcome::Done},
      {"ClearModeStepFails", OnClearLog, kModeStepFails,
       Join({{kBusyOpen},
             kEnsureStopped,
             {kBusyDestroyed, Message(0, L"Errore nell'esecuzione del comando")}}),
       Outcome::Failed},
      // Only the result decides: a reply without "OK" is success.
      {"ClearReplyWithoutOk", OnClearLog, Join({running, {{kLinkDone, "ERROR"}}}),
       Join({clearRunning,
             {kBusyDestroyed, Message(0x40, L"Azzeramento log eseguito con successo")}}),
       Outcome::Done},
      {"ClearNoReply", OnClearLog, Join({running, {{kLinkNoReply, ""}}}),
       Join({clearRunning,
             {kBusyDestroyed, Message(0, L"Mancata risposta al comando di azzeramento log")}}),
       Outcome::Failed},
      {"ClearFailed", OnClearLog, Join({running, {{kLinkFailed, ""}}}),
       Join({clearRunning,
             {kBusyDestroyed,
              Message(0, L"Errore nell'esecuzione del comando di azzeramento log")}}),
       Outcome::Failed},
      {"ClearBadReply", OnClearLog, Join({running, {{kLinkBadReply, ""}}}),
       Join({clearRunning,
             {kBusyDestroyed,
              Message(0, L"Errore nell'esecuzione del comando di azzeramento log")}}),
       Outcome::Failed},
      {"ClearResultFour", OnClearLog, Join({running, {{4, ""}}}),
       Join({clearRunning,
             {kBusyDestroyed, Message(0x40, L"Azzeramento log eseguito con successo")}}),
       Outcome::Done},
  };
}

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class CommandLog : public DeviceFixture, public ::testing::WithParamInterface<LogCase> {};

TEST_P(CommandLog, ExchangeAndMessage) {
  const LogCase& c = GetParam();
  // A text unlike kLogReply, so that a buffer left alone can be told from one replaced by the
  // read.
  session.LogBuffer().Assign("log letto prima");
  DirtyBuffer();
  Script(c.replies);

  EXPECT_EQ(c.operation(session), c.outcome);
  EXPECT_EQ(timeline, c.expected);
  // Only a successful read replaces the log buffer.
  const bool read = c.operation == &OnReadLog && c.outcome == Outcome::Done;
  EXPECT_EQ(session.LogBuffer().Text(), read ? kLogReply : "log letto prima");
  // Holds for the failing cases too: no early return may leave the busy box on the screen.
  EXPECT_FALSE(frontEnd.BusyShown());
  // A leftover reply means that the operation stopped before sending a command the case counted
  // on.
  EXPECT_EQ(link.Unused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Operations, CommandLog, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

struct LogTextCase {
  std::string name;
  // Bytes as the device sends them, in the ANSI code page and with any mix of line ends.
  std::string log;
  std::wstring shown;
};
void PrintTo(const LogTextCase& c, std::ostream* out) {
  *out << c.name;
}

// A line goes only if it is exactly "OK"; a blank before or after it, or lower case, keeps it. CR
// and LF each end a line and empty lines vanish, so "uno\ndue\r\r\ntre\rquattro" gives four lines,
// each closed by CR LF, even the last, which had no line end. The byte E0 becomes "à".
const LogTextCase kLogTextCases[] = {
    {"DropsTheOkLine", "uno\r\ndue\r\nOK\r\n", L"uno\r\ndue\r\n"},
    {"OnlyOk", "\r\nOK\r\n\r\n", L""},
    {"Empty", "", L""},
    {"KeepsLowerCaseAndBlankedOk", "ok\r\n OK\r\nOK \r\nOKAY\r\n", L"ok\r\n OK\r\nOK \r\nOKAY\r\n"},
    {"AnyLineEndNoEmptyLines", "uno\ndue\r\r\ntre\rquattro", L"uno\r\ndue\r\ntre\r\nquattro\r\n"},
    {"AnsiBytes", "citt\xE0\r\n", L"città\r\n"},
};

class LogText : public ::testing::TestWithParam<LogTextCase> {};

TEST_P(LogText, AsTheLogDialogShowsIt) {
  EXPECT_EQ(LogDialogText(GetParam().log), GetParam().shown);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Operations, LogText, ::testing::ValuesIn(kLogTextCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavio::test
