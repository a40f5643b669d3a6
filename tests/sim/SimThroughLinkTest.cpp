// The simulator's behaviour as the tool sees it: through the serial link.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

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

// Sends commands to a running simulator through the serial link and compares result code, reply
// text and, in some tests, the reply time or the files in the state folder. Most dialogues are
// tables of steps played in order by RunSteps. The simulator keeps its mode, relay and files from
// one command to the next, so the steps of a test depend on those before them and cannot be
// reordered freely.
struct Step {
  std::string command;
  std::string expected;
  std::int32_t timeout;
  int result;
  std::string reply;
};

// Command takes the timeout before the expected text, while a Step lists the expected text first.
// The checks are EXPECTs, so the table goes on after a mismatch, and one wrong mode change can
// make the later steps fail as well; look at the first failure. The command is printed to tell the
// steps apart.
void RunSteps(LinkCalls& calls, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const CallOutcome out = calls.Command(step.command, step.timeout, step.expected);
    EXPECT_EQ(out.result, step.result) << step.command;
    EXPECT_EQ(out.reply, step.reply) << step.command;
  }
}

// The same command shows which mode the device is in: "vivo" gets OK in script mode and ERROR
// after "stop", and "AT" the reverse. ERROR arrives as kLinkBadReply with its text kept in the
// reply, unlike silence, which is kLinkNoReply.
TEST(SimThroughLink, ScriptModeToAtModeAndBack) {
  Session s({"--fast", "--echo"});
  RunSteps(s.calls, {
                        {"vivo\r", "OK", 3, kLinkDone, "OK\r"},
                        {"watchdog\r", "OK", 3, kLinkDone, "OK\r"},
                        {"stop\r", "--->stop", 3, kLinkDone, "--->stop\r"},
                        {"vivo\r", "OK", 3, kLinkBadReply, "ERROR\r"},
                        {"config\r", "OK", 3, kLinkBadReply, "ERROR\r"},
                        {"AT\r", "OK", 3, kLinkDone, "OK\r"},
                        {"AT#execscr\r", "--->start", 10, kLinkDone, "OK\r\n--->start\r"},
                        {"AT\r", "OK", 3, kLinkBadReply, "ERROR\r"},
                        {"vivo\r", "OK", 3, kLinkDone, "OK\r"},
                    });
}

TEST(SimThroughLink, DeviceValuesAndRelay) {
  // Each option value must come back in the reply of its own command, for example --csq 7,2 as
  // "+CSQ: 7,2". The two "check" steps stand around "distacco" to show Output going from 0 to 1.
  Session s({"--fast", "--input", "0", "--operator", "Rete Prova", "--csq", "7,2", "--number",
             "+3912345", "--firmware", "FW 9.9"});
  RunSteps(s.calls, {
                        {"check\r", "OK", 3, kLinkDone, "Input=0 - Output=0\r\nOK\r"},
                        {"cops\r", "OK", 3, kLinkDone, "+COPS: 0,0,\"Rete Prova\"\r\nOK\r"},
                        {"csq\r", "OK", 3, kLinkDone, "+CSQ: 7,2\r\nOK\r"},
                        {"numero\r", "OK", 3, kLinkDone, "+CNUM: \"\",\"+3912345\",145\r\nOK\r"},
                        {"firmware\r", "OK", 3, kLinkDone, "FW 9.9\r\nOK\r"},
                        {"distacco\r", "OK", 2, kLinkDone, "OK\r"},
                        {"check\r", "OK", 3, kLinkDone, "Input=0 - Output=1\r\nOK\r"},
                    });
  // The relay is also looked up in the state file, since a reply alone would not show that the
  // change was stored.
  EXPECT_NE(s.sim.ReadStateFile("state.txt").find("relay=1"), std::string::npos);
  EXPECT_NE(s.calls.ReadFile("log\r").reply.find("DISTACCO da seriale"), std::string::npos);
  EXPECT_EQ(s.calls.Command("ripristino\r", 2).result, kLinkDone);
  EXPECT_NE(s.sim.ReadStateFile("state.txt").find("relay=0"), std::string::npos);
}

