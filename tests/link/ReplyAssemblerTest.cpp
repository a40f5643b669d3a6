// The reply assembler on real replies, cut into pieces at every point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/Link.h"
#include "link/ReplyAssembler.h"
#include "sim/DeviceState.h"

namespace tavio {
namespace {

// Drives ReplyAssembler with plain strings, no port needed: a test makes one for a command and an
// ending, passes bytes to Feed, then reads State, Reply and Result. UntilText ends at a given text
// and UntilFinalOk at a line that is exactly "OK"; an "ERROR" line ends both. A reply starts
// pending and becomes done, failed or overflowed, and Result read while it is pending is what a
// time-out would give. The table in Cases() runs through every split, and the later tests cover
// late bytes, the end inside a chunk, the capacity and a long log. This capacity is ample for all
// but the overflow cases.
constexpr std::size_t kCapacity = 65535;

// One exchange and its outcome. `reply` leaves out the echo and, once a line has ended the reply,
// that line's "\n": "vivo\r\nOK\r\n" gives "OK\r". Line ends before the last line stay whole, and
// a reply that never ends keeps all its bytes after the echo, as in "OKAY\r\n".
struct ReplyCase {
  const char* name;
  std::string command;
  std::string expected;  // empty: until the final "OK" (LeggiFile)
  std::string received;
  ReplyState state;
  std::string reply;  // what ends up in the buffer
  int result;         // the link's result when the reply is final (or timed out)
};
void PrintTo(const ReplyCase& c, std::ostream* out) {
  *out << c.name;
}

// Ends with a line end, so that an "OK" appended to it stands on a line of its own. It starts with
// "co", like the command "config\r", so its first bytes could still be an echo.
std::string Config() {
  return "codice POD =\r\nnumeri =\r\nstato =1\r\ncase =1\r\n"
         "comando distacco =DISTACCO utenza $POD\r\n";
}

// Built on the first call, so the table does not depend on the order in which globals are
// initialised.
const std::vector<ReplyCase>& Cases() {
  // Among the pending cases, no bytes or a full echo give kLinkNoReply, as the device has said
  // nothing of its own. "viv" gives kLinkBadReply although the reply is empty: an unfinished echo
  // is held back from Reply but still counts as something received. UntilText accepts " OK " with
  // blanks around it, which UntilFinalOk takes for file content.
  static const std::vector<ReplyCase> cases = {
      {"ScriptOk", "vivo\r", "OK", "OK\r\n", ReplyState::kDone, "OK\r", kLinkDone},
      {"EchoCr", "vivo\r", "OK", "vivo\rOK\r\n", ReplyState::kDone, "OK\r", kLinkDone},
      {"EchoCrLf", "vivo\r", "OK", "vivo\r\nOK\r\n", ReplyState::kDone, "OK\r", kLinkDone},
      {"AtModeError", "vivo\r", "OK", "ERROR\r\n", ReplyState::kError, "ERROR\r", kLinkBadReply},
      {"EchoThenError", "vivo\r", "OK", "vivo\rERROR\r\n", ReplyState::kError, "ERROR\r",
       kLinkBadReply},
      {"CmeError", "numero\r", "OK", "+CME ERROR: 10\r\n", ReplyState::kError, "+CME ERROR: 10\r",
       kLinkBadReply},
      {"EmptyLinesFirst", "AT\r", "OK", "\r\nOK\r\n", ReplyState::kDone, "\r\nOK\r", kLinkDone},
      {"BlanksAroundOk", "check\r", "OK", "Input=1 - Output=0\r\n OK \r\n", ReplyState::kDone,
       "Input=1 - Output=0\r\n OK \r", kLinkDone},
      {"OkInsideALine", "cops\r", "OK", "+COPS: 0,0,\"OK Mobile\"\r\nOK\r\n", ReplyState::kDone,
       "+COPS: 0,0,\"OK Mobile\"\r\nOK\r", kLinkDone},
      {"Firmware", "firmware\r", "OK", "firmware\rTavio FW 1.11\r\nOK\r\n", ReplyState::kDone,
       "Tavio FW 1.11\r\nOK\r", kLinkDone},
      {"Stop", "stop\r", "--->stop", "stop\r--->stop\r\n", ReplyState::kDone, "--->stop\r",
       kLinkDone},
      {"ExecScr", "AT#execscr\r", "--->start", "OK\r\n--->start\r\n", ReplyState::kDone,
       "OK\r\n--->start\r", kLinkDone},
      {"Prompt", "AT#wscript=\"config.txt\",481\r", ">>>", ">>>", ReplyState::kDone, ">>>",
       kLinkDone},
      {"PromptAfterEcho", "AT#wscript=\"config.txt\",481\r", ">>>",
       "AT#wscript=\"config.txt\",481\r>>>", ReplyState::kDone, ">>>", kLinkDone},
      {"PromptOnItsOwnLine", "AT#wscript=\"a\",1\r", ">>>", "\r\n>>> ", ReplyState::kDone,
       "\r\n>>>", kLinkDone},
      {"PromptRefused", "AT#wscript=\"a\",1\r", ">>>", "ERROR\r\n", ReplyState::kError, "ERROR\r",
       kLinkBadReply},
      {"ReadConfig", "config\r", "", Config() + "OK\r\n", ReplyState::kDone, Config() + "OK\r",
       kLinkDone},
      {"ReadConfigEcho", "config\r", "", "config\r" + Config() + "OK\r\n", ReplyState::kDone,
       Config() + "OK\r", kLinkDone},
      {"ReadLogError", "log\r", "", "ERROR\r\n", ReplyState::kError, "ERROR\r", kLinkBadReply},
      {"ReadLogOkWordInLine", "log\r", "", "a OK b\r\nOK\r\n", ReplyState::kDone, "a OK b\r\nOK\r",
       kLinkDone},
      // Only a line that is exactly "OK" ends a file: these are log lines.
      {"ReadLogOkWithBlanks", "log\r", "", "a\r\n OK\r\nOK \r\n\tOK\r\nOKAY\r\nok\r\nb\r\nOK\r\n",
       ReplyState::kDone, "a\r\n OK\r\nOK \r\n\tOK\r\nOKAY\r\nok\r\nb\r\nOK\r", kLinkDone},
      {"ReadLogErrorWithBlanks", "log\r", "", " ERROR\r\nb\r\nOK\r\n", ReplyState::kDone,
       " ERROR\r\nb\r\nOK\r", kLinkDone},
      // Starts like the command's echo but is not one.
      {"NotAnEcho", "config\r", "", "codice POD =\r\nOK\r\n", ReplyState::kDone,
       "codice POD =\r\nOK\r", kLinkDone},
      {"TheCommandsTextWithoutALineEnd", "config\r", "", "configurazione\r\nOK\r\n",
       ReplyState::kDone, "configurazione\r\nOK\r", kLinkDone},
      // Never complete: the time-out decides.
      {"Nothing", "vivo\r", "OK", "", ReplyState::kPending, "", kLinkNoReply},
      {"OnlyTheEcho", "vivo\r", "OK", "vivo\r\n", ReplyState::kPending, "", kLinkNoReply},
      {"PartOfTheEcho", "vivo\r", "OK", "viv", ReplyState::kPending, "", kLinkBadReply},
      {"OkWithoutLineEnd", "vivo\r", "OK", "OK", ReplyState::kPending, "OK", kLinkBadReply},
      {"OkayIsNotOk", "vivo\r", "OK", "OKAY\r\n", ReplyState::kPending, "OKAY\r\n", kLinkBadReply},
      {"ErrorsIsNotError", "vivo\r", "OK", "ERRORS\r\n", ReplyState::kPending, "ERRORS\r\n",
       kLinkBadReply},
      {"LogWithoutFinalOk", "log\r", "", "line 1\r\nline 2\r\n", ReplyState::kPending,
       "line 1\r\nline 2\r\n", kLinkBadReply},
      {"PromptNotAtLineStart", "AT#wscript=\"a\",1\r", ">>>", "x>>>", ReplyState::kPending, "x>>>",
       kLinkBadReply},
  };
  return cases;
}

// An empty `expected` picks the assembler, so a case cannot ask UntilText to wait for an empty
// text.
ReplyAssembler Make(const ReplyCase& c, std::size_t capacity = kCapacity) {
  return c.expected.empty() ? ReplyAssembler::UntilFinalOk(c.command, capacity)
                            : ReplyAssembler::UntilText(c.command, c.expected, capacity);
}

class ReplyAssemblerCases : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyAssemblerCases, SameOutcomeHoweverTheReplyIsSplit) {
  const ReplyCase& c = GetParam();
  // The cut runs from 0 to the full size, so one piece is empty at either end and feeding nothing
  // must change nothing. "OK\r\n" gets five cuts; at 3 the "\n" comes alone and Reply must still
  // be "OK\r". Each cut needs a new assembler, since one keeps its state between calls.
  for (std::size_t cut = 0; cut <= c.received.size(); ++cut) {
    ReplyAssembler reply = Make(c);
    reply.Feed(std::string_view(c.received).substr(0, cut));
    reply.Feed(std::string_view(c.received).substr(cut));
    ASSERT_EQ(reply.State(), c.state) << "cut at " << cut;
    ASSERT_EQ(reply.Reply(), c.reply) << "cut at " << cut;
    ASSERT_EQ(reply.Result(), c.result) << "cut at " << cut;
  }
  ReplyAssembler bytewise = Make(c);
  for (const char byte : c.received) {
    // The view points at the loop's own copy of the byte, gone by the next round, so Reply is
    // right only if Feed keeps the bytes themselves.
    bytewise.Feed(std::string_view(&byte, 1));
  }
  EXPECT_EQ(bytewise.State(), c.state);
  EXPECT_EQ(bytewise.Reply(), c.reply);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(RealReplies, ReplyAssemblerCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyAssembler, BytesAfterTheEndAreNotPartOfTheReply) {
  ReplyAssembler reply = ReplyAssembler::UntilText("vivo\r", "OK", kCapacity);
  // The "ERROR" line behind the end must not turn a finished reply into a failed one, neither in
  // this chunk nor with the next Feed.
  EXPECT_EQ(reply.Feed("OK\r\nstale\r\nERROR\r\n"), ReplyState::kDone);
  EXPECT_EQ(reply.Feed("more"), ReplyState::kDone);
  EXPECT_EQ(reply.Reply(), "OK\r");
}

TEST(ReplyAssembler, SaysWhereTheReplyEndedInsideAChunk) {
  // A file of 0 bytes: the final "OK" follows the prompt in the same read.
  ReplyAssembler prompt = ReplyAssembler::UntilText("AT#wscript=\"a\",0\r", ">>>", kCapacity);
  const std::string_view chunk = "AT#wscript=\"a\",0\r>>>OK\r\n";
  EXPECT_EQ(prompt.Feed(chunk), ReplyState::kDone);
  // Taken counts the echo too, though Reply leaves it out: 17 bytes of command and 3 of prompt
  // make 20, and the 4 bytes left are "OK\r\n". A caller that dropped them would wait in vain for
  // the final OK.
  const std::string_view rest = chunk.substr(prompt.Taken());
  EXPECT_EQ(rest, "OK\r\n");
  // The second reply answers the file's body, not a command, so the command is empty and there is
  // no echo to look for.
  ReplyAssembler final = ReplyAssembler::UntilFinalOk({}, kCapacity);
  EXPECT_EQ(final.Feed(rest), ReplyState::kDone);
}

TEST(ReplyAssembler, OverflowIsAFailedExchangeNeverMoreThanTheCapacity) {
  struct Case {
    std::size_t capacity;
    std::string received;
    ReplyState state;
  };
  // The capacity counts reply bytes up to the final "\r": "ab\rOK\r" is 6. With 5, the "ERROR"
  // case fills up at "ab\rER", before the line can be recognised, so it overflows instead of
  // ending as an error. In the last case "OK\r" needs 3 of the 4 bytes; with its echo it would
  // need 8.
  const std::vector<Case> cases = {
      {6, "ab\rOK\r\n", ReplyState::kDone},      // the ending line end is byte 6
      {5, "ab\rOK\r\n", ReplyState::kOverflow},  // one byte short
      {5, "ab\rERROR\r\n", ReplyState::kOverflow},
      {4, "vivo\rOK\r\n", ReplyState::kDone},  // the echo does not count
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.received.size(); ++cut) {
      ReplyAssembler reply = ReplyAssembler::UntilFinalOk("vivo\r", c.capacity);
      reply.Feed(std::string_view(c.received).substr(0, cut));
      reply.Feed(std::string_view(c.received).substr(cut));
      ASSERT_EQ(reply.State(), c.state) << c.received << " cut at " << cut;
      ASSERT_LE(reply.Reply().size(), c.capacity);
      if (c.state == ReplyState::kOverflow) {
        ASSERT_EQ(reply.Result(), kLinkBadReply);
        // Comparing with the start of `received` works because the overflow cases have no echo;
        // one with an echo would need it cut off first.
        ASSERT_EQ(reply.Reply(), c.received.substr(0, c.capacity));
      }
    }
  }
}

TEST(ReplyAssembler, LargeLogInSmallPieces) {
  std::string log;
  // Lines of 53 bytes stop the loop at 60,049, which with "OK\r" still fits in kCapacity.
  while (log.size() < 60000) {
    log += "01/01/2024 00:00:00 SMS da +393331234567: STATO I/O\r\n";
  }
  ReplyAssembler reply = ReplyAssembler::UntilFinalOk("log\r", kCapacity);
  const std::string received = log + "OK\r\n";
  // As 7 does not divide 53, the cuts drift through the lines and also fall between "\r" and "\n".
  for (std::size_t at = 0; at < received.size(); at += 7) {
    reply.Feed(std::string_view(received).substr(at, 7));
  }
  EXPECT_EQ(reply.State(), ReplyState::kDone);
  EXPECT_EQ(reply.Reply(), log + "OK\r");
}

}  // namespace
}  // namespace tavio
