// The simulator's protocol, driven without a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/ModuleIdentity.h"
#include "sim/Device.h"
#include "sim/DeviceState.h"
#include "tests/support/TempDir.h"

namespace tavio::sim {
namespace {

// Holds the options, the state on disk and a clock that stands still until a test moves it.
// Nothing here waits in real time, so timed behaviour can be checked to the millisecond.
class DeviceTest : public ::testing::Test {
 protected:
  // Starts the device with these options; each test may set some first.
  Device& Start() {
    // The state is built first because the device is given a reference to the object inside. A
    // test that changes options for a fresh device calls this again, and the state then uses the
    // same folder.
    state_.emplace(dir_.Path() / "state", options_);
    // The clock is read through the lambda at each call, so assigning a new value to the test's
    // time is enough to move the device on.
    device_.emplace(options_, *state_, [this] { return now_; });
    return *device_;
  }
  // Everything the device sends back for `bytes`, joined.
  std::string Send(std::string_view bytes) {
    // Joins the bytes and drops the delay and the reply flag of each output; the delay test reads
    // the outputs directly for that reason.
    std::string all;
    for (const Output& o : device_->Receive(bytes)) {
      all += o.bytes;
    }
    return all;
  }

  test::TempDir dir_;
  SimOptions options_;
  std::optional<DeviceState> state_;
  std::optional<Device> device_;
  std::chrono::steady_clock::time_point now_{};  // the device's clock
};

TEST_F(DeviceTest, ScriptModeRepliesToEachCommand) {
  options_.input = 1;
  options_.output = 0;
  options_.operatorName = "Rete Prova";
  options_.csq = "21,99";
  options_.number = "+390000111";
  Start();
  struct Case {
    const char* command;
    std::string reply;
  };
  // The commands run in this order on one device, and the order matters: the checks after
  // "distacco" and "ripristino" see the output go to 1 and back to 0, and "stop" comes last
  // because it leaves script mode. "Vivo" fails since script commands are matched by exact case,
  // and an empty line gets no answer at all.
  const std::vector<Case> cases = {
      {"vivo\r", "OK\r\n"},
      {"watchdog\r", "OK\r\n"},
      {"check\r", "Input=1 - Output=0\r\nOK\r\n"},
      {"cops\r", "+COPS: 0,0,\"Rete Prova\"\r\nOK\r\n"},
      {"csq\r", "+CSQ: 21,99\r\nOK\r\n"},
      {"numero\r", "+CNUM: \"\",\"+390000111\",145\r\nOK\r\n"},
      {"config\r", std::string(FactoryConfigText()) + "OK\r\n"},
      {"distacco\r", "OK\r\n"},
      {"check\r", "Input=1 - Output=1\r\nOK\r\n"},
      {"ripristino\r", "OK\r\n"},
      {"check\r", "Input=1 - Output=0\r\nOK\r\n"},
      {"azzeralog\r", "OK\r\n"},
      {"AT\r", "ERROR\r\n"},
      {"Vivo\r", "ERROR\r\n"},
      {"\r", ""},
      {"stop\r", "--->stop\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.command), c.reply) << c.command;
  }
}

TEST_F(DeviceTest, FactoryConfigIsTheDefaultText) {
  EXPECT_EQ(FactoryConfigText().size(), 481u);
  Start();
  // The configuration is changed first so that the reset has something to undo; without this the
  // last check would pass even if the command did nothing.
  state_->WriteFile("config.txt", "codice POD =X\r\n");
  EXPECT_EQ(Send("azzeraconf\r"), "OK\r\n");
  EXPECT_EQ(state_->Config(), FactoryConfigText());
}

TEST_F(DeviceTest, LogRecordsRelaySwitchingAndClears) {
  Start();
  // A fresh device already has something in its log, so the bare OK after the clear shows that the
  // clear took effect.
  EXPECT_NE(state_->Log(), "");
  Send("azzeralog\r");
  EXPECT_EQ(Send("log\r"), "OK\r\n");
  Send("distacco\r");
  const std::string log = Send("log\r");
  EXPECT_NE(log.find("DISTACCO"), std::string::npos);
  EXPECT_TRUE(log.ends_with("\r\nOK\r\n"));
}

// Once a write command is accepted the device counts bytes instead of looking for line ends, and
// it returns to commands as soon as the announced number has come.
TEST_F(DeviceTest, AtModeWritesExactlyTheAnnouncedBytes) {
  options_.startInAtMode = true;
  Start();
  EXPECT_EQ(Send("vivo\r"), "ERROR\r\n");
  EXPECT_EQ(Send("AT\r"), "OK\r\n");
  // The body may hold CR, LF and NUL; it is taken byte for byte, in pieces.
  const std::string body("a\r\nb\0c\rOK\r\n", 11);
  EXPECT_EQ(Send("AT#wscript=\"unit_f.pyo\",11,1\r"), ">>>");
  EXPECT_EQ(Send(body.substr(0, 4)), "");
  // The first piece held 4 of the 11 bytes, so 7 complete the body and the "AT" right behind them
  // is a command again. One OK answers the write and the other the command, while the OK inside
  // the body is stored as data.
  EXPECT_EQ(Send(body.substr(4) + "AT\r"), "OK\r\nOK\r\n");
  EXPECT_EQ(state_->ReadFile("unit_f.pyo"), body);
  // Starting the script leaves AT mode, so "vivo", refused at the beginning, is now answered.
  EXPECT_EQ(Send("AT#execscr\r"), "OK\r\n--->start\r\n");
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
}

// The module tells its IMEI and its SIM's IMSI in AT mode, each unit its own
// (from its SIM's number) and the same every time; the script knows neither command.
TEST_F(DeviceTest, TheModuleTellsItsIdentityInAtMode) {
  options_.number = "+393470000001";
  Start();
  EXPECT_EQ(Send("AT+CGSN\r"), "ERROR\r\n");
  Send("stop\r");
  const std::string imeiReply = Send("AT+CGSN\r");
  ASSERT_TRUE(imeiReply.starts_with("\r\n")) << imeiReply;
  ASSERT_TRUE(imeiReply.ends_with("\r\n\r\nOK\r\n")) << imeiReply;
  // Cuts the 2 bytes of the leading line end and the 8 bytes of the blank line, OK and last line
  // end, leaving the bare number.
  const std::string imei = imeiReply.substr(2, imeiReply.size() - 2 - 8);
  EXPECT_EQ(ImeiOf(std::wstring(imei.begin(), imei.end())), imei);
  EXPECT_EQ(Send("AT+CGSN\r"), imeiReply);
  // The SIM's number without its +39 follows the digits 22201: +393470000001 gives
  // 222013470000001.
  EXPECT_EQ(Send("AT+CIMI\r"), "\r\n222013470000001\r\n\r\nOK\r\n");
  EXPECT_EQ(Send("AT+CGSN=1\r"), "ERROR\r\n");

  // These numbers differ from the first in the last digit, in the tens, in the prefix and in
  // length. Each must give another IMEI, even the one of two digits, and still 15 digits with a
  // valid check digit.
  for (const char* number : {"+393470000002", "+393470000011", "+393480000001", "12"}) {
    options_.number = number;
    Start();
    Send("stop\r");
    const std::string other = Send("AT+CGSN\r");
    EXPECT_NE(other, imeiReply) << number;
    const std::string digits = other.substr(2, 15);
    EXPECT_TRUE(LuhnCheckDigitValid(digits)) << number << ": " << digits;
  }
}

// The faults are keyed by the command with its AT prefix here. Garbage is 48 bytes without CR, LF
// or '>', so it can be taken neither for a finished line nor for a prompt, and the device still
// answers the next command.
TEST_F(DeviceTest, AModuleThatWillNotTellItsIdentity) {
  options_.startInAtMode = true;
  options_.errorReply.insert("AT+CGSN");
  options_.garbageReply.insert("AT+CIMI");
  Start();
  EXPECT_EQ(Send("AT+CGSN\r"), "ERROR\r\n");
  const std::string garbage = Send("AT+CIMI\r");
  EXPECT_EQ(garbage.size(), 48u);
  EXPECT_EQ(garbage.find_first_of("\r\n>"), std::string::npos);
  EXPECT_EQ(Send("AT\r"), "OK\r\n");
}

// Covers a name with a path, a name without quotes, a negative length, a third value of 7, a
// missing length and a parameter where none belongs. ERROR in place of the ">>>" prompt also means
// that no body is awaited, so the next command is read as a command.
TEST_F(DeviceTest, BadFileWritesAreRefused) {
  options_.startInAtMode = true;
  Start();
  for (const char* command :
       {"AT#wscript=\"../x\",3\r", "AT#wscript=x,3\r", "AT#wscript=\"x\",-1\r",
        "AT#wscript=\"x\",3,7\r", "AT#wscript=\"x\"\r", "AT#execscr=1\r"}) {
    EXPECT_EQ(Send(command), "ERROR\r\n") << command;
  }
}

// Fault names are in capitals while the script's commands are in small letters, so they are
// matched regardless of case. A lasting silence swallows both "vivo" commands, the one-time
// silence just the first "check". The echo still comes back when the reply is held.
TEST_F(DeviceTest, FaultsApplyByCommandName) {
  options_.noReply.insert("VIVO");
  options_.noReplyOnce.insert("CHECK");
  options_.errorReply.insert("CSQ");
  options_.garbageReply.insert("COPS");
  options_.echo = true;
  Start();
  EXPECT_EQ(Send("vivo\r"), "vivo\r");
  EXPECT_EQ(Send("vivo\r"), "vivo\r");
  EXPECT_EQ(Send("check\r"), "check\r");
  // The LF after the CR is neither echoed nor taken for a second, empty command.
  EXPECT_EQ(Send("check\r\n"), "check\rInput=1 - Output=0\r\nOK\r\n");
  EXPECT_EQ(Send("csq\r"), "csq\rERROR\r\n");
  // Skips the 5 bytes of the echoed "cops" and its CR, so that the garbage alone is measured.
  const std::string garbage = Send("cops\r").substr(5);
  EXPECT_EQ(garbage.size(), 48u);
  EXPECT_EQ(garbage.find_first_of("\r\n>"), std::string::npos);
}

TEST_F(DeviceTest, CommandsAreRecordedOnArrivalAndOnlyTheNamedOneIsDelayed) {
  options_.commandDelayMs = {{"COPS", 2000}, {"AT#WSCRIPT", 300}};
  options_.echo = true;
  std::vector<std::string> recorded;
  // Set after the start, because the recorder belongs to the device that the start has just
  // created.
  Start().SetCommandRecorder([&](std::string_view line) { recorded.emplace_back(line); });

  // The delay holds back the reply, never the echo; other commands answer at once.
  struct Expected {
    std::string bytes;
    bool isReply;
    int delayMs;
  };
  const auto outputs = [&](std::string_view bytes) {
    std::vector<Expected> got;
    for (const Output& o : device_->Receive(bytes)) {
      got.push_back({o.bytes, o.isReply, o.delayMs});
    }
    return got;
  };
  // Compares field by field since the local struct has no equality operator; the four-iterator
  // form of std::equal also fails when the lengths differ.
  const auto same = [](const std::vector<Expected>& a, const std::vector<Expected>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
      return x.bytes == y.bytes && x.isReply == y.isReply && x.delayMs == y.delayMs;
    });
  };
  // By command name, in any case, as the faults.
  EXPECT_TRUE(same(outputs("Cops\r"), {{"Cops\r", false, 0}, {"ERROR\r\n", true, 2000}}));
  EXPECT_TRUE(same(outputs("cops\r"),
                   {{"cops\r", false, 0}, {"+COPS: 0,0,\"Rete Demo\"\r\nOK\r\n", true, 2000}}));
  EXPECT_TRUE(same(outputs("csq\r"), {{"csq\r", false, 0}, {"+CSQ: 18,0\r\nOK\r\n", true, 0}}));
  // A file body is no command line: only the command that announces it is recorded.
  Send("stop\r");
  EXPECT_TRUE(same(outputs("AT#wscript=\"a.txt\",4\r"),
                   {{"AT#wscript=\"a.txt\",4\r", false, 0}, {">>>", true, 300}}));
  // Four bytes, CR included, complete the announced body, and none of them appears in the recorded
  // list below.
  Send("ab\rd");
  EXPECT_EQ(recorded,
            (std::vector<std::string>{"Cops", "cops", "csq", "stop", "AT#wscript=\"a.txt\",4"}));
}

// The limit of 2 lets two commands through; the third meets AT mode, where "vivo" is unknown and
// gets ERROR.
TEST_F(DeviceTest, DropsToAtModeAfterNCommands) {
  options_.dropToAtAfter = 2;
  Start();
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
  EXPECT_EQ(Send("watchdog\r"), "OK\r\n");
  EXPECT_EQ(Send("vivo\r"), "ERROR\r\n");
  EXPECT_TRUE(state_->atMode);
}

TEST_F(DeviceTest, DisconnectsAfterNBodyBytes) {
  options_.startInAtMode = true;
  options_.disconnectAfterBodyBytes = 5;
  Start();
  Send("AT#wscript=\"big\",100\r");
  Send("1234");
  EXPECT_FALSE(device_->Disconnected());
  // The body stands at 4 bytes before this piece, one short of the limit of 5, and passes it here.
  // The transfer breaks off inside the piece, and the file reads back as empty.
  Send("5678");
  EXPECT_TRUE(device_->Disconnected());
  EXPECT_EQ(state_->ReadFile("big"), "");
}

TEST_F(DeviceTest, AbandonedBodyAnswersErrorAndStoresNothing) {
  options_.startInAtMode = true;
  Start();
  // The command and the first 2 of its 10 body bytes arrive together, so the device is already
  // inside the body when the call returns.
  Send("AT#wscript=\"part\",10\r12");
  ASSERT_TRUE(device_->InBody());
  // Giving up on the body must also leave the body state, or the "AT" below would be counted as
  // four more of the missing bytes... of which it has three.
  ASSERT_EQ(device_->AbandonBody().at(0).bytes, "ERROR\r\n");
  EXPECT_FALSE(device_->InBody());
  EXPECT_EQ(Send("AT\r"), "OK\r\n");
  EXPECT_EQ(state_->ReadFile("part"), "");
}

TEST_F(DeviceTest, VaryingSignalStepsAtEachCsqCommandAndKeepsTheBer) {
  options_.csq = "18,3";
  // An interval of 0 makes the signal step with each "csq" command instead of with time. The three
  // values 20, 99 and 5 start over at the fourth command, and the error rate stays at the 3 of the
  // fixed setting.
  options_.csqVaryMs = 0;
  options_.csqWalk = {20, 99, 5};
  Start();
  std::vector<std::string> replies;
  for (int i = 0; i < 4; ++i) {
    replies.push_back(Send("csq\r"));
    Send("check\r");  // other commands do not step the walk
  }
  EXPECT_EQ(replies, (std::vector<std::string>{"+CSQ: 20,3\r\nOK\r\n", "+CSQ: 99,3\r\nOK\r\n",
                                               "+CSQ: 5,3\r\nOK\r\n", "+CSQ: 20,3\r\nOK\r\n"}));
  // The walk changes the reply but not the stored figure.
  EXPECT_EQ(state_->csq, "18,3");
}

TEST_F(DeviceTest, VaryingSignalStepsWithTimeThroughTheDefaultWalk) {
  options_.csqVaryMs = 1000;
  Start();
  const std::vector<int>& walk = DefaultCsqWalk();
  const auto rssiAt = [&](int ms) {
    now_ = std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms);
    const std::string reply = Send("csq\r");
    // The level starts after the 6 characters of "+CSQ: " and ends before the comma.
    return reply.substr(6, reply.find(',') - 6);
  };
  EXPECT_EQ(rssiAt(0), std::to_string(walk[0]));
  EXPECT_EQ(rssiAt(999), std::to_string(walk[0]));
  EXPECT_EQ(rssiAt(1000), std::to_string(walk[1]));
  // The position is the elapsed time in whole intervals: 5500 ms at 1000 ms each gives step 5.
  // Past the end it starts over, so the walk's length plus two intervals gives step 2.
  EXPECT_EQ(rssiAt(5500), std::to_string(walk[5]));
  EXPECT_EQ(rssiAt(static_cast<int>(walk.size()) * 1000 + 2000), std::to_string(walk[2]));
  // The walk goes through every level of the signal table and through "not known".
  for (const auto& [low, high] :
       {std::pair{0, 1}, {2, 4}, {5, 9}, {10, 15}, {16, 19}, {20, 31}, {99, 99}}) {
    EXPECT_TRUE(std::any_of(walk.begin(), walk.end(), [&](int n) { return n >= low && n <= high; }))
        << low << ".." << high;
  }
}

