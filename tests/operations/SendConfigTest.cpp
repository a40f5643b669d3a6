/*
 * Checks OnSendConfig against a scripted link by comparing one timeline of commands, pauses, busy
 * texts and messages with the expected list. The table covers a device found with its script
 * running and one found in AT mode, then failures at later steps. Replies are used up in the order
 * of the exchanges, so a reply list and its timeline must be changed together. The plain tests
 * after the table look at the announced length, the body, and a shared text that changes or is too
 * long.
 */
#include <string>

#include "config/ConfigText.h"
#include "operations/SendConfig.h"
#include "tests/operations/DeviceFixture.h"

namespace tavio::test {
namespace {

// Timeline entries are escaped, so a carriage return stands here as a backslash and an r. The last
// word says whether the buffer was cleared before the command.
const std::string kWatchdog = "InviaComando watchdog\\r timeout=3 expected=OK cleared";
const std::string kStop = "InviaComando stop\\r timeout=3 expected=--->stop cleared";
// 481 is the byte length of the default configuration text, once as announced in the command and
// once as the size of the body. A changed default or text format changes both, and the sum in the
// length test below.
const std::string kSendDefaults =
    "InviaFile AT#wscript=\"config.txt\",481\\r timeout=5 expected=>>> kept body=481";
const std::string kBusySent =
    "busy text: Dati di configurazione inviati correttamente\\n"
    "Impostazione Tavio in modalità Script in corso ...";
const std::string kBusyNotSent =
    "busy text: Errore nell'invio dei dati di configurazione\\n"
    "Impostazione Tavio in modalità Script in corso ...";

// Script running: stopped with "watchdog\r" and "stop\r".
const Replies kStopScript = {{kLinkDone, "OK"}, {kLinkDone, "OK"}, {kLinkDone, "--->stop"}};
// Timeline from the first command to the send when the script is found running. The three replies
// of kStopScript answer kVivo, kWatchdog and kStop; a case then adds one reply for the send and
// one for the script start.
const Lines kAtFromScript = {kBusyOpen,
                             kVivo,
                             kPause200,
                             "busy text: Tavio in modalità Script",
                             kWatchdog,
                             kPause200,
                             kStop,
                             kPause200,
                             "busy text: Impostazione Tavio in modalità AT\\nInvio dati ...",
                             "pause 1000",
                             kSendDefaults};

struct SendConfigCase {
  std::string name;
  Replies replies;
  Lines expected;
  Outcome outcome;
};
void PrintTo(const SendConfigCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<SendConfigCase> Cases() {
  const std::string done = Message(0x40, L"Invio configurazione eseguito con successo");
  const std::string notSent = Message(0x30, L"Invio configurazione non riuscito");
  const std::string commandError = Message(0x30, L"Errore nell'esecuzione del comando");
  // A finished exchange is not enough for "AT\r": in AtWithoutOk the link reports kLinkDone, but
  // the reply lacks OK and the operation ends. The send needs only kLinkDone, as its empty reply
  // shows in AtMode. When both the send and the script start fail, as in SendFailedNotRestored,
  // the message is the one for the send.
  return {
      {"ScriptRunning", Join({kStopScript, {{kLinkDone, ""}, {kLinkDone, "--->start"}}}),
       Join({kAtFromScript, {kBusySent, kExecScrCleared, kBusyDestroyed, done}}), Outcome::Done},
      // "AT\r" is sent without clearing the buffer first.
      {"AtMode",
       {{kLinkDone, "ERROR"}, {kLinkDone, "OK"}, {kLinkDone, ""}, {kLinkDone, ""}},
       {kBusyOpen, kVivo, kPause200, "InviaComando AT\\r timeout=3 expected=OK kept", kPause200,
        "busy text: Tavio in modalità AT\\nInvio dati ...", "pause 1000", kSendDefaults, kBusySent,
        kExecScrCleared, kBusyDestroyed, done},
       Outcome::Done},
      {"WatchdogFails",
       {{kLinkDone, "OK"}, {kLinkFailed, ""}},
       {kBusyOpen, kVivo, kPause200, "busy text: Tavio in modalità Script", kWatchdog, kPause200,
        kBusyDestroyed, commandError},
       Outcome::Failed},
      {"AtWithoutOk",
       {{kLinkNoReply, ""}, {kLinkDone, "ERROR"}},
       {kBusyOpen, kVivo, kPause200, "InviaComando AT\\r timeout=3 expected=OK kept", kPause200,
        kBusyDestroyed, commandError},
       Outcome::Failed},
      // After a failed send the script is started all the same; only the send is reported.
      {"SendNoReplyRestored", Join({kStopScript, {{kLinkNoReply, ""}, {kLinkDone, ""}}}),
       Join({kAtFromScript, {kBusyNotSent, kExecScrCleared, kBusyDestroyed, notSent}}),
       Outcome::Failed},
      {"SendFailedNotRestored", Join({kStopScript, {{kLinkFailed, ""}, {kLinkNoReply, ""}}}),
       Join({kAtFromScript, {kBusyNotSent, kExecScrCleared, kBusyDestroyed, notSent}}),
       Outcome::Failed},
      {"SendBadReply", Join({kStopScript, {{kLinkBadReply, ""}, {kLinkDone, ""}}}),
       Join({kAtFromScript, {kBusyNotSent, kExecScrCleared, kBusyDestroyed, notSent}}),
       Outcome::Failed},
      {"SendUnknownResult", Join({kStopScript, {{4, ""}, {kLinkDone, ""}}}),
       Join({kAtFromScript, {kBusyNotSent, kExecScrCleared, kBusyDestroyed, notSent}}),
       Outcome::Failed},
      {"RestoreFails", Join({kStopScript, {{kLinkDone, ""}, {kLinkNoReply, ""}}}),
       Join({kAtFromScript,
             {kBusySent, kExecScrCleared, kBusyDestroyed,
              Message(0x30, L"Errore nel ripristino del modo Script")}}),
       Outcome::Failed},
  };
}

class SendConfig : public DeviceFixture, public ::testing::WithParamInterface<SendConfigCase> {};

TEST_P(SendConfig, ExchangeAndMessage) {
  const SendConfigCase& c = GetParam();
  ConfigData data;
  SetDefaults(data);
  const ConfigData before = data;
  ConfigText text;
  DirtyBuffer();
  Script(c.replies);

  EXPECT_EQ(OnSendConfig(session, data, text), c.outcome);
  EXPECT_EQ(timeline, c.expected);
  EXPECT_EQ(data, before);
  // Holds for the early failures too: a path that returns without closing the busy window fails
  // here.
  EXPECT_FALSE(frontEnd.BusyShown());
  EXPECT_EQ(link.Unused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Operations, SendConfig, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

using SendConfigTest = DeviceFixture;

TEST_F(SendConfigTest, SendsTheConfigurationTextAndAnnouncesItsLengthInDigits) {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = L"IT001E";
  data.DisconnectReply = std::wstring(1000, L'x') + L"è";
  ConfigText text;
  Script(Join({kScriptRunning, {{kLinkDone, "OK"}, {kLinkDone, "--->stop"}}}));
  Script({{kLinkDone, ""}, {kLinkDone, "--->start"}});

  EXPECT_EQ(OnSendConfig(session, data, text), Outcome::Done);
  ConfigText expected;
  const std::size_t length = *FormatConfigText(data, expected);
  // 481 + 6 for the code + 1001 for the new reply - 48 for the default one gives 1440, so the
  // announced length has four digits here.
  EXPECT_EQ(length, 481u + 6 + 1001 - 48);  // the default reply replaced; "è" is one byte
  // The calls are vivo, watchdog, stop, send and script start, so index 3 is the send; the
  // assertion ends the test before a shorter list is indexed.
  ASSERT_EQ(link.Calls().size(), 5u);
  EXPECT_EQ(link.Calls()[3].command, "AT#wscript=\"config.txt\"," + std::to_string(length) + "\r");
  EXPECT_EQ(link.Calls()[3].body, expected.Text());
  EXPECT_EQ(text.Text(), expected.Text());
}

// Messages are handled while the device is switched to AT mode and during the
// pause: a File > Apri there rewrites the shared text. What is announced and
// sent is the text built at the start.
TEST_F(SendConfigTest, SendsTheTextItBuiltThoughTheSharedTextChangesMeanwhile) {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = L"IT001E";
  ConfigText text;
  ConfigText built;
  ASSERT_TRUE(FormatConfigText(data, built));
  const std::string builtText(built.Text());
  // The first run after the build finds the built text and adds 16 bytes; later runs leave just 10
  // bytes. Taking the length or the body from the shared text after that would give a wrong size
  // in one direction or the other.
  const auto rewrite = [&] {
    if (text.Text() == builtText) {
      // Longer than the built text, then shorter on the next drain.
      ASSERT_TRUE(text.Assign(builtText + "numeri =+39333\r\n"));
    } else {
      ASSERT_TRUE(text.Assign("stato =1\r\n"));
    }
  };
  frontEnd.onPump = rewrite;
  clock.onPause = rewrite;
  Script(Join({kScriptRunning, {{kLinkDone, "OK"}, {kLinkDone, "--->stop"}}}));
  Script({{kLinkDone, ""}, {kLinkDone, "--->start"}});

  EXPECT_EQ(OnSendConfig(session, data, text), Outcome::Done);
  ASSERT_EQ(link.Calls().size(), 5u);
  EXPECT_EQ(link.Calls()[3].command,
            "AT#wscript=\"config.txt\"," + std::to_string(builtText.size()) + "\r");
  EXPECT_EQ(link.Calls()[3].body, builtText);
}

TEST_F(SendConfigTest, TextTooLongForTheBufferIsRefusedWithNothingSent) {
  ConfigData data;
  SetDefaults(data);
  data.StatusReply = std::wstring(kBufferSize, L'x');
  ConfigText text;

  EXPECT_EQ(OnSendConfig(session, data, text), Outcome::Failed);
  // The message is the only entry: the length is checked before the busy window opens and before
  // the device is asked anything.
  EXPECT_EQ(timeline,
            Lines{Message(0x30,
                          L"Dati di configurazione troppo lunghi: il testo supera i 65535 "
                          L"byte ammessi")});
  EXPECT_TRUE(link.Calls().empty());
}

}  // namespace
}  // namespace tavio::test
