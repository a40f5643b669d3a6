// Units played one after another on the one port, driven without a
// pseudo-terminal and on the test's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/DeviceState.h"
#include "sim/SimOptions.h"
#include "sim/UnitSequence.h"
#include "tests/support/TempDir.h"

namespace tavio::sim {
namespace {

using std::chrono::milliseconds;

// Plays units through a UnitSequence without a process or a real clock, and checks the parsing of
// the units file that describes them. The fixture's Start builds the sequence, Send feeds it bytes
// and joins the replies, and At sets the time and lets due changes happen. Start must come first,
// because the other helpers use the sequence it creates. Arrivals and departures are collected as
// text in events_, so a test can compare the whole history at its end.
SimOptions Unit(std::vector<std::string> args) {
  ParsedOptions parsed = ParseSimOptions(args);
  EXPECT_EQ(parsed.error, "");
  return parsed.options;
}

// These are the raw bytes of the device, so the last line ends in "\r\n"; the replies seen through
// the link end in "OK\r".
std::string Cnum(std::string_view number) {
  return "+CNUM: \"\",\"" + std::string(number) + "\",145\r\nOK\r\n";
}

class UnitSequenceTest : public ::testing::Test {
 protected:
  // Unit folders are numbered from 1, as in the event texts, while State and Config count from 0:
  // the first unit is "unit1" and Config(0).
  UnitSequence& Start(std::vector<SimOptions> units) {
    std::vector<UnitSetup> setups;
    for (std::size_t i = 0; i < units.size(); ++i) {
      setups.push_back({units[i], dir_.Path() / ("unit" + std::to_string(i + 1))});
    }
    // The callbacks hold this fixture, so the sequence reads now_ anew at each call and a test can
    // move time by assignment. Each event is copied into a string, since a string_view does not
    // own its text.
    sequence_.emplace(
        std::move(setups), [this] { return now_; },
        [this](std::string_view event) { events_.emplace_back(event); });
    return *sequence_;
  }
  // Replies to all commands in the given bytes are joined into one string. An empty result means
  // silence.
  std::string Send(std::string_view bytes) {
    std::string all;
    for (const Output& o : sequence_->Receive(bytes)) {
      all += o.bytes;
    }
    return all;
  }
  // The time is absolute, counted from the clock's zero, not a step forward: At(2000) after
  // At(1000) moves by 1000 ms.
  void At(int ms) {
    now_ = std::chrono::steady_clock::time_point{} + milliseconds(ms);
    sequence_->Due();
  }
  // A file write in AT mode as the tool makes it: the command, then the body.
  std::string Write(std::string_view name, std::string_view body) {
    // The announced length is taken from the body itself, so the two agree. A good write returns
    // the prompt and the confirmation together, ">>>OK\r\n".
    std::string replies =
        Send("AT#wscript=\"" + std::string(name) + "\"," + std::to_string(body.size()) + "\r");
    return replies + Send(body);
  }
  std::string Config(std::size_t unit) { return sequence_->State(unit).Config(); }

