// The over-the-air path end to end, in processes as the station's tests run
// it: a modem simulator and units in their own tavio-sim processes, meeting
// on one SMS network folder; and Debian's gammu, an independent client,
// sending a unit its status command through the modem and reading the answer.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/DeviceState.h"
#include "sms/ModemReplies.h"
#include "sms/SmsPdu.h"
#include "tests/support/RawPort.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kPod = "IT001E00000001";
const std::string kStatusCommand = "utenza IT001E00000001 stato Input - Output";
// What a unit in its starting state replies. Output follows the relay: it reads 1 after a
// disconnect and 0 again after a restore.
const std::wstring kStatusAnswer = L"utenza IT001E00000001 stato - Input=1 - Output=0";

// The modem's pseudo-terminal as a tool opens it, raw.
class ModemPort {
 public:
  explicit ModemPort(const std::string& path) : port_(path) {}

  // Writes `bytes` and reads until the reply ends in a final result code or
  // the prompt; what came, whole or not, after a second at most.
  std::string Exchange(std::string_view bytes) { return port_.Exchange(bytes, 1s, Complete); }
  // The carriage return ends a command. A message body must go through Exchange instead, since
  // Ctrl-Z ends it.
  std::string At(std::string_view command) { return Exchange(std::string(command) + "\r"); }

  // Sends `text` to `to` as a tool does; the +CMGS reply.
  std::string SendSms(const std::wstring& to, const std::wstring& text) {
    std::string replies;
    // A long text takes one AT+CMGS for each part. The command gives the length of the TPDU, which
    // does not count the service centre's octets at the head of the hex. Its reply is the "> "
    // prompt, and after that the body goes out, ended by Ctrl-Z (0x1A). The prompts are left out
    // of the result.
    for (const SubmitPdu& pdu : EncodeSubmit(to, text).pdus) {
      At("AT+CMGS=" + std::to_string(pdu.tpduLength));
      replies += Exchange(pdu.hex + "\x1A");
    }
    return replies;
  }

  // The messages of the store, polled until `count` are in or `patience` is over.
  std::vector<SmsDeliver> WaitForMessages(std::size_t count, std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    std::vector<SmsDeliver> messages;
    // The list is read at least once, however short the patience. AT+CMGL=4 returns the whole
    // store, so the messages are gathered afresh at every poll or they would be counted twice. On
    // a timeout the caller gets what is there, so it has to check the size; more than `count` may
    // also come.
    do {
      messages.clear();
      for (const CmglEntry& entry : ParseCmglList(At("AT+CMGL=4"))) {
        const DeliverDecoding decoding = DecodeDeliver(entry.pdu);
        if (decoding.message) {
          messages.push_back(*decoding.message);
        }
      }
      if (messages.size() >= count) {
        break;
      }
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < deadline);
    return messages;
  }

 private:
  // A reply such as "+CMS ERROR: 331" has its code after the word, so it is whole only once the
  // line ends: stopping at "ERROR: 3" would cut the code short.
  static bool Complete(std::string_view reply) {
    return reply.ends_with("OK\r\n") || reply.ends_with("ERROR\r\n") || reply.ends_with("> ") ||
           (reply.find("ERROR: ") != std::string_view::npos && reply.ends_with("\r\n"));
  }
  RawPort port_;
};

class OverTheAir : public testing::Test {
 protected:
  // The one thing the processes share: a unit and a modem reach each other because both are given
  // this path.
  fs::path Net() const { return dir_.Path() / "net"; }