TEST(SimThroughLink, FilesAreStoredByteForByteAndConfigReadsBack) {
  Session s({"--at-mode"});
  // The fixed seed gives the same bytes on every run, so a failure can be repeated. Random bytes
  // can include carriage returns, which end a command elsewhere but must be plain data inside a
  // body.
  std::mt19937 random(11);
  // The sizes include the edges: an empty file, a single byte, and 65536, one more than a 16-bit
  // count can hold.
  const std::vector<std::pair<std::string, std::size_t>> files = {{"unit_f.pyo", 1234},
                                                                  {"unit_io.pyo", 0},
                                                                  {"unit_sms.pyo", 5000},
                                                                  {"unit_gsm.pyo", 1},
                                                                  {"unit_run.pyo", 65536}};
  for (const auto& [name, size] : files) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) {
      b = static_cast<std::uint8_t>(random());
    }
    const CallOutcome out = s.calls.SendBytes(LinkCalls::WriteCommand(name, size, true), bytes);
    EXPECT_EQ(out.result, kLinkDone) << name;
    EXPECT_EQ(s.sim.ReadStateFile(name), std::string(bytes.begin(), bytes.end())) << name;
  }
  const std::string text = "codice POD =IT001E99\r\nstato =0\r\n";
  ASSERT_EQ(s.calls.SendText(LinkCalls::WriteCommand("config.txt", text.size()), text).result,
            kLinkDone);
  EXPECT_EQ(s.sim.ReadStateFile("config.txt"), text);
  // The session began in AT mode, where files are written, but "config" is a script mode command.
  // Without this switch the read below would get ERROR.
  ASSERT_EQ(s.calls.Command("AT#execscr\r", 10, "--->start").result, kLinkDone);
  // The closing OK line is part of what ReadFile returns, so it is added to the text expected.
  EXPECT_EQ(s.calls.ReadFile("config\r").reply, text + "OK\r");

  // Factory defaults and an empty log.
  RunSteps(s.calls, {{"azzeraconf\r", "OK", 3, kLinkDone, "OK\r"},
                     {"azzeralog\r", "OK", 3, kLinkDone, "OK\r"}});
  EXPECT_EQ(s.sim.ReadStateFile("config.txt"), sim::FactoryConfigText());
  EXPECT_EQ(s.calls.ReadFile("config\r").reply, std::string(sim::FactoryConfigText()) + "OK\r");
  EXPECT_EQ(s.calls.ReadFile("log\r").reply, "OK\r");
}

TEST(SimThroughLink, DropsOutOfScriptModeAfterNCommands) {
  // With a count of 2, "vivo" and "check" are answered and the third command already meets AT
  // mode, hence its ERROR. AT#execscr brings script mode back.
  Session s({"--fast", "--drop-to-at", "2"});
  RunSteps(s.calls, {
                        {"vivo\r", "OK", 3, kLinkDone, "OK\r"},
                        {"check\r", "OK", 3, kLinkDone, "Input=1 - Output=0\r\nOK\r"},
                        {"vivo\r", "OK", 3, kLinkBadReply, "ERROR\r"},
                        {"AT#execscr\r", "--->start", 10, kLinkDone, "OK\r\n--->start\r"},
                        {"vivo\r", "OK", 3, kLinkDone, "OK\r"},
                    });
}

TEST(SimThroughLink, IgnoresACommandOnce) {
  Session s({"--no-reply-once", "vivo"});
  // The first "vivo" runs into the timeout; the identical second one is answered, so the option is
  // used up by one command.
  EXPECT_EQ(s.calls.Command("vivo\r", 1).result, kLinkNoReply);
  EXPECT_EQ(s.calls.Command("vivo\r", 1).result, kLinkDone);
}

TEST(SimThroughLink, DelaysReplies) {
  Session s({"--delay", "300"});
  const CallOutcome out = s.calls.Command("vivo\r");
  EXPECT_EQ(out.result, kLinkDone);
  // The lower bound sits 10 ms under the 300 ms asked for, and the upper one is wide to allow for
  // a busy machine.
  EXPECT_GE(out.seconds, 0.29);
  EXPECT_LT(out.seconds, 2.5);
}

TEST(SimThroughLink, DelaysOnlyTheNamedCommand) {
  Session s({"--fast", "--delay-on", "cops=600"});
  const CallOutcome quick = s.calls.Command("csq\r");
  const CallOutcome slow = s.calls.Command("cops\r");
  EXPECT_EQ(quick.result, kLinkDone);
  // A delay wrongly applied to every command would take at least 0.6 s here and break the 0.4
  // limit.
  EXPECT_LT(quick.seconds, 0.4);
  EXPECT_EQ(slow.result, kLinkDone);
  EXPECT_GE(slow.seconds, 0.59);
  EXPECT_LT(slow.seconds, 3);
}

TEST(SimThroughLink, PacesOutputAtLineSpeedByDefault) {
  // There is no --fast here, so output is paced: 6000 x 86.8 us is about 0.52 s, just over the
  // lower bound checked below.
  Session s({"--log-bytes", "6000"});
  const CallOutcome out = s.calls.ReadFile("log\r");
  EXPECT_EQ(out.result, kLinkDone);
  // At least 6000 bytes at 86.8 us each.
  EXPECT_GE(out.seconds, 0.5);
  EXPECT_LT(out.seconds, 3);
}