  test::TempDir dir_;
  std::chrono::steady_clock::time_point now_{};
  std::vector<std::string> events_;
  // Declared last and so destroyed first, while the clock and event list its callbacks use still
  // exist.
  std::optional<UnitSequence> sequence_;
};

TEST_F(UnitSequenceTest, ThreeUnitsAnswerInTurnWithTheirOwnValuesAndSilenceBetween) {
  const std::vector<std::string> rules = {"--unplug-after-vivo", "2", "--gap", "3000"};
  const auto unit = [&](std::string number, std::string pod, std::string csq) {
    std::vector<std::string> args = {"--number", number, "--pod", pod, "--csq", csq};
    args.insert(args.end(), rules.begin(), rules.end());
    return Unit(args);
  };
  SimOptions first = unit("+393330000001", "IT001E00000001", "20,0");
  first.gapMs.reset();  // the first unit is there at once
  Start({first, unit("+393330000002", "IT001E00000002", "12,0"),
         unit("+393330000003", "IT001E00000003", "5,0")});

  struct Expected {
    std::string number, pod, csq;
  };
  const std::vector<Expected> units = {{"+393330000001", "IT001E00000001", "20,0"},
                                       {"+393330000002", "IT001E00000002", "12,0"},
                                       {"+393330000003", "IT001E00000003", "5,0"}};
  // Holds the time at which the last unit left, from which the next gap is counted. Unit 1 leaves
  // at 60000, so unit 2 appears at 63000; it leaves at 120000, and unit 3 appears at 123000.
  int clock = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE("unit " + std::to_string(i + 1));
    if (i > 0) {
      // Silent for the whole gap, whatever arrives.
      At(clock + 2999);
      // Current is 0 while no unit is plugged in; otherwise it is the unit's number, counted from
      // 1.
      EXPECT_EQ(sequence_->Current(), 0);
      EXPECT_EQ(Send("vivo\r"), "");
      At(clock + 3000);
    }
    EXPECT_EQ(sequence_->Current(), static_cast<int>(i + 1));
    // Polled while waiting for a unit: those do not count towards leaving.
    EXPECT_EQ(Send("vivo\r"), "OK\r\n");
    EXPECT_EQ(Send("vivo\r"), "OK\r\n");
    EXPECT_EQ(Send("numero\r"), Cnum(units[i].number));
    const std::string config = Send("config\r");
    EXPECT_NE(config.find("codice POD =" + units[i].pod + "\r\n"), std::string::npos) << config;
    EXPECT_EQ(Send("csq\r"), "+CSQ: " + units[i].csq + "\r\nOK\r\n");
    // Done with it: two "vivo" in a row answered, then nothing.
    clock += 60000;
    At(clock);
    // The last command was "csq", so the run of "vivo" starts at one here. The second is still
    // answered, and the unit leaves after it.
    EXPECT_EQ(Send("vivo\r"), "OK\r\n");
    EXPECT_EQ(Send("vivo\r"), "OK\r\n");
    EXPECT_EQ(Send("vivo\r"), "");
    EXPECT_EQ(Send("numero\r"), "");
  }
  EXPECT_EQ(sequence_->NextDue(), std::nullopt);  // the last one left: silence for good
  // An hour later there is still no reply and, as the event list shows, no unit has come back.
  At(clock + 3600000);
  EXPECT_EQ(Send("vivo\r"), "");
  EXPECT_EQ(events_,
            (std::vector<std::string>{"unit 1 plugged in", "unit 1 unplugged (after 2 vivo)",
                                      "unit 2 plugged in", "unit 2 unplugged (after 2 vivo)",
                                      "unit 3 plugged in", "unit 3 unplugged (after 2 vivo)"}));
}

TEST_F(UnitSequenceTest, OnlyVivoInARowAfterOtherCommandsUnplugs) {
  Start({Unit({"--unplug-after-vivo", "2"})});
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Send("vivo\r"), "OK\r\n");  // not yet served: still waiting for the tool
  }
  // From this command on the unit counts as served, and "vivo" starts to count towards leaving.
  Send("numero\r");
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
  Send("config\r");  // a command between breaks the run
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
  EXPECT_EQ(sequence_->Current(), 1);
  // The second in a row is answered, in the same bytes as what follows it.
  EXPECT_EQ(Send("vivo\rvivo\rnumero\r"), "OK\r\n");
  EXPECT_EQ(sequence_->Current(), 0);
}

// A tool waiting for the unit to go asks each unit that answers for its SIM:
// the unit still leaves after its second "vivo".
TEST_F(UnitSequenceTest, ReadingTheSimBetweenThePollsKeepsTheRow) {
  Start({Unit({"--number", "+39001", "--unplug-after-vivo", "2"})});
  Send("config\r");
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
  EXPECT_EQ(Send("numero\r"), Cnum("+39001"));
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
  EXPECT_EQ(sequence_->Current(), 0);
  EXPECT_EQ(Send("numero\r"), "");
}