  // A unit process whose callers are `callers`, with "case" as given.
  std::unique_ptr<SimProcess> StartUnit(const std::string& number,
                                        const std::string& callers = "3409990000",
                                        const std::string& caseValue = "1",
                                        std::vector<std::string> more = {}) {
    std::string config(sim::FactoryConfigText());
    // Replaces the line's content from `key` to its CRLF: "numeri =" becomes "numeri =3409990000".
    // The key has to be in the factory text, otherwise `at` is npos and replace throws.
    const auto set = [&config](const std::string& key, const std::string& value) {
      const std::size_t at = config.find(key);
      config.replace(at, config.find("\r\n", at) - at, key + value);
    };
    set("numeri =", callers);
    set("case =", caseValue);
    // The number in the name keeps the units of one test apart, and a units file can refer to a
    // configuration by it.
    const fs::path file = dir_.Path() / ("config-" + number + ".txt");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // process starts. Binary mode keeps the CRLFs as they are.
    std::ofstream(file, std::ios::binary) << config;
    std::vector<std::string> args = {"--fast",   "--sms-net",   Net().string(), "--number", number,
                                     "--config", file.string(), "--pod",        kPod};
    args.insert(args.end(), more.begin(), more.end());
    return std::make_unique<SimProcess>(args);
  }
  // `faults` takes any further option of the modem, such as --registration or --ports-dir, not
  // just network faults.
  std::unique_ptr<SimProcess> StartModem(std::vector<std::string> faults = {}) {
    std::vector<std::string> args = {"--fast", "--modem", "--sms-net", Net().string()};
    args.insert(args.end(), faults.begin(), faults.end());
    return std::make_unique<SimProcess>(args);
  }

  // Belongs to the fixture, so it outlives the processes, which the tests hold in local variables.
  TempDir dir_{"tavio-sms-net"};
};

TEST_F(OverTheAir, AUnitAnswersItsStatusIntoTheModemsStore) {
  const auto unit = StartUnit("+393330000001");
  const auto modem = StartModem();
  ModemPort port(modem->DevicePath());
  // Turns the echo off. The reply to this command may still begin with its own echo, hence
  // ends_with; later replies can be compared whole.
  EXPECT_TRUE(port.At("ATE0").ends_with("OK\r\n"));
  EXPECT_TRUE(ParseCmgsReply(port.SendSms(L"+393330000001",
                                          L"utenza IT001E00000001 stato "
                                          L"Input - Output"))
                  .has_value());
  const std::vector<SmsDeliver> messages = port.WaitForMessages(1, 3s);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].sender, L"+393330000001");
  EXPECT_EQ(messages[0].text, kStatusAnswer);
  // The unit lists its caller as 3409990000 and logs +393409990000: the two forms count as the
  // same caller.
  EXPECT_NE(unit->ReadStateFile("log.txt").find("SMS da +393409990000: " + kStatusCommand),
            std::string::npos);
}

TEST_F(OverTheAir, DisconnectAndRestoreSwitchTheRelay) {
  const auto unit = StartUnit("+393330000001", "+393409990000", "0");
  const auto modem = StartModem();
  ModemPort port(modem->DevicePath());
  port.At("ATE0");
  // The POD is in lower case here and the command below in capitals: case does not matter, and the
  // answers carry the POD as the unit has it.
  port.SendSms(L"+393330000001", L"distacco utenza it001e00000001");
  std::vector<SmsDeliver> messages = port.WaitForMessages(1, 3s);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, L"utenza IT001E00000001 distaccata - Input=1 - Output=1");
  EXPECT_NE(unit->ReadStateFile("state.txt").find("relay=1"), std::string::npos);
  // Empties the store. With the first answer still in it, the next wait would end at once and
  // return the old text.
  port.At("AT+CMGD=1,4");
  port.SendSms(L"+393330000001", L"RIPRISTINO utenza IT001E00000001");
  messages = port.WaitForMessages(1, 3s);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, L"utenza IT001E00000001 ripristinata - Input=1 - Output=0");
  EXPECT_NE(unit->ReadStateFile("state.txt").find("relay=0"), std::string::npos);
}

