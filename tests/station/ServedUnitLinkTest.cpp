// The link a slot's operations use while a unit is served: after an exchange
// with no answer it asks whether the unit is still the one on the port, and
// once it is not, nothing more goes out.
#include "station/ServedUnitLink.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/FakeLink.h"

namespace tavio {
namespace {

using test::ScriptedReply;

const ScriptedReply kVivoOk{kLinkDone, "vivo\r\r\nOK\r\n"};
const ScriptedReply kVivoAtMode{kLinkBadReply, "vivo\r\r\nERROR\r\n"};
const ScriptedReply kSilent{kLinkNoReply, ""};
const ScriptedReply kSim1{kLinkDone, "+CNUM: \"\",\"+393330000001\",145\r\nOK\r\n"};
const ScriptedReply kSim2{kLinkDone, "+CNUM: \"\",\"+393330000002\",145\r\nOK\r\n"};
const ScriptedReply kStarted{kLinkDone, "--->start\r\n"};

struct WatchCase {
  const char* name;
  ScriptedReply lost;                 // the operation's exchange
  std::vector<ScriptedReply> probes;  // what the port answers after it
  bool gone;                          // the unit is taken for gone
  std::vector<std::string> commands;  // what reached the port, the next exchange's included
};

void PrintTo(const WatchCase& c, std::ostream* out) {
  *out << c.name;
}

class ServedUnitLinkTest : public ::testing::TestWithParam<WatchCase> {
 protected:
  int Send(std::string_view command) {
    buffer_.fill('\0');
    std::memcpy(buffer_.data(), command.data(), command.size());
    std::int32_t length = static_cast<std::int32_t>(command.size());
    return link_.InviaComando(buffer_, length, 3, "OK");
  }
  std::string Reply() const { return buffer_.data(); }
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const test::LinkCall& call : port_.Calls()) {
      commands.push_back(call.command);
    }
    return commands;
  }

  test::Timeline timeline_;
  test::FakeLink port_{timeline_};
  ServedUnitLink link_{port_};
  std::array<char, 512> buffer_{};
};

TEST_P(ServedUnitLinkTest, AfterAnExchangeWithNoAnswerTheUnitIsAskedFor) {
  const WatchCase& c = GetParam();
  port_.Answer(c.lost);
  for (const ScriptedReply& probe : c.probes) {
    port_.Answer(probe);
  }
  link_.Serve();
  link_.KnowSimNumber(L"+393330000001");

  EXPECT_EQ(Send("config\r"), c.lost.result);
  EXPECT_EQ(Reply(), c.lost.reply) << "the probe took the operation's reply";
  EXPECT_EQ(link_.UnitGone(), c.gone);
  if (!c.gone) {
    port_.Answer(kStarted);
  }
  // What the operation does next: the restore of script mode.
  EXPECT_EQ(Send("AT#execscr\r"), c.gone ? kLinkNoReply : kLinkDone);
  EXPECT_EQ(Reply(), c.gone ? "" : kStarted.reply);
  EXPECT_EQ(Commands(), c.commands);
  EXPECT_EQ(port_.Unused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ServedUnitLinkTest,
    ::testing::Values(
        WatchCase{"NothingAnswers", kSilent, {kSilent}, true, {"config\r", "vivo\r"}},
        WatchCase{
            "TheLineIsLost", {kLinkFailed, ""}, {{kLinkFailed, ""}}, true, {"config\r", "vivo\r"}},
        WatchCase{"AnotherSimAnswers",
                  {kLinkNoReply, "partial"},
                  {kVivoOk, kSim2},
                  true,
                  {"config\r", "vivo\r", "numero\r"}},
        WatchCase{"TheSameUnitAnswers",
                  kSilent,
                  {kVivoOk, kSim1},
                  false,
                  {"config\r", "vivo\r", "numero\r", "AT#execscr\r"}},
        WatchCase{"AUnitInAtModeIsTakenForTheSame",
                  kSilent,
                  {kVivoAtMode},
                  false,
                  {"config\r", "vivo\r", "AT#execscr\r"}},
        // An exchange that got an answer says the unit is there.
        WatchCase{"AnErrorIsAnAnswer",
                  {kLinkBadReply, "ERROR\r\n"},
                  {},
                  false,
                  {"config\r", "AT#execscr\r"}}),
    [](const ::testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

// Between units nothing is watched; the next unit starts with the port open
// to it again.
TEST(ServedUnitLinkServiceTest, OnlyAUnitBeingServedIsWatched) {
  test::Timeline timeline;
  test::FakeLink port{timeline};
  ServedUnitLink link{port};
  std::array<char, 64> buffer{};
  const auto send = [&](std::string_view command) {
    buffer.fill('\0');
    std::memcpy(buffer.data(), command.data(), command.size());
    std::int32_t length = static_cast<std::int32_t>(command.size());
    return link.InviaComando(buffer, length, 1, "OK");
  };
  port.Answer(kSilent).Answer(kSilent).Answer(kSilent).Answer(kVivoOk);

  EXPECT_EQ(send("vivo\r"), kLinkNoReply);  // not serving: no probe after it
  link.Serve();
  EXPECT_EQ(send("config\r"), kLinkNoReply);
  EXPECT_TRUE(link.UnitGone());
  link.EndService();
  EXPECT_FALSE(link.UnitGone());
  link.Serve();
  EXPECT_EQ(send("vivo\r"), kLinkDone);
  std::vector<std::string> commands;
  for (const test::LinkCall& call : port.Calls()) {
    commands.push_back(call.command);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"vivo\r", "config\r", "vivo\r", "vivo\r"}));
  EXPECT_EQ(port.Unused(), 0u);
}

}  // namespace
}  // namespace tavio