TEST_F(UnitSequenceTest, AUnitPulledDuringTheSendStoresNothingAndTheNextIsFine) {
  Start({Unit({"--pod", "IT001", "--unplug-after", "10"}),
         Unit({"--pod", "IT002", "--gap", "2000"})});
  // Taken before the write, to prove afterwards that a cut transfer left the stored configuration
  // alone.
  const std::string before = Config(0);
  const std::string body = "codice POD =IT999\r\nnumeri =\r\n";
  EXPECT_EQ(Send("stop\r"), "--->stop\r\n");
  EXPECT_EQ(Send("AT#wscript=\"config.txt\"," + std::to_string(body.size()) + "\r"), ">>>");
  // The body comes in two pieces to show that the byte count runs across calls: 6 bytes here, then
  // the limit of 10 is reached at the 4th byte of the next piece.
  EXPECT_EQ(Send(body.substr(0, 6)), "");
  EXPECT_TRUE(sequence_->InBody());
  EXPECT_EQ(Send(body.substr(6)), "");  // pulled at the 10th byte: no OK, ever
  EXPECT_FALSE(sequence_->InBody());
  EXPECT_EQ(Send("AT\r"), "");
  EXPECT_EQ(Config(0), before);
  // The clock has not moved since the start, so the departure is at zero and the 2000 ms gap ends
  // at 2000.
  EXPECT_EQ(sequence_->NextDue(), now_ + milliseconds(2000));

  At(2000);
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
  EXPECT_EQ(Send("stop\r"), "--->stop\r\n");
  EXPECT_EQ(Write("config.txt", body), ">>>OK\r\n");
  // Without --keep-pod the code sent replaces the unit's own, so IT002 becomes IT999 along with
  // the rest.
  EXPECT_EQ(Config(1), body);
  EXPECT_EQ(events_, (std::vector<std::string>{"unit 1 plugged in",
                                               "unit 1 unplugged (after 10 bytes of config.txt)",
                                               "unit 2 plugged in"}));
}

// Pulled at a point of the tool's sequence: the named command's earlier
// arrivals are answered, the one it is pulled at is not, nor anything after.
TEST_F(UnitSequenceTest, AUnitPulledAtTheNthCommandLeavesItUnanswered) {
  Start({Unit({"--unplug-at", "Config:2"}), Unit({"--gap", "1000"})});
  EXPECT_EQ(Send("config\r"), Config(0) + "OK\r\n");
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
  EXPECT_EQ(Send("config\rvivo\r"), "");
  EXPECT_EQ(Send("vivo\r"), "");
  EXPECT_EQ(events_,
            (std::vector<std::string>{"unit 1 plugged in", "unit 1 unplugged (at CONFIG #2)"}));
  At(1000);
  EXPECT_EQ(Send("config\r"), Config(1) + "OK\r\n");
}

TEST_F(UnitSequenceTest, AUnitThatIgnoresThePodOnWriteKeepsItsOwn) {
  Start({Unit({"--pod", "IT_OLD", "--keep-pod"})});
  std::string body(FactoryConfigText());
  body = WithPodCode(body, "IT_NEW");
  // Both texts are 8 characters long, so only the digit changes. If the configuration lacked
  // "stato =1", find would return npos and replace would throw.
  body.replace(body.find("stato =1"), 8, "stato =0");
  Send("stop\r");
  EXPECT_EQ(Write("config.txt", body), ">>>OK\r\n");
  Send("AT#execscr\r");
  // The rest is stored as sent; the POD code is the one it had.
  std::string expected = WithPodCode(body, "IT_OLD");
  EXPECT_EQ(Config(0), expected);
  EXPECT_EQ(Send("config\r"), expected + "OK\r\n");
  // Files other than the configuration are stored as sent.
  Send("stop\r");
  // The content looks like a POD line on purpose: --keep-pod must go by the file's name, not by
  // what is in it.
  EXPECT_EQ(Write("other.txt", "codice POD =X\r\n"), ">>>OK\r\n");
  EXPECT_EQ(sequence_->State(0).ReadFile("other.txt"), "codice POD =X\r\n");
}