// Three ports, three processes; the second unit has not the modem among its
// callers, the third is one of two units on its port's bench.
TEST_F(OverTheAir, EachUnitOfEveryProcessAnswersFromItsOwnNumber) {
  const auto first = StartUnit("+393330000001");
  const auto ignoring = StartUnit("+393330000002", "3331112222");
  const fs::path units = dir_.Path() / "units.txt";
  // Uses the configuration file that StartUnit wrote for the first unit, so that call has to come
  // first; the relative path is resolved from the folder of units.txt. The gap of 60000 ms keeps
  // the second unit off the bench for the whole test.
  std::ofstream(units) << "--number +393330000003 --pod " << kPod
                       << " --config config-+393330000001.txt\n"
                       << "--number +393330000004 --pod IT001E00000004 --config "
                          "config-+393330000001.txt --gap 60000\n";
  SimProcess bench({"--fast", "--sms-net", Net().string(), "--units", units.string()});
  const auto modem = StartModem();
  ModemPort port(modem->DevicePath());
  port.At("ATE0");
  for (const wchar_t* number : {L"+393330000001", L"+393330000002", L"+393330000003"}) {
    port.SendSms(number, L"utenza IT001E00000001 stato Input - Output");
  }
  // The unit not yet on the bench has its SIM on the network all the same.
  port.SendSms(L"+393330000004", L"utenza IT001E00000004 stato Input - Output");
  // Four commands went out and three answers are due, as the second unit refuses the caller. Its
  // sms.log, checked below, shows that the command did reach it.
  std::vector<SmsDeliver> messages = port.WaitForMessages(3, 3s);
  std::vector<std::wstring> senders;
  for (const SmsDeliver& message : messages) {
    senders.push_back(message.sender);
  }
  // The answers come from separate processes, so their order in the store is not fixed.
  std::sort(senders.begin(), senders.end());
  EXPECT_EQ(senders,
            (std::vector<std::wstring>{L"+393330000001", L"+393330000003", L"+393330000004"}));
  EXPECT_NE(ignoring->ReadStateFile("sms.log").find("ignored (caller not enabled)"),
            std::string::npos);
}

struct FaultCase {
  const char* name;
  std::vector<std::string> faults;
  std::size_t answersExpected;
  // The least time from before the sending to the answer's arrival. A slow machine can only
  // lengthen it, so the check does not depend on the load.
  std::chrono::milliseconds earliest;
};
void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

// OverTheAir already derives from testing::Test, so the parameter comes through the interface
// class rather than TestWithParam, which would bring in a second Test base.
class OverTheAirFaults : public OverTheAir, public testing::WithParamInterface<FaultCase> {};

// The modem must accept the message even where the network then loses it, so the sender cannot
// tell. Where no answer is expected the wait still asks for one message: a count of 0 would be met
// at the first poll and show nothing.
TEST_P(OverTheAirFaults, AsTheModemsOptionsSay) {
  const FaultCase& c = GetParam();
  const auto unit = StartUnit("+393330000001");
  const auto modem = StartModem(c.faults);
  ModemPort port(modem->DevicePath());
  port.At("ATE0");
  const auto sent = Clock::now();
  EXPECT_TRUE(ParseCmgsReply(port.SendSms(L"+393330000001",
                                          L"utenza IT001E00000001 stato "
                                          L"Input - Output"))
                  .has_value());
  // An answer comes in tens of milliseconds: half a second shows none comes.
  const std::vector<SmsDeliver> messages = port.WaitForMessages(
      std::max<std::size_t>(c.answersExpected, 1), c.answersExpected > 0 ? 1500ms : 500ms);
  const auto took = Clock::now() - sent;
  EXPECT_EQ(messages.size(), c.answersExpected);
  if (c.answersExpected > 0) {
    EXPECT_GE(took, c.earliest);
    EXPECT_EQ(messages[0].text, kStatusAnswer);
  }
}

