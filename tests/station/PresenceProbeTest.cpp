// The slot's "vivo": what one answer says of the port, how long the wait for
// a unit goes on, and when a unit counts as gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "station/PresenceProbe.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeFrontEnd.h"
#include "tests/support/FakeLink.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;

const test::ScriptedReply kAnswers{kLinkDone, "vivo\r\r\nOK\r\n"};
const test::ScriptedReply kSilent{kLinkNoReply, ""};
const test::ScriptedReply kAtMode{kLinkBadReply, "vivo\r\r\nERROR\r\n"};
const std::string kProbeLine = "InviaComando vivo\\r timeout=1 expected=OK cleared";

class PresenceProbeFixture {
 protected:
  explicit PresenceProbeFixture(std::chrono::milliseconds interval = 0ms)
      : probe(exchange, interval, stop) {}

  void Script(std::initializer_list<test::ScriptedReply> replies) {
    for (const test::ScriptedReply& reply : replies) {
      link.Answer(reply);
    }
  }
  // The probes sent, and nothing else: no pause with a zero interval.
  test::Timeline Probes(std::size_t count) const { return test::Timeline(count, kProbeLine); }

  test::Timeline timeline;
  test::FakeLink link{timeline};
  test::FakeFrontEnd frontEnd{timeline};
  test::FakeClock clock{timeline};
  DeviceExchange exchange{link, frontEnd, clock, L"Tavio"};
  std::atomic<bool> stop{false};
  PresenceProbe probe;
};

struct ProbeCase {
  const char* name;
  test::ScriptedReply reply;
  Presence presence;
};

void PrintTo(const ProbeCase& c, std::ostream* out) {
  *out << c.name;
}

class PresenceProbeTest : public PresenceProbeFixture,
                          public ::testing::TestWithParam<ProbeCase> {};