TEST_F(UnitSequenceTest, AUnitLeavesByTimeAndTheGapCountsFromThen) {
  Start({Unit({"--unplug-after-ms", "5000"}), Unit({"--gap", "1000"})});
  EXPECT_EQ(sequence_->NextDue(), now_ + milliseconds(5000));
  At(4999);
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
  // Seen late, the unit still left at its time, and the next one's gap counts from then.
  now_ = std::chrono::steady_clock::time_point{} + milliseconds(5500);
  EXPECT_EQ(Send("vivo\r"), "");
  // 5000 + 1000 gives 6000. Counting from the moment of discovery would give 6500.
  EXPECT_EQ(sequence_->NextDue(), std::chrono::steady_clock::time_point{} + milliseconds(6000));
  At(6000);
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
  EXPECT_EQ(sequence_->NextDue(), std::nullopt);  // no rule: it stays
  // The event names the 5000 ms of the rule, not the 5500 at which the departure was noticed.
  EXPECT_EQ(events_.at(1), "unit 1 unplugged (after 5000 ms)");
}

TEST_F(UnitSequenceTest, AFirstUnitWithAGapAppearsLate) {
  Start({Unit({"--gap", "1500"})});
  // A gap on the first unit counts from the start of the sequence, so the port begins empty.
  EXPECT_EQ(sequence_->Current(), 0);
  EXPECT_EQ(Send("vivo\r"), "");
  At(1500);
  EXPECT_EQ(Send("vivo\r"), "OK\r\n");
}

TEST_F(UnitSequenceTest, EachUnitHasItsOwnStoredConfigurationAndSignal) {
  const std::string custom = "codice POD =IT777\r\nnumeri =333\r\n";
  const auto file = dir_.Path() / "custom.txt";
  // Binary mode keeps the "\r\n" pairs as they are, so the stored configuration can be compared
  // byte for byte.
  std::ofstream(file, std::ios::binary) << custom;
  Start({Unit({"--config", file.string(), "--csq", "3,0", "--unplug-after-ms", "0"}),
         Unit({"--config", file.string(), "--pod", "IT778", "--csq-vary", "0", "--csq-values",
               "4,6", "--gap", "0"})});
  // The first left at once; the second is there with no gap.
  EXPECT_EQ(sequence_->Current(), 2);
  // A unit's state can still be read after it has left. This one had no --pod, so it keeps the
  // code from the file; the second one's --pod replaces that code and nothing else.
  EXPECT_EQ(Config(0), custom);
  EXPECT_EQ(Config(1), "codice POD =IT778\r\nnumeri =333\r\n");
  // The clock stands still between the two queries, yet the second value of the list follows the
  // first.
  EXPECT_EQ(Send("csq\r"), "+CSQ: 4,0\r\nOK\r\n");
  EXPECT_EQ(Send("csq\r"), "+CSQ: 6,0\r\nOK\r\n");
}

TEST(SimPodCode, ReadAndReplaced) {
  EXPECT_EQ(PodCodeOf(FactoryConfigText()), "");
  EXPECT_EQ(PodCodeOf("numeri =\r\ncodice POD =IT1\r\n"), "IT1");
  // The key counts only at the start of a line.
  EXPECT_EQ(PodCodeOf("x codice POD =IT1\r\n"), "");
  // A last line without a line break stays that way. The code may change in length, here from 3 to
  // 4 characters.
  EXPECT_EQ(WithPodCode("numeri =\r\ncodice POD =IT1\r\nstato =1", "IT22"),
            "numeri =\r\ncodice POD =IT22\r\nstato =1");
  // An empty code empties the value but keeps the line, while a text with no such line gets a new
  // one in front.
  EXPECT_EQ(WithPodCode("codice POD =IT1", ""), "codice POD =");
  EXPECT_EQ(WithPodCode("numeri =\r\n", "IT3"), "codice POD =IT3\r\nnumeri =\r\n");
}