// "--net-delay 200" holds both the command and the answer, 200 + 200 = 400 ms at least, while
// "received=300" holds the answer alone. Losing by the unit's number hits the answer, since that
// number is its sender.
INSTANTIATE_TEST_SUITE_P(
    Sim, OverTheAirFaults,
    testing::Values(FaultCase{"CommandLost", {"--net-lose", "sent"}, 0, 0ms},
                    FaultCase{"AnswerLost", {"--net-lose", "+393330000001"}, 0, 0ms},
                    FaultCase{"AnswerTwice", {"--net-duplicate", "received"}, 2, 0ms},
                    FaultCase{"BothWaysDelayed", {"--net-delay", "200"}, 1, 400ms},
                    FaultCase{"AnswerDelayed", {"--net-delay-on", "received=300"}, 1, 300ms}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverTheAir, TheModemRegistersAsAComPortAsAUnitDoes) {
  const fs::path ports = dir_.Path() / "ports";
  fs::create_directories(ports);
  const auto modem = StartModem({"--ports-dir", ports.string(), "--com", "9"});
  EXPECT_EQ(fs::read_symlink(ports / "com9"), modem->DevicePath());
  ModemPort port((ports / "com9").string());
  // "AT\r" is the echo, and "\r\nOK\r\n" the result code after it.
  EXPECT_EQ(port.At("AT"), "AT\r\r\nOK\r\n");  // echo on at start
}

// The modem's state and refusals as its command line sets them.
TEST_F(OverTheAir, TheModemsOptionsReachItsAnswers) {
  // A text this short fits one part, so front() is the whole message and one length serves every
  // sending case.
  const SubmitPdu pdu = EncodeSubmit(L"+393330000001", L"stato").pdus.front();
  const std::string send = "AT+CMGS=" + std::to_string(pdu.tpduLength);
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string command;
    std::string reply;
  } cases[] = {
      {"NotRegistered", {"--registration", "0"}, "AT+CREG?", "\r\n+CREG: 0,0\r\n\r\nOK\r\n"},
      {"Searching", {"--registration", "2"}, "AT+CREG?", "\r\n+CREG: 0,2\r\n\r\nOK\r\n"},
      {"NoCentre", {"--no-service-centre"}, "AT+CSCA?", "\r\n+CSCA: \"\",129\r\n\r\nOK\r\n"},
      {"OwnCentre",
       {"--service-centre", "+393359609600"},
       "AT+CSCA?",
       "\r\n+CSCA: \"+393359609600\",145\r\n\r\nOK\r\n"},
      {"OwnNumber",
       {"--modem-number", "+393471112222"},
       "AT+CNUM",
       "\r\n+CNUM: \"\",\"+393471112222\",145\r\n\r\nOK\r\n"},
      {"NoOwnNumber", {"--no-own-number"}, "AT+CNUM", "\r\nOK\r\n"},
      {"SimPin", {"--sim-pin", "SIM PIN"}, "AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n"},
      {"SendNotRegistered", {"--registration", "2"}, send, "\r\n+CMS ERROR: 331\r\n"},
      {"SendWithoutCentre", {"--no-service-centre"}, send, "\r\n+CMS ERROR: 330\r\n"},
      {"SendRefused", {"--refuse-send", "42"}, send, "\r\n+CMS ERROR: 42\r\n"},
  };
  // A fresh modem for each case, since the options are read from the command line. The port is
  // declared after the modem and so closes before the process ends.
  for (const auto& c : cases) {
    const auto modem = StartModem(c.options);
    ModemPort port(modem->DevicePath());
    port.At("ATE0");
    std::string reply = port.At(c.command);
    // A refusal may come in place of the prompt or after the body. The body is sent only if the
    // prompt came, so the final reply is compared in either case.
    if (reply == "\r\n> ") {
      reply = port.Exchange(pdu.hex + "\x1A");
    }
    EXPECT_EQ(reply, c.reply) << c.name;
  }
}

TEST_F(OverTheAir, ALongAnswerComesInPartsLastFirst) {
  const auto unit = StartUnit("+393330000001");
  // The unit is already running when its stored configuration is rewritten, so the longer reply
  // also shows that it works from the file's present content.
  std::string config = unit->ReadStateFile("config.txt");
  const std::string reply = "risposta stato =utenza $POD stato - Input=$IN - Output=$OUT";
  // The answer grows from 48 characters to 48 + 1 + 150 + 5 = 204. That is over the 160 of a
  // single message, so it goes as two parts, of 153 and 51.
  config.replace(config.find(reply), reply.size(), reply + " " + std::string(150, '.') + " fine");
  std::ofstream(unit->StateDir() / "config.txt", std::ios::binary) << config;
  const auto modem = StartModem({"--net-reorder", "received"});
  ModemPort port(modem->DevicePath());
  port.At("ATE0");
  port.SendSms(L"+393330000001", L"utenza IT001E00000001 stato Input - Output");
  const std::vector<SmsDeliver> parts = port.WaitForMessages(2, 3s);
  ASSERT_EQ(parts.size(), 2u);
  ASSERT_TRUE(parts[0].concatenation && parts[1].concatenation);
  // Part 2 is first in the store because the modem's network reversed them. The 20 characters
  // checked in part 1 stop one short of the end of the POD.
  EXPECT_EQ(parts[0].concatenation->number, 2);
  EXPECT_EQ(parts[1].text.substr(0, 20), L"utenza IT001E0000000");
  EXPECT_TRUE(parts[0].text.ends_with(L" fine"));
}

