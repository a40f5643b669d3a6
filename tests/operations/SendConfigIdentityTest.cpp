// The send that also asks the module who it is: off, the device sees the
// send's sequence byte for byte as it always was; on, "AT+CGSN" and
// "AT+CIMI" go out in AT mode before the file, and whatever they get back,
// the configuration is written and the send ends as it would have.
#include <optional>
#include <ostream>
#include <string>

#include "config/ConfigText.h"
#include "operations/ModuleIdentityQuery.h"
#include "operations/SendConfig.h"
#include "tests/operations/DeviceFixture.h"

namespace tavio::test {
namespace {

const std::string kImeiLine = "InviaComando AT+CGSN\\r timeout=3 expected=OK cleared";
const std::string kImsiLine = "InviaComando AT+CIMI\\r timeout=3 expected=OK cleared";

// Script running; the replies of the mode step, then of the write and the restore.
const Replies kIntoAtMode = {
    {kLinkDone, "vivo\r\r\nOK\r\n"}, {kLinkDone, "OK"}, {kLinkDone, "--->stop"}};
const Replies kWrittenAndStarted = {{kLinkDone, "OK\r\n"}, {kLinkDone, "OK\r\n--->start\r\n"}};

// What the send did before the module could be asked, as recorded from the
// send without the option.
const Lines kUpToThePause = {kBusyOpen,
                             kVivo,
                             kPause200,
                             "busy text: Tavio in modalità Script",
                             "InviaComando watchdog\\r timeout=3 expected=OK cleared",
                             kPause200,
                             "InviaComando stop\\r timeout=3 expected=--->stop cleared",
                             kPause200,
                             "busy text: Impostazione Tavio in modalità AT\\nInvio dati ...",
                             "pause 1000"};
const Lines kWriteToTheEnd = {
    "InviaFile AT#wscript=\"config.txt\",481\\r timeout=5 expected=>>> kept body=481",
    "busy text: Dati di configurazione inviati correttamente\\n"
    "Impostazione Tavio in modalità Script in corso ...",
    kExecScrCleared, kBusyDestroyed, Message(0x40, L"Invio configurazione eseguito con successo")};

struct IdentityCase {
  std::string name;
  Replies queries;  // what "AT+CGSN" and "AT+CIMI" get back
  std::optional<std::string> imei;
  std::optional<std::string> imsi;
  std::wstring imeiReply;
  std::wstring imsiReply;
};
void PrintTo(const IdentityCase& c, std::ostream* out) {
  *out << c.name;
}

const ScriptedReply kImsiOk = {kLinkDone, "\r\n222013330000001\r\n\r\nOK\r\n"};

std::vector<IdentityCase> IdentityCases() {
  return {
      {"Known",
       {{kLinkDone, "\r\n490154203237518\r\n\r\nOK\r\n"}, kImsiOk},
       "490154203237518",
       "222013330000001",
       L"490154203237518",
       L"222013330000001"},
      {"KnownThroughTheEcho",
       {{kLinkDone, "AT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n"},
        {kLinkDone, "AT+CIMI\r\r\n22201333000000\r\n\r\nOK\r\n"}},
       "356938035643809",
       "22201333000000",
       L"356938035643809",
       L"22201333000000"},
      {"ImeiError",
       {{kLinkBadReply, "\r\nERROR\r\n"}, kImsiOk},
       std::nullopt,
       "222013330000001",
       L"ERROR",
       L"222013330000001"},
      {"ImeiOfFourteenDigits",
       {{kLinkDone, "\r\n49015420323751\r\n\r\nOK\r\n"}, kImsiOk},
       std::nullopt,
       "222013330000001",
       L"49015420323751",
       L"222013330000001"},
      {"ImeiWithAWrongCheckDigit",
       {{kLinkDone, "\r\n490154203237519\r\n\r\nOK\r\n"}, kImsiOk},
       std::nullopt,
       "222013330000001",
       L"490154203237519",
       L"222013330000001"},
      {"ImeiAsText",
       {{kLinkDone, "\r\nModulo GSM rev. 2\r\n\r\nOK\r\n"}, kImsiOk},
       std::nullopt,
       "222013330000001",
       L"Modulo GSM rev. 2",
       L"222013330000001"},
      {"ImeiAsTwoLines",
       {{kLinkDone, "\r\n490154203237518\r\n490154203237518\r\n\r\nOK\r\n"}, kImsiOk},
       std::nullopt,
       "222013330000001",
       L"490154203237518\n490154203237518",
       L"222013330000001"},
      // Digits without the "OK" may be cut anywhere: not taken.
      {"ImeiCutShort",
       {{kLinkBadReply, "\r\n490154203237518"}, kImsiOk},
       std::nullopt,
       "222013330000001",
       L"490154203237518",
       L"222013330000001"},
      {"NoAnswerToEither",
       {{kLinkNoReply, ""}, {kLinkNoReply, ""}},
       std::nullopt,
       std::nullopt,
       L"",
       L""},
      {"NoSim",
       {{kLinkDone, "\r\n490154203237518\r\n\r\nOK\r\n"},
        {kLinkBadReply, "\r\n+CME ERROR: 10\r\n"}},
       "490154203237518",
       std::nullopt,
       L"490154203237518",
       L"+CME ERROR: 10"},
      {"GarbageToBoth",
       {{kLinkBadReply, "%$#@!x~q 1"}, {kLinkBadReply, "%$#@!x~q 1"}},
       std::nullopt,
       std::nullopt,
       L"%$#@!x~q 1",
       L"%$#@!x~q 1"},
  };
}

class SendConfigIdentity : public DeviceFixture,
                           public ::testing::WithParamInterface<IdentityCase> {
 protected:
  void SetUp() override { DirtyBuffer(); }

  SendConfigResult Send(const ConfigSendOptions& options) {
    ConfigData data;
    SetDefaults(data);
    ConfigText text;
    return OnSendConfig(session, data, text, options);
  }
};

TEST_P(SendConfigIdentity, AsksBeforeTheWriteAndSendsAllTheSame) {
  const IdentityCase& c = GetParam();
  Script(Join({kIntoAtMode, c.queries, kWrittenAndStarted}));

  const SendConfigResult result = Send({.identifyModule = true});
  EXPECT_EQ(result.outcome, Outcome::Done);
  EXPECT_EQ(timeline, Join({kUpToThePause, {kImeiLine, kImsiLine}, kWriteToTheEnd}));
  ASSERT_TRUE(result.module);
  EXPECT_EQ(result.module->imei, c.imei);
  EXPECT_EQ(result.module->imsi, c.imsi);
  EXPECT_EQ(result.module->imeiReply, c.imeiReply);
  EXPECT_EQ(result.module->imsiReply, c.imsiReply);
  EXPECT_EQ(link.Unused(), 0u);
  // Not knowing the module is no failure of the send.
  EXPECT_EQ(session.Exchange().FirstFailure(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Operations, SendConfigIdentity, ::testing::ValuesIn(IdentityCases()),
                         [](const auto& info) { return info.param.name; });

using SendConfigIdentityTest = SendConfigIdentity;

// Off, the device sees exactly what the send has always sent: these are the
// bytes of every exchange, as recorded from the send before it could ask.
TEST_F(SendConfigIdentityTest, OffSendsTheSendsOwnSequenceOnly) {
  Script(Join({kIntoAtMode, kWrittenAndStarted}));

  const SendConfigResult result = Send({});
  EXPECT_EQ(result.outcome, Outcome::Done);
  EXPECT_EQ(result.module, std::nullopt);
  EXPECT_EQ(timeline, Join({kUpToThePause, kWriteToTheEnd}));
  ConfigData defaults;
  SetDefaults(defaults);
  ConfigText body;
  ASSERT_TRUE(FormatConfigText(defaults, body));
  ASSERT_EQ(link.Calls().size(), 6u);  // the fixture's own exchange first
  const std::vector<std::string> sent = {"vivo\r", "watchdog\r", "stop\r",
                                         "AT#wscript=\"config.txt\",481\r", "AT#execscr\r"};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(link.Calls()[i + 1].command, sent[i]) << i;
  }
  EXPECT_EQ(link.Calls()[4].body, body.Text());
}

// From AT mode the queries follow "AT\r" and the pause as they follow "stop".
TEST_F(SendConfigIdentityTest, AUnitInAtModeIsAskedAfterItsAt) {
  Script({{kLinkBadReply, "\r\nERROR\r\n"}, {kLinkDone, "AT\r\r\nOK\r\n"}});
  Script({{kLinkDone, "\r\n490154203237518\r\n\r\nOK\r\n"}, kImsiOk});
  Script(kWrittenAndStarted);

  const SendConfigResult result = Send({.identifyModule = true});
  EXPECT_EQ(result.outcome, Outcome::Done);
  ASSERT_TRUE(result.module);
  EXPECT_EQ(result.module->imei, "490154203237518");
  EXPECT_EQ(timeline,
            Join({{kBusyOpen, kVivo, kPause200, "InviaComando AT\\r timeout=3 expected=OK kept",
                   kPause200, "busy text: Tavio in modalità AT\\nInvio dati ...", "pause 1000",
                   kImeiLine, kImsiLine},
                  kWriteToTheEnd}));
}

// A send that fails after the module was asked keeps what it learnt, and its
// failure is the write's own, not the query's before it.
TEST_F(SendConfigIdentityTest, AFailedWriteIsJudgedByItself) {
  Script(kIntoAtMode);
  Script({{kLinkBadReply, "\r\nERROR\r\n"}, kImsiOk});
  Script({{kLinkNoReply, ""}, {kLinkDone, "OK\r\n--->start\r\n"}});

  const SendConfigResult result = Send({.identifyModule = true});
  EXPECT_EQ(result.outcome, Outcome::Failed);
  ASSERT_TRUE(result.module);
  EXPECT_EQ(result.module->imsi, "222013330000001");
  ASSERT_TRUE(session.Exchange().FirstFailure());
  EXPECT_EQ(session.Exchange().FirstFailure()->result, kLinkNoReply);
  EXPECT_EQ(timeline.back(), Message(0x30, L"Invio configurazione non riuscito"));
}

// A send that never reached AT mode asked nothing.
TEST_F(SendConfigIdentityTest, NothingIsAskedWhenAtModeIsNotReached) {
  Script({{kLinkDone, "vivo\r\r\nOK\r\n"}, {kLinkFailed, ""}});

  const SendConfigResult result = Send({.identifyModule = true});
  EXPECT_EQ(result.outcome, Outcome::Failed);
  EXPECT_EQ(result.module, std::nullopt);
  for (const LinkCall& call : link.Calls()) {
    EXPECT_FALSE(call.command.starts_with("AT+C")) << call.command;
  }
}

TEST(InformationTextTest, IsTheReplyWithoutEchoBlankLinesAndOk) {
  struct Case {
    std::string reply;
    std::wstring text;
  };
  for (const Case& c : {
           Case{"\r\n490154203237518\r\n\r\nOK\r\n", L"490154203237518"},
           Case{"AT+CGSN\r\r\n490154203237518\r\n\r\nOK\r\n", L"490154203237518"},
           Case{"AT+CGSN\r\r\nAT+CGSN\r\nOK\r\n", L"AT+CGSN"},
           Case{"  490154203237518 \r\nOK", L"490154203237518"},
           Case{"\r\nERROR\r\n", L"ERROR"},
           Case{"\r\nOK\r\n", L""},
           Case{"", L""},
           Case{"\r\nuno\r\n\r\ndue\r\nOK\r\n", L"uno\ndue"},
       }) {
    EXPECT_EQ(InformationTextOf(c.reply, kImeiQuery), c.text) << c.reply;
  }
}

TEST(ModuleIdentityLineTest, SaysWhatIsKnownAndWhatIsNot) {
  struct Case {
    ModuleIdentity identity;
    std::wstring line;
  };
  for (const Case& c : {
           Case{ModuleIdentityOf(L"490154203237518", L"222013330000001"),
                L"IMEI: 490154203237518 IMSI: 222013330000001"},
           Case{ModuleIdentityOf(L"490154203237518", L"ERROR"),
                L"IMEI: 490154203237518 IMSI: non letto"},
           Case{ModuleIdentityOf(L"490154203237519", L"222013330000001"),
                L"IMEI non letto (IMSI: 222013330000001)"},
           Case{ModuleIdentityOf(L"", L""), L"IMEI non letto"},
       }) {
    EXPECT_EQ(ModuleIdentityLine(c.identity), c.line);
  }
}

}  // namespace
}  // namespace tavio::test