TEST(UnitsPlanTest, EachLineIsAUnitOverTheCommandLine) {
  const SimOptions common = Unit({"--csq", "18,0", "--no-reply", "cops", "--fast"});
  // The lines mix both kinds of line break, leading spaces, "--number value" and "--number=value",
  // and the last one has no line break at all.
  const std::string text =
      "# the day's units\r\n"
      "\r\n"
      "--number +39001 --pod IT001 --unplug-after-vivo 2\r\n"
      "   --number=+39002 --operator \"Rete Prova\" --config cfg/base.txt --no-reply csq\n"
      "--number +39003 --config /abs/base.txt --gap 500 --keep-pod --unplug-after 40";
  const UnitsPlan plan = ParseUnitsText(text, common, "/units");
  ASSERT_EQ(plan.error, "");
  ASSERT_EQ(plan.units.size(), 3u);
  EXPECT_EQ(plan.units[0].number, "+39001");
  EXPECT_EQ(plan.units[0].podCode, "IT001");
  EXPECT_EQ(plan.units[0].unplugAfterVivo, 2);
  EXPECT_EQ(plan.units[0].csq, "18,0");
  EXPECT_FALSE(plan.units[0].paced);
  EXPECT_EQ(plan.units[1].operatorName, "Rete Prova");
  // A relative path is resolved against the folder passed to ParseUnitsText; the absolute one of
  // the third unit is left as it is.
  EXPECT_EQ(plan.units[1].configFile, "/units/cfg/base.txt");
  // --no-reply adds to the commands of the command line instead of replacing them, and names are
  // kept in capitals. The third unit has just COPS, so the second unit's addition did not reach
  // it.
  EXPECT_EQ(plan.units[1].noReply, (std::set<std::string>{"COPS", "CSQ"}));
  EXPECT_EQ(plan.units[1].unplugAfterVivo, 0);  // a unit's values are not the one's before
  EXPECT_EQ(plan.units[2].configFile, "/abs/base.txt");
  EXPECT_EQ(plan.units[2].gapMs, 500);
  EXPECT_TRUE(plan.units[2].keepPod);
  EXPECT_EQ(plan.units[2].unplugAfterBodyBytes, 40);
  EXPECT_EQ(plan.units[2].noReply, (std::set<std::string>{"COPS"}));
}

TEST(UnitsPlanTest, RefusesWhatIsNoUnit) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no unit in the file"},
      {"# only a comment\n\n", "no unit in the file"},
      {"--number 1\n--state /tmp/x\n",
       "line 2: option --state is one of the command line, not of a unit"},
      {"--fast", "line 1: option --fast is one of the command line, not of a unit"},
      {"--received=x.txt", "line 1: option --received is one of the command line, not of a unit"},
      {"--units other.txt", "line 1: option --units is one of the command line, not of a unit"},
      {"--operator \"Rete", "line 1: a quote is not closed"},
      {"--gap -1", "line 1: option --gap: '-1' is not a number from 0 to 3600000"},
      {"--unplug-after-vivo 0",
       "line 1: option --unplug-after-vivo: '0' is not a number from 1 to 1000000"},
      {"--number", "line 1: option --number needs a value"},
      {"\n\n--nonsense", "line 3: unknown option '--nonsense'"},
  };
  for (const auto& c : cases) {
    const UnitsPlan plan = ParseUnitsText(c.text, {}, "/units");
    EXPECT_EQ(plan.error, c.error) << c.text;
    EXPECT_TRUE(plan.units.empty()) << c.text;
  }
}

}  // namespace
}  // namespace tavio::sim