TEST_F(OverTheAir, AStrayMessageFromAnotherSenderIsStoredBesideTheAnswer) {
  const auto unit = StartUnit("+393330000001");
  const auto modem = StartModem({"--stray", "+393481234567=Ci vediamo alle 5"});
  ModemPort port(modem->DevicePath());
  port.At("ATE0");
  port.SendSms(L"+393330000001", L"utenza IT001E00000001 stato Input - Output");
  const std::vector<SmsDeliver> messages = port.WaitForMessages(2, 3s);
  ASSERT_EQ(messages.size(), 2u);
  std::vector<std::wstring> senders{messages[0].sender, messages[1].sender};
  // The stray message and the answer may arrive in either order.
  std::sort(senders.begin(), senders.end());
  EXPECT_EQ(senders, (std::vector<std::wstring>{L"+393330000001", L"+393481234567"}));
}

TEST_F(OverTheAir, AUnitWhoseSimIsAnotherNumberAnswersFromThatNumber) {
  // The unit still receives at its --number; --sms-sender changes just the number its answers come
  // from, given in national form and shown in the international one.
  const auto unit = StartUnit("+393330000001", "3409990000", "1", {"--sms-sender", "3330000009"});
  const auto modem = StartModem();
  ModemPort port(modem->DevicePath());
  port.At("ATE0");
  port.SendSms(L"+393330000001", L"utenza IT001E00000001 stato Input - Output");
  const std::vector<SmsDeliver> messages = port.WaitForMessages(1, 3s);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].sender, L"+393330000009");
  EXPECT_EQ(messages[0].text, kStatusAnswer);
}

TEST_F(OverTheAir, AUnitOffTheNetworkNeverAnswers) {
  const auto unit = StartUnit("+393330000001", "3409990000", "1", {"--no-sms"});
  const auto modem = StartModem();
  ModemPort port(modem->DevicePath());
  port.At("ATE0");
  port.SendSms(L"+393330000001", L"utenza IT001E00000001 stato Input - Output");
  // The list has to stay empty for the full half second, well beyond the usual time of an answer.
  EXPECT_TRUE(port.WaitForMessages(1, 500ms).empty());
}

// --- gammu, an independent client of the modem ------------------------------

struct CommandRun {
  // Stays -1 if the command could not be started, and is -1 too if a signal ended the shell.
  int exitCode = -1;
  std::string out;
};

CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char chunk[512];
  // Reads to the end of the output before pclose, so that the command cannot block on a full pipe
  // while this side waits for it to exit.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
    run.out.append(chunk, n);
  }
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST_F(OverTheAir, GammuSendsTheStatusCommandAndReadsTheAnswer) {
  if (RunCommand("command -v gammu").exitCode != 0) {
    GTEST_SKIP() << "gammu is not installed (scripts/setup installs it)";
  }
  const auto unit = StartUnit("+393330000001");
  const auto modem = StartModem();
  const fs::path rc = dir_.Path() / "gammurc";
  std::ofstream(rc) << "[gammu]\ndevice = " << modem->DevicePath() << "\nconnection = at\n";
  // The time limit ends a gammu that hangs on the port, which then shows as a non-zero exit code
  // instead of a stuck test.
  const std::string gammu = "timeout 15 gammu -c " + rc.string();

  const CommandRun sent =
      RunCommand(gammu + " sendsms TEXT +393330000001 -text \"" + kStatusCommand + "\"");
  ASSERT_EQ(sent.exitCode, 0) << sent.out;
  EXPECT_NE(sent.out.find("OK, message reference="), std::string::npos) << sent.out;

  CommandRun listed;
  const auto deadline = Clock::now() + 3s;
  // Each round is a whole gammu run that opens the port anew, and that paces the loop without a
  // sleep. The POD in the listing marks the answer's arrival; if time runs out, the checks below
  // fail and print the last listing.
  do {
    listed = RunCommand(gammu + " getallsms");
  } while (listed.out.find("IT001E00000001") == std::string::npos && Clock::now() < deadline);
  EXPECT_EQ(listed.exitCode, 0) << listed.out;
  EXPECT_NE(listed.out.find("Remote number        : \"+393330000001\""), std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("utenza IT001E00000001 stato - Input=1 - Output=0"), std::string::npos)
      << listed.out;
}

}  // namespace
}  // namespace tavio::test