TEST_P(PresenceProbeTest, OneVivoWithinASecondSaysWhatIsThere) {
  Script({GetParam().reply});
  EXPECT_EQ(probe.Probe(), GetParam().presence);
  EXPECT_EQ(timeline, Probes(1));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PresenceProbeTest,
    ::testing::Values(
        ProbeCase{"OkIsTheScriptRunning", kAnswers, Presence::ScriptMode},
        ProbeCase{"TheModemsErrorIsAtMode", kAtMode, Presence::AtMode},
        ProbeCase{"NoReplyIsNobody", kSilent, Presence::Absent},
        ProbeCase{"ALostLineIsNobody", {kLinkFailed, ""}, Presence::Absent},
        ProbeCase{"AnotherBadReplyIsNobody", {kLinkBadReply, "???"}, Presence::Absent},
        // "ERROR" counts only as the reply the link found wrong.
        ProbeCase{"ErrorInACompletedReplyIsNobody", {kLinkDone, "ERROR"}, Presence::Absent}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

class PresenceWaitTest : public PresenceProbeFixture, public ::testing::Test {};

TEST_F(PresenceWaitTest, WaitsForTheFirstUnitThatAnswers) {
  Script({kSilent, {kLinkBadReply, "???"}, kAtMode});
  EXPECT_EQ(probe.WaitForUnit([] { return true; }), Presence::AtMode);
  EXPECT_EQ(timeline, Probes(3));
}

TEST_F(PresenceWaitTest, NoWaitWhenStoppedOrNothingIsLeftToDo) {
  EXPECT_EQ(probe.WaitForUnit([] { return false; }), Presence::Absent);
  probe.WaitForUnplug([] { return false; });
  stop = true;
  EXPECT_EQ(probe.WaitForUnit([] { return true; }), Presence::Absent);
  probe.WaitForUnplug([] { return true; });
  EXPECT_EQ(timeline, test::Timeline{});
}

TEST_F(PresenceWaitTest, TheStopEndsTheWaitAtTheNextProbe) {
  Script({kSilent, {kLinkNoReply, "", [this] { stop = true; }}});
  EXPECT_EQ(probe.WaitForUnit([] { return true; }), Presence::Absent);
  EXPECT_EQ(timeline, Probes(2));
}

// An answer in between starts the count again: only two silent probes in a
// row mean the unit has gone.
TEST_F(PresenceWaitTest, AUnitHasGoneAfterTwoSilentProbesInARow) {
  // In AT mode a unit cannot tell its SIM: only "vivo" goes out.
  Script({kAtMode, kSilent, kAtMode, kSilent, kSilent});
  probe.WaitForUnplug([] { return true; });
  EXPECT_EQ(timeline, Probes(5));
  EXPECT_EQ(link.Unused(), 0u);
}

// While waiting for the unit served to go, each unit that answers in script
// mode is asked its SIM: one with another SIM was swapped in between two
// probes and ends the wait at once.
struct SwapCase {
  const char* name;
  std::vector<test::ScriptedReply> replies;  // to "vivo", "numero", ...
  UnplugWait ended;
  std::vector<std::string> commands;
};

void PrintTo(const SwapCase& c, std::ostream* out) {
  *out << c.name;
}

const test::ScriptedReply kSim1{kLinkDone, "+CNUM: \"\",\"+393330000001\",145\r\nOK\r\n"};
const test::ScriptedReply kSim2{kLinkDone, "+CNUM: \"\",\"+393330000002\",145\r\nOK\r\n"};
const test::ScriptedReply kSim1Nationally{kLinkDone, "+CNUM: \"\",\"3330000001\",129\r\nOK\r\n"};
const test::ScriptedReply kNoSim{kLinkBadReply, "numero\r\r\nERROR\r\n"};

class PresenceSwapTest : public PresenceProbeFixture, public ::testing::TestWithParam<SwapCase> {};

TEST_P(PresenceSwapTest, AUnitWithAnotherSimIsANewUnit) {
  for (const test::ScriptedReply& reply : GetParam().replies) {
    link.Answer(reply);
  }
  EXPECT_EQ(probe.WaitForUnplug([] { return true; }, L"+393330000001"), GetParam().ended);
  std::vector<std::string> commands;
  for (const test::LinkCall& call : link.Calls()) {
    commands.push_back(call.command);
  }
  EXPECT_EQ(commands, GetParam().commands);
  EXPECT_EQ(link.Unused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PresenceSwapTest,
    ::testing::Values(SwapCase{"AnotherSimAtOnce",
                               {kAnswers, kSim2},
                               UnplugWait::AnotherUnit,
                               {"vivo\r", "numero\r"}},
                      SwapCase{"AnotherSimAfterTheSameOne",
                               {kAnswers, kSim1, kAnswers, kSim2},
                               UnplugWait::AnotherUnit,
                               {"vivo\r", "numero\r", "vivo\r", "numero\r"}},
                      SwapCase{"TheSameSimWrittenOtherwiseIsTheSameUnit",
                               {kAnswers, kSim1Nationally, kSilent, kSilent},
                               UnplugWait::Gone,
                               {"vivo\r", "numero\r", "vivo\r", "vivo\r"}},
                      // Neither says which unit it is: taken for the one served.
                      SwapCase{"NoSimTellsNothing",
                               {kAnswers, kNoSim, kSilent, kSilent},
                               UnplugWait::Gone,
                               {"vivo\r", "numero\r", "vivo\r", "vivo\r"}},
                      SwapCase{"NoAnswerToNumeroTellsNothing",
                               {kAnswers, kSilent, kSilent, kSilent},
                               UnplugWait::Gone,
                               {"vivo\r", "numero\r", "vivo\r", "vivo\r"}},
                      SwapCase{"AtModeCannotBeAsked",
                               {kAtMode, kSilent, kSilent},
                               UnplugWait::Gone,
                               {"vivo\r", "vivo\r", "vivo\r"}}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// A unit whose SIM is not known is not asked: its wait is the "vivo" alone.
// After a unit whose SIM was never learnt (pulled while it was identified),
// a unit that tells a SIM is served: taken for the unit before, it would
// wait to be served while the station waited for it to go. One that tells
// none is taken for the same unit.
TEST_F(PresenceWaitTest, AfterAUnitNotKnownByItsSimOneThatTellsASimIsServed) {
  Script({kAnswers, kSim2});
  EXPECT_EQ(probe.WaitForUnplug([] { return true; }, L""), UnplugWait::AnotherUnit);
  EXPECT_EQ(link.Unused(), 0u);

  Script({kAnswers, kNoSim, kSilent, kSilent});
  EXPECT_EQ(probe.WaitForUnplug([] { return true; }, L""), UnplugWait::Gone);
  EXPECT_EQ(link.Unused(), 0u);
}

class PacedPresenceWaitTest : public PresenceProbeFixture, public ::testing::Test {
 protected:
  PacedPresenceWaitTest() : PresenceProbeFixture(1000ms) {}
};

// One probe per interval, counted from each probe's start: the pause after
// an unanswered probe makes up the rest of the interval; none follows the
// probe that found a unit, nor the last silent one of an unplug.
TEST_F(PacedPresenceWaitTest, ProbesOncePerInterval) {
  Script({kSilent, kSilent, kAnswers});
  EXPECT_EQ(probe.WaitForUnit([] { return true; }), Presence::ScriptMode);
  EXPECT_GT(clock.TotalMs(), 1000u);
  EXPECT_LE(clock.TotalMs(), 2000u);

  const std::uint64_t before = clock.TotalMs();
  Script({kSilent, kSilent});
  probe.WaitForUnplug([] { return true; });
  EXPECT_GT(clock.TotalMs(), before);
  EXPECT_LE(clock.TotalMs() - before, 1000u);
}

}  // namespace
}  // namespace tavio
