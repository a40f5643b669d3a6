// The slot's "vivo": what one answer says of the port, how long the wait for
// a unit goes on, and when a unit counts as gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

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
  Script({kAnswers, kSilent, kAtMode, kSilent, kSilent});
  probe.WaitForUnplug([] { return true; });
  EXPECT_EQ(timeline, Probes(5));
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
