// The serial link against tavio-sim over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "link/LinkTrace.h"
#include "link/SerialLink.h"
#include "sim/DeviceState.h"
#include "tests/support/LinkCalls.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SimSession.h"
#include "tests/support/TempDir.h"

namespace tavio {
namespace {

using test::CallOutcome;
using test::LinkCalls;
using test::SimProcess;

using Session = test::SimSession;

std::vector<std::uint8_t> RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) {
    b = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

struct RecordedLines final : TraceSink {
  std::vector<std::string> lines;
  void TraceLine(std::string_view line) override { lines.emplace_back(line); }
};

std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The trace's lines, without their time: "RX OK\r\n".
class TraceLines final : public TraceSink {
 public:
  void TraceLine(std::string_view line) override { lines.emplace_back(line.substr(11)); }
  // The bytes of every line with this tag, joined: how the reads were cut
  // depends on the machine.
  std::string Joined(std::string_view tag) const {
    std::string joined;
    for (const std::string& line : lines) {
      if (line.starts_with(std::string(tag) + " ")) {
        joined += line.substr(tag.size() + 1);
      }
    }
    return joined;
  }
  std::vector<std::string> lines;
};

double Seconds(std::chrono::milliseconds duration) {
  return std::chrono::duration<double>(duration).count();
}

struct CommandCase {
  const char* name;
  std::vector<std::string> simArgs;
  std::string command;
  std::int32_t timeout;
  std::string expected;
  int result;
  std::string reply;
  double maxSeconds;  // generous bound on how long the call may take
  double minSeconds = 0;
};
void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.name;
}

class InviaComandoCases : public ::testing::TestWithParam<CommandCase> {};

TEST_P(InviaComandoCases, ResultAndReply) {
  const CommandCase& c = GetParam();
  Session s(c.simArgs);
  const CallOutcome out = s.calls.Command(c.command, c.timeout, c.expected);
  EXPECT_EQ(out.result, c.result);
  EXPECT_EQ(out.reply, c.reply);
  EXPECT_LT(out.seconds, c.maxSeconds);
  EXPECT_GT(out.seconds, c.minSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    AgainstTheSimulator, InviaComandoCases,
    ::testing::Values(
        CommandCase{"Ok", {"--fast"}, "vivo\r", 3, "OK", kLinkDone, "OK\r", 2},
        CommandCase{"OkAfterEcho", {"--fast", "--echo"}, "vivo\r", 3, "OK", kLinkDone, "OK\r", 2},
        CommandCase{
            "Stop", {"--fast", "--echo"}, "stop\r", 3, "--->stop", kLinkDone, "--->stop\r", 2},
        CommandCase{"ExecScr",
                    {"--fast", "--at-mode"},
                    "AT#execscr\r",
                    10,
                    "--->start",
                    kLinkDone,
                    "OK\r\n--->start\r",
                    2},
        CommandCase{"Check",
                    {"--fast", "--input", "0", "--output", "1"},
                    "check\r",
                    3,
                    "OK",
                    kLinkDone,
                    "Input=0 - Output=1\r\nOK\r",
                    2},
        // "ERROR" ends the wait at once, well before the 3 s time-out.
        CommandCase{"ErrorInAtMode", {"--at-mode"}, "vivo\r", 3, "OK", kLinkBadReply, "ERROR\r", 1},
        CommandCase{"ErrorAfterEcho",
                    {"--echo", "--error", "csq"},
                    "csq\r",
                    3,
                    "OK",
                    kLinkBadReply,
                    "ERROR\r",
                    1},
        CommandCase{"NoReply", {"--no-reply", "vivo"}, "vivo\r", 1, "OK", kLinkNoReply, "", 3},
        CommandCase{
            "OnlyEcho", {"--echo", "--no-reply", "vivo"}, "vivo\r", 1, "OK", kLinkNoReply, "", 3},
        // A line, then silence: the time-out, counted from the last byte, ends it.
        CommandCase{"SilentAfterALine",
                    {"--echo"},
                    "firmware\r",
                    1,
                    "never sent",
                    kLinkBadReply,
                    "Tavio FW 1.11 (sim)\r\nOK\r\n",
                    3,
                    0.9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialLink, GarbageIsAPartialReply) {
  Session s({"--garbage", "vivo"});
  const CallOutcome out = s.calls.Command("vivo\r", 1);
  EXPECT_EQ(out.result, kLinkBadReply);
  EXPECT_EQ(out.reply.size(), 48u);
  EXPECT_GT(out.seconds, 0.9);  // only the time-out ends a partial reply
  EXPECT_LT(out.seconds, 3);
}

TEST(SerialLink, ReplySplitAcrossManyReads) {
  // Paced at line speed, the simulator sends the configuration in small pieces.
  Session s({"--echo"});
  const CallOutcome out = s.calls.ReadFile("config\r");
  EXPECT_EQ(out.result, kLinkDone);
  EXPECT_EQ(out.reply, std::string(sim::FactoryConfigText()) + "OK\r");
  EXPECT_GT(out.seconds, 0.03);  // 485 bytes at 115200 baud take 42 ms
}

TEST(SerialLink, StaleBytesOfAnEarlierReplyAreDiscarded) {
  Session s({"--fast"});
  // Ends at the version line: the "OK" line after it stays unread.
  ASSERT_EQ(s.calls.Command("firmware\r", 3, "Tavio FW 1.11 (sim)").result, kLinkDone);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const CallOutcome out = s.calls.Command("check\r");
  EXPECT_EQ(out.result, kLinkDone);
  EXPECT_EQ(out.reply, "Input=1 - Output=0\r\nOK\r");
}

struct ReadFileCase {
  const char* name;
  std::vector<std::string> simArgs;
  std::string command;
  std::int32_t timeout;
  int result;
  double maxSeconds;  // generous bound on how long the call may take
};
void PrintTo(const ReadFileCase& c, std::ostream* out) {
  *out << c.name;
}

class LeggiFileCases : public ::testing::TestWithParam<ReadFileCase> {};

// The reply is what the simulator holds, followed by its final "OK" (or
// an "ERROR" line), or the first 65,535 bytes of a log too large for the buffer.
TEST_P(LeggiFileCases, ResultAndReply) {
  const ReadFileCase& c = GetParam();
  Session s(c.simArgs);
  const CallOutcome out = s.calls.ReadFile(c.command, c.timeout);
  EXPECT_EQ(out.result, c.result);
  EXPECT_LT(out.seconds, c.maxSeconds);
  const std::string log = s.sim.ReadStateFile("log.txt");
  if (c.result == kLinkDone) {
    EXPECT_EQ(out.reply + "\n", log + "OK\r\n");
  } else if (c.result == kLinkBadReply && log.size() >= kBufferSize) {
    EXPECT_EQ(out.reply, log.substr(0, kBufferSize - 1));
    // The rest of the log does not spill into the next exchange.
    EXPECT_EQ(s.calls.Command("vivo\r").reply, "OK\r");
  } else if (c.result == kLinkBadReply) {
    EXPECT_EQ(out.reply, "ERROR\r");
  }
}

INSTANTIATE_TEST_SUITE_P(
    AgainstTheSimulator, LeggiFileCases,
    ::testing::Values(
        ReadFileCase{"Log", {"--echo"}, "log\r", 3, kLinkDone, 2},
        ReadFileCase{"NoReply", {"--no-reply", "config"}, "config\r", 1, kLinkNoReply, 3},
        ReadFileCase{"Error", {"--error", "log"}, "log\r", 3, kLinkBadReply, 1},
        // 60,000 bytes take 5.2 s at 115,200 baud, longer than the 3 s time-out:
        // the wait goes on while bytes keep coming.
        ReadFileCase{"LongerThanTheTimeOut", {"--log-bytes", "60000"}, "log\r", 3, kLinkDone, 30},
        ReadFileCase{
            "LargerThanTheBuffer", {"--log-bytes", "70000"}, "log\r", 3, kLinkBadReply, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialLink, TheRestOfAReplyTooLargeForTheBufferIsTracedAsDropped) {
  Session s({"--log-bytes", "70000"});
  TraceLines lines;
  LinkTrace trace(lines, false);
  s.link.SetTrace(&trace);
  const CallOutcome out = s.calls.ReadFile("log\r");
  s.link.SetTrace(nullptr);

  EXPECT_EQ(out.result, kLinkBadReply);
  // Every byte the device sent is in the trace: read into the buffer, then dropped.
  const std::string sent = s.sim.ReadStateFile("log.txt") + "OK\r\n";
  const std::string received = lines.Joined("RX");
  const std::string dropped = lines.Joined("DROP");
  EXPECT_FALSE(dropped.empty());
  EXPECT_EQ(received + dropped, EscapeTraceBytes({sent.data(), sent.size()}));
  ASSERT_FALSE(lines.lines.empty());
  EXPECT_EQ(lines.lines.back(), "RESULT 3");
  // The dropped chunks come after those read, before the result.
  const auto firstDrop = std::find_if(lines.lines.begin(), lines.lines.end(),
                                      [](const std::string& l) { return l.starts_with("DROP "); });
  EXPECT_TRUE(std::all_of(firstDrop, lines.lines.end() - 1,
                          [](const std::string& l) { return l.starts_with("DROP "); }));
}

// A device that keeps sending and never ends its reply is given up on at the
// overall limit, as a silent one is after its time-out.
struct EndlessCase {
  const char* name;
  std::vector<std::string> simArgs;
  std::function<CallOutcome(LinkCalls&)> call;
  std::int32_t timeout;
  std::string replyBytes;  // what the reply is made of
};

void PrintTo(const EndlessCase& c, std::ostream* out) {
  *out << c.name;
}

class EndlessReplyCases : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessReplyCases, EndAtTheOverallLimitWithAPartialReply) {
  const EndlessCase& c = GetParam();
  Session s(c.simArgs);
  TraceLines lines;
  LinkTrace trace(lines, false);
  s.link.SetTrace(&trace);
  const CallOutcome out = c.call(s.calls);
  s.link.SetTrace(nullptr);

  const double limit = Seconds(ReplyTimeLimit(c.timeout, 115200));
  EXPECT_EQ(out.result, kLinkBadReply);
  EXPECT_GE(out.seconds, limit);
  EXPECT_LT(out.seconds, limit + 15);
  EXPECT_FALSE(out.reply.empty());
  EXPECT_EQ(out.reply.find_first_not_of(c.replyBytes), std::string::npos) << out.reply;
  // The trace says where it stopped: after how long and how many bytes.
  ASSERT_GE(lines.lines.size(), 2u);
  EXPECT_EQ(lines.lines.back(), "RESULT 3");
  const std::string& last = lines.lines[lines.lines.size() - 2];
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      last, match,
      std::regex(R"(LIMIT overall limit reached after (\d+) ms, (\d+) bytes received)")))
      << last;
  EXPECT_GE(std::stod(match[1]) / 1000, limit - 0.01);
  EXPECT_LT(std::stod(match[1]) / 1000, limit + 15);
  EXPECT_GE(std::stoul(match[2]), out.reply.size());
}

INSTANTIATE_TEST_SUITE_P(
    AgainstTheSimulator, EndlessReplyCases,
    ::testing::Values(
        // A byte every 200 ms: never silent for the 1 s time-out.
        EndlessCase{"OneByteAtATime",
                    {"--dribble", "vivo:200"},
                    [](LinkCalls& calls) { return calls.Command("vivo\r", 1); },
                    1,
                    "."},
        // The write command names more bytes than the body has, so the device
        // waits on and never says OK, while it reports its registration
        // every half second: the wait for the final OK is bounded too.
        EndlessCase{"UnsolicitedLinesInsteadOfTheFinalOk",
                    {"--at-mode", "--unsolicited", "500", "--body-timeout", "600000"},
                    [](LinkCalls& calls) {
                      return calls.SendText(LinkCalls::WriteCommand("config.txt", 100),
                                            "stato =1\r\n", 1);
                    },
                    1,
                    "+CREG: 1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialLink, InviaFileWritesTheTextByteForByte) {
  Session s({"--fast", "--at-mode", "--echo"});
  const std::string text = "codice POD =IT001\r\nnumeri =+39333;+39334\r\n";
  const CallOutcome out =
      s.calls.SendText(LinkCalls::WriteCommand("config.txt", text.size()), text);
  EXPECT_EQ(out.result, kLinkDone);
  EXPECT_EQ(s.sim.ReadStateFile("config.txt"), text);
}

TEST(SerialLink, InviaFileBinSends60KiBOfAnyBytes) {
  Session s({"--at-mode"});
  const std::vector<std::uint8_t> bytes = RandomBytes(60 * 1024);
  const CallOutcome out =
      s.calls.SendBytes(LinkCalls::WriteCommand("unit_run.pyo", bytes.size(), true), bytes);
  EXPECT_EQ(out.result, kLinkDone);
  EXPECT_EQ(s.sim.ReadStateFile("unit_run.pyo"), AsText(bytes));
}

TEST(SerialLink, InviaFileFailures) {
  const std::string text = "stato =1\r\n";
  const std::string command = LinkCalls::WriteCommand("config.txt", text.size());
  struct Case {
    std::vector<std::string> simArgs;
    int result;
    double maxSeconds;
  };
  const std::vector<Case> cases = {
      {{}, kLinkBadReply, 1},                                        // script mode: ERROR
      {{"--at-mode", "--error", "AT#wscript"}, kLinkBadReply, 1},    // refused
      {{"--at-mode", "--no-reply", "AT#wscript"}, kLinkNoReply, 3},  // no prompt
      {{"--at-mode", "--body-error"}, kLinkBadReply, 1},             // ERROR after the body
  };
  for (const Case& c : cases) {
    Session s(c.simArgs);
    const CallOutcome out = s.calls.SendText(command, text, 1);
    EXPECT_EQ(out.result, c.result) << testing::PrintToString(c.simArgs);
    EXPECT_LT(out.seconds, c.maxSeconds) << testing::PrintToString(c.simArgs);
    EXPECT_NE(s.sim.ReadStateFile("config.txt"), text);
  }
}

TEST(SerialLink, SimulatorGoneMidBodyFailsWithinTheTimeOut) {
  Session s({"--at-mode", "--disconnect-after", "20000"});
  const std::vector<std::uint8_t> bytes = RandomBytes(60 * 1024);
  const CallOutcome out =
      s.calls.SendBytes(LinkCalls::WriteCommand("unit_f.pyo", bytes.size()), bytes, 10);
  EXPECT_EQ(out.result, kLinkFailed);  // the port is lost, not a mere time-out
  EXPECT_LT(out.seconds, 5);
  EXPECT_EQ(s.sim.WaitForExit(5), 3);
  EXPECT_EQ(s.sim.ReadStateFile("unit_f.pyo"), "");
}

TEST(SerialLink, SimulatorKilledDuringAWaitGivesPortLost) {
  Session s({"--no-reply", "vivo"});
  RecordedLines lines;
  LinkTrace trace(lines, false);
  s.link.SetTrace(&trace);
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    s.sim.Kill();
  });
  const CallOutcome out = s.calls.Command("vivo\r", 10);
  killer.join();
  s.link.SetTrace(nullptr);
  EXPECT_EQ(out.result, kLinkFailed);
  EXPECT_LT(out.seconds, 5);
  // Why, for the next message and in the trace, before the result.
  EXPECT_EQ(s.link.LastError(),
            s.sim.DevicePath() + ": collegamento perso (il dispositivo ha chiuso il collegamento)");
  ASSERT_GE(lines.lines.size(), 2u);
  EXPECT_NE(
      lines.lines[lines.lines.size() - 2].find(" LOST il dispositivo ha chiuso il collegamento"),
      std::string::npos)
      << lines.lines[lines.lines.size() - 2];
  EXPECT_NE(lines.lines.back().find(" RESULT 2"), std::string::npos) << lines.lines.back();
}

TEST(SerialLink, NothingOpenGivesFailedForEveryOperation) {
  SerialLink link;
  LinkCalls calls(link);
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  EXPECT_EQ(calls.Command("vivo\r").result, kLinkFailed);
  EXPECT_EQ(calls.ReadFile("config\r").result, kLinkFailed);
  EXPECT_EQ(calls.SendText(LinkCalls::WriteCommand("a", 1), "x").result, kLinkFailed);
  EXPECT_EQ(calls.SendBytes(LinkCalls::WriteCommand("a", 3), bytes).result, kLinkFailed);
  EXPECT_EQ(calls.Command("vivo\r").reply, "");
}

TEST(SerialLink, ClosedPortGivesFailed) {
  Session s({"--fast"});
  s.link.CloseCOM();
  EXPECT_EQ(s.calls.Command("vivo\r").result, kLinkFailed);
}

TEST(SerialLink, SecondOpenerFindsThePortBusy) {
  Session s({"--fast"});
  SerialLink other;
  EXPECT_EQ(other.OpenDevice(s.sim.DevicePath()), 0);
  EXPECT_NE(other.LastError().find("in uso"), std::string::npos) << other.LastError();
  s.link.CloseCOM();
  EXPECT_NE(other.OpenDevice(s.sim.DevicePath()), 0) << other.LastError();
  EXPECT_EQ(other.LastError(), "");
}

TEST(SerialLink, AFileThatIsNoPortIsReportedInItalian) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "ttyS0").string();
  std::ofstream(path) << "x";
  SerialLink link;
  EXPECT_EQ(link.OpenDevice(path), 0);
  EXPECT_EQ(link.LastError(), path + ": non è una porta seriale");
}

TEST(SerialLink, MissingDeviceIsReported) {
  test::TempDir dir;
  SerialLink link;
  EXPECT_EQ(link.OpenDevice((dir.Path() / "ttyUSB9").string()), 0);
  EXPECT_NE(link.LastError().find("dispositivo inesistente"), std::string::npos)
      << link.LastError();
}

TEST(SerialLink, ReopensByItselfWhenTheDeviceComesBack) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "tavio-device").string();
  SerialLink link;
  LinkCalls calls(link);
  {
    SimProcess first({"--fast", "--link", path});
    ASSERT_NE(link.OpenDevice(path), 0) << link.LastError();
    ASSERT_EQ(calls.Command("vivo\r").result, kLinkDone);
    // The cable is pulled: the device and its name go. (A killed simulator
    // cannot remove its link, and its pseudo-terminal's number may already
    // belong to another test's simulator.)
    first.Kill();
    std::filesystem::remove(path);
    EXPECT_EQ(calls.Command("vivo\r").result, kLinkFailed);
    EXPECT_EQ(calls.Command("vivo\r").result, kLinkFailed);  // still gone
  }
  SimProcess second({"--fast", "--link", path, "--at-mode"});  // plugged back in, another pty
  const CallOutcome out = calls.Command("vivo\r");
  EXPECT_EQ(out.result, kLinkBadReply);  // the new device answers: ERROR in AT mode
  EXPECT_EQ(out.reply, "ERROR\r");
  EXPECT_EQ(calls.Command("AT\r").result, kLinkDone);
}

}  // namespace
}  // namespace tavio
