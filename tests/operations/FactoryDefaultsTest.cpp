/*
 * Runs OnFactoryDefaults once per row and checks the question, the commands, the closing message
 * and the outcome as one timeline. The answer to the question decides whether the link is used at
 * all; after a Yes the mode step comes first and the reset command second. The result of that
 * command then picks the message.
 */
#include <string>

#include "operations/FactoryDefaults.h"
#include "tests/operations/DeviceFixture.h"

namespace tavio::test {
namespace {

const std::string kQuestion =
    Message(0x24, L"Vuoi davvero ripristinare la configurazione di fabbrica?");
const std::string kBusyDefaults =
    "busy text: Tavio in modalità Script\\nInvio comando dati default ...";
// "kept" shows that the command goes out without clearing the reply to the mode step from the
// exchange buffer.
const std::string kResetConfig = "InviaComando azzeraconf\\r timeout=3 expected=OK kept";

struct DefaultsCase {
  std::string name;
  int answer;
  Replies replies;
  Lines expected;
  Outcome outcome;
};
void PrintTo(const DefaultsCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<DefaultsCase> Cases() {
  // Seven lines for a device whose script already runs. The busy box is gone before the result is
  // shown, so each row adds its message as the eighth.
  const Lines sentRunning =
      Join({{kQuestion, kBusyOpen}, kEnsureRunning, {kBusyDefaults, kResetConfig, kBusyDestroyed}});
  const std::string done =
      Message(0x40, L"Ripristino configurazione di fabbrica eseguita con successo");
  const std::string failed = Message(0, L"Errore nell'esecuzione del comando di dati default");
  const Replies running = kScriptRunning;
  // The link result decides, not the reply text: "?" with kLinkDone counts as success, and so does
  // result 4 with an empty reply.
  return {
      {"Confirmed", kIdYes, Join({running, {{kLinkDone, "OK"}}}), Join({sentRunning, {done}}),
       Outcome::Done},
      {"ConfirmedScriptStopped", kIdYes, Join({kScriptStopped, {{kLinkDone, "OK"}}}),
       Join({{kQuestion, kBusyOpen},
             kEnsureStopped,
             {kBusyDefaults, kResetConfig, kBusyDestroyed, done}}),
       Outcome::Done},
      // Nothing at all is sent without a Yes, not even "vivo\r".
      {"AnsweredNo", kIdNo, {}, {kQuestion}, Outcome::NotConfirmed},
      {"Dismissed", kIdCancel, {}, {kQuestion}, Outcome::NotConfirmed},
      {"ModeStepFails", kIdYes, kModeStepFails,
       Join({{kQuestion, kBusyOpen},
             kEnsureStopped,
             {kBusyDestroyed, Message(0, L"Errore nell'esecuzione del comando")}}),
       Outcome::Failed},
      {"ReplyWithoutOk", kIdYes, Join({running, {{kLinkDone, "?"}}}), Join({sentRunning, {done}}),
       Outcome::Done},
      {"NoReply", kIdYes, Join({running, {{kLinkNoReply, ""}}}),
       Join({sentRunning, {Message(0, L"Mancata risposta al comando di dati default")}}),
       Outcome::Failed},
      {"Failed", kIdYes, Join({running, {{kLinkFailed, ""}}}), Join({sentRunning, {failed}}),
       Outcome::Failed},
      {"BadReply", kIdYes, Join({running, {{kLinkBadReply, ""}}}), Join({sentRunning, {failed}}),
       Outcome::Failed},
      {"ResultFour", kIdYes, Join({running, {{4, ""}}}), Join({sentRunning, {done}}),
       Outcome::Done},
  };
}

class FactoryDefaults : public DeviceFixture, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(FactoryDefaults, QuestionExchangeAndMessage) {
  const DefaultsCase& c = GetParam();
  // A single answer, for the single question that each expected timeline holds.
  frontEnd.answers = {c.answer};
  DirtyBuffer();
  Script(c.replies);

  EXPECT_EQ(OnFactoryDefaults(session), c.outcome);
  EXPECT_EQ(timeline, c.expected);
  EXPECT_FALSE(frontEnd.BusyShown());
  // Together with the timeline this proves that a run neither stops early nor sends more than its
  // row lists.
  EXPECT_EQ(link.Unused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Operations, FactoryDefaults, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavio::test