TEST_F(DeviceTest, DribbledReplyIsOneDotAtATimeUntilTheNextCommand) {
  options_.dribble["LOG"] = 200;
  Start();
  const auto at = [&](int ms) {
    now_ = std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms);
    std::string due;
    for (const Output& o : device_->Due()) {
      due += o.bytes;
    }
    return due;
  };
  EXPECT_FALSE(device_->NextDue());
  // The command itself returns nothing; its dots come from Due as the clock advances, the first of
  // them at once.
  EXPECT_EQ(Send("log\r"), "");
  EXPECT_EQ(at(0), ".");
  EXPECT_EQ(at(199), "");
  EXPECT_EQ(at(200), ".");
  EXPECT_EQ(at(2000), ".");  // a late turn sends one byte, not a burst
  // The next dot is counted from the late turn at 2000 ms, so it is due at 2200 and the missed
  // ones are dropped.
  EXPECT_EQ(device_->NextDue(), now_ + std::chrono::milliseconds(200));
  // Never an end: whatever comes is another dot, and only a command stops it.
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
  EXPECT_FALSE(device_->NextDue());
  EXPECT_EQ(at(5000), "");
}

TEST_F(DeviceTest, UnsolicitedLinesComeOnlyInAtMode) {
  options_.unsolicitedMs = 1000;
  Start();
  const auto at = [&](int ms) {
    now_ = std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms);
    std::string due;
    for (const Output& o : device_->Due()) {
      due += o.bytes;
    }
    return due;
  };
  EXPECT_FALSE(device_->NextDue());  // script mode: the script keeps them
  EXPECT_EQ(at(3000), "");
  // The clock stands at 3000 when AT mode begins, so the first line is due at 4000 and the second
  // at 5000.
  EXPECT_EQ(Send("stop\r"), "--->stop\r\n");
  EXPECT_EQ(at(3999), "");  // a full interval after entering AT mode
  EXPECT_EQ(at(4000), "+CREG: 1\r\n");
  EXPECT_EQ(at(4500), "");
  EXPECT_EQ(at(5000), "+CREG: 1\r\n");
  EXPECT_EQ(Send("AT#execscr\r"), "OK\r\n--->start\r\n");
  // Going back to the script cancels the pending line, and the long wait that follows brings
  // nothing.
  EXPECT_FALSE(device_->NextDue());
  EXPECT_EQ(at(9000), "");
}

}  // namespace
}  // namespace tavio::sim