// A bench: three units on one port, each with its SIM number and POD, silent
// between them. The second is pulled during the configuration's write, the
// third keeps its POD code whatever it is sent.
TEST(SimThroughLink, UnitsOneAfterAnotherOnOnePort) {
  test::TempDir dir;
  const auto unitsFile = dir.Path() / "units.txt";
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // before the session starts the simulator.
  std::ofstream(unitsFile) << "# three units\n"
                              "--number +393330000001 --pod IT001 --unplug-after-vivo 1\n"
                              "--number +393330000002 --pod IT002 --unplug-after 10 --gap 800\n"
                              "--number +393330000003 --pod IT003 --keep-pod --gap 800\n";
  Session s({"--fast", "--units", unitsFile.string()});
  // As a station waits for the next unit: "vivo" until something answers.
  const auto waitForUnit = [&] {
    // Tries with a timeout of 1 each outlast the 800 ms gaps, while the limit of 8 keeps a unit
    // that does not appear from hanging the test.
    for (int attempt = 0; attempt < 8; ++attempt) {
      if (s.calls.Command("vivo\r", 1).result == kLinkDone) {
        return true;
      }
    }
    return false;
  };
  const std::string text = "codice POD =IT999\r\nnumeri =333\r\n";

  ASSERT_TRUE(waitForUnit());
  RunSteps(s.calls,
           {{"numero\r", "OK", 3, kLinkDone, "+CNUM: \"\",\"+393330000001\",145\r\nOK\r"}});
  // This also makes sure that another command has come since the polling, so that the next "vivo"
  // counts towards --unplug-after-vivo 1. That one is still answered, and the one after it meets
  // silence.
  EXPECT_NE(s.calls.ReadFile("config\r").reply.find("codice POD =IT001\r\n"), std::string::npos);
  RunSteps(s.calls,
           {{"vivo\r", "OK", 1, kLinkDone, "OK\r"}, {"vivo\r", "OK", 1, kLinkNoReply, ""}});

  ASSERT_TRUE(waitForUnit());
  RunSteps(s.calls, {{"numero\r", "OK", 3, kLinkDone, "+CNUM: \"\",\"+393330000002\",145\r\nOK\r"},
                     {"stop\r", "--->stop", 3, kLinkDone, "--->stop\r"}});
  // The text is 32 bytes long and the unit leaves after 10, that is after "codice POD", so the
  // write is never confirmed.
  const CallOutcome pulled =
      s.calls.SendText(LinkCalls::WriteCommand("config.txt", text.size()), text, 1);
  EXPECT_EQ(pulled.result, kLinkNoReply) << pulled.reply;  // no OK: pulled in the middle

  ASSERT_TRUE(waitForUnit());
  RunSteps(s.calls, {{"numero\r", "OK", 3, kLinkDone, "+CNUM: \"\",\"+393330000003\",145\r\nOK\r"},
                     {"stop\r", "--->stop", 3, kLinkDone, "--->stop\r"}});
  EXPECT_EQ(s.calls.SendText(LinkCalls::WriteCommand("config.txt", text.size()), text).result,
            kLinkDone);
  ASSERT_EQ(s.calls.Command("AT#execscr\r", 10, "--->start").result, kLinkDone);
  // Only the code differs from what was sent: IT999 went out and IT003 stayed, while the numeri
  // line was stored as written.
  EXPECT_EQ(s.calls.ReadFile("config\r").reply, "codice POD =IT003\r\nnumeri =333\r\nOK\r");

  // Each unit's own state; the pulled one kept what it had.
  EXPECT_NE(s.sim.ReadStateFile("unit2/config.txt").find("codice POD =IT002\r\n"),
            std::string::npos);
  // Unit 3 has no rule for leaving, so the log ends with its arrival.
  EXPECT_EQ(s.sim.ReadStateFile("units.log"),
            "unit 1 plugged in\n"
            "unit 1 unplugged (after 1 vivo)\n"
            "unit 2 plugged in\n"
            "unit 2 unplugged (after 10 bytes of config.txt)\n"
            "unit 3 plugged in\n");
}

TEST(SimThroughLink, ABadUnitsFileIsAUsageError) {
  test::TempDir dir;
  const auto unitsFile = dir.Path() / "units.txt";
  // The first line is a valid unit by itself; --com on the second makes the simulator refuse to
  // start.
  std::ofstream(unitsFile) << "--number 1\n--com 3\n";
  EXPECT_THROW(SimProcess({"--units", unitsFile.string()}), std::runtime_error);
  EXPECT_THROW(SimProcess({"--units", (dir.Path() / "missing.txt").string()}), std::runtime_error);
}

}  // namespace
}  // namespace tavio
