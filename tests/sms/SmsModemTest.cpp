#include "sms/SmsModem.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "sms/SmsPdu.h"
#include "tests/sms/ModemScript.h"
#include "tests/sms/SmsTestSupport.h"
#include "tests/support/FakeLink.h"

namespace tavio::test {
namespace {

constexpr std::wstring_view kUnit = L"+393331234567";
// A message captured from a modem as published (TS 23.040's classic
// example): from +31641600986, "How are you?".
const std::string kStrayMessage =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";

std::vector<std::string> Commands(const FakeLink& link) {
  std::vector<std::string> commands;
  for (const LinkCall& call : link.Calls()) {
    commands.push_back(Escaped(call.command));
  }
  return commands;
}

const std::vector<std::string> kPrepareCommands = {"ATE0\\r",     "AT+CMEE=1\\r", "AT+CMGF=0\\r",
                                                   "AT+CPIN?\\r", "AT+CREG?\\r",  "AT+CSCA?\\r",
                                                   "AT+CNUM\\r"};

TEST(SmsModemPrepare, AReadyModemGivesItsCentreAndNumber) {
  Timeline timeline;
  FakeLink link(timeline);
  AnswerReadyModem(link);
  SmsModem modem(link, {});

  const SmsModemState state = modem.Prepare();

  EXPECT_TRUE(state.Ready());
  EXPECT_TRUE(state.faults.empty()) << WideToUtf8(state.faults.front());
  EXPECT_EQ(state.serviceCentre, L"+393359609600");
  EXPECT_EQ(state.ownNumber, L"+393401234567");
  EXPECT_FALSE(state.roaming);
  EXPECT_EQ(Commands(link), kPrepareCommands);
  for (const LinkCall& call : link.Calls()) {
    EXPECT_EQ(call.operation, "InviaComando");
    EXPECT_EQ(call.expected, "OK");
  }
}

// One piece of the state missing at a time: the replies of real modems to
// the commands before use, and what the check says of each.
struct FaultCase {
  const char* name;
  std::vector<ScriptedReply> replies;  // from ATE0 on
  SmsModemSettings settings;
  std::wstring fault;
};
void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

class SmsModemFault : public testing::TestWithParam<FaultCase> {};

TEST_P(SmsModemFault, IsToldInItalian) {
  Timeline timeline;
  FakeLink link(timeline);
  for (const ScriptedReply& reply : GetParam().replies) {
    link.Answer(reply);
  }
  SmsModem modem(link, GetParam().settings);

  const SmsModemState state = modem.Prepare();

  EXPECT_FALSE(state.Ready());
  ASSERT_EQ(state.faults.size(), 1u);
  EXPECT_EQ(WideToUtf8(state.faults.front()), WideToUtf8(GetParam().fault));
  EXPECT_EQ(link.Unused(), 0u);
}

const ScriptedReply kOk{kLinkDone, ModemOk()};
const ScriptedReply kSimReady{kLinkDone, ModemOk("+CPIN: READY")};
const ScriptedReply kHome{kLinkDone, ModemOk("+CREG: 0,1")};
const ScriptedReply kCentre{kLinkDone, ModemOk("+CSCA: \"+393359609600\",145")};

INSTANTIATE_TEST_SUITE_P(
    States, SmsModemFault,
    testing::Values(
        FaultCase{"Silent",
                  {{kLinkNoReply, ""}},
                  {},
                  L"Il modem non risponde ad AT: nessuna risposta dal modem"},
        FaultCase{"NoPduMode",
                  {kOk, kOk, {kLinkBadReply, "\r\nERROR\r\n"}},
                  {},
                  L"Il modem non accetta gli SMS in modalità PDU (AT+CMGF=0): il modem ha "
                  L"risposto ERROR"},
        FaultCase{"NoSim",
                  {kOk, kOk, kOk, {kLinkBadReply, "\r\n+CME ERROR: 10\r\n"}},
                  {},
                  L"SIM del modem non pronta: +CME ERROR: 10 (SIM non inserita)"},
        FaultCase{"SimWantsItsPin",
                  {kOk, kOk, kOk, {kLinkDone, ModemOk("+CPIN: SIM PIN")}},
                  {},
                  L"SIM del modem non pronta: la SIM chiede il PIN"},
        FaultCase{"SearchingForANetwork",
                  {kOk,
                   kOk,
                   kOk,
                   kSimReady,
                   {kLinkDone, ModemOk("+CREG: 0,2")},
                   {kLinkDone, ModemOk("+CEREG: 0,2")},
                   kCentre,
                   {kLinkDone, ModemOk("+CNUM: \"\",\"+393401234567\",145")}},
                  {},
                  L"Il modem non è registrato sulla rete: non ancora registrato, in cerca di una "
                  L"rete"},
        FaultCase{"RegistrationDenied",
                  {kOk,
                   kOk,
                   kOk,
                   kSimReady,
                   {kLinkDone, ModemOk("+CREG: 0,3")},
                   {kLinkBadReply, "\r\n+CME ERROR: 4\r\n"},
                   kCentre,
                   {kLinkDone, ModemOk("+CNUM: \"\",\"+393401234567\",145")}},
                  {},
                  L"Il modem non è registrato sulla rete: registrazione rifiutata dalla rete"},
        FaultCase{"NoServiceCentre",
                  {kOk,
                   kOk,
                   kOk,
                   kSimReady,
                   kHome,
                   {kLinkDone, ModemOk("+CSCA: \"\",129")},
                   {kLinkDone, ModemOk("+CNUM: \"\",\"+393401234567\",145")}},
                  {},
                  L"La SIM del modem non indica il centro servizi SMS (+CSCA): va indicato "
                  L"nelle impostazioni della prova SMS"},
        FaultCase{"NoOwnNumber",
                  {kOk, kOk, kOk, kSimReady, kHome, kCentre, kOk},
                  {},
                  L"La SIM del modem non conosce il proprio numero (+CNUM): va indicato nelle "
                  L"impostazioni della prova SMS"},
        FaultCase{
            "OwnNumberRefused",
            {kOk, kOk, kOk, kSimReady, kHome, kCentre, {kLinkBadReply, "\r\n+CME ERROR: 3\r\n"}},
            {.serviceCentre = L"+393359609600"},
            L"La SIM del modem non conosce il proprio numero (+CNUM): va indicato nelle "
            L"impostazioni della prova SMS"}),
    kCaseName);

TEST(SmsModemPrepare, AnLteModemIsRegisteredOnEps) {
  Timeline timeline;
  FakeLink link(timeline);
  link.Answer(kOk).Answer(kOk).Answer(kOk).Answer(kSimReady);
  link.Answer(kLinkDone, ModemOk("+CREG: 0,0")).Answer(kLinkDone, ModemOk("+CEREG: 0,5"));
  link.Answer(kCentre).Answer(kLinkDone, ModemOk("+CNUM: ,\"3401234567\",129"));
  SmsModem modem(link, {});

  const SmsModemState state = modem.Prepare();

  EXPECT_TRUE(state.Ready());
  EXPECT_TRUE(state.roaming);
  EXPECT_EQ(state.ownNumber, L"3401234567");
}

TEST(SmsModemPrepare, TheSettingsStandInForWhatTheSimLacks) {
  Timeline timeline;
  FakeLink link(timeline);
  link.Answer(kOk).Answer(kOk).Answer(kOk).Answer(kSimReady).Answer(kHome);
  link.Answer(kLinkDone, ModemOk("+CSCA: \"\",129")).Answer(kOk);
  SmsModem modem(link, {.serviceCentre = L"+393359609600", .ownNumber = L"3401234567"});

  const SmsModemState state = modem.Prepare();
  ASSERT_TRUE(state.Ready());
  EXPECT_EQ(state.serviceCentre, L"+393359609600");
  EXPECT_EQ(state.ownNumber, L"3401234567");

  // The SIM has no centre: the setting's goes in the PDU itself.
  link.Answer(kLinkDone, ModemOk("+CMGS: 4"));
  ASSERT_TRUE(modem.Send(kUnit, L"hellohello").sent);
  EXPECT_TRUE(link.Calls().back().body.starts_with("0791933395066900")) << link.Calls().back().body;
}

TEST(SmsModemPrepare, TheSimsOwnValuesComeBeforeTheSettings) {
  Timeline timeline;
  FakeLink link(timeline);
  AnswerReadyModem(link);
  SmsModem modem(link, {.serviceCentre = L"+390000000000", .ownNumber = L"+390000000001"});

  const SmsModemState state = modem.Prepare();

  EXPECT_EQ(state.serviceCentre, L"+393359609600");
  EXPECT_EQ(state.ownNumber, L"+393401234567");
}

class SmsModemSend : public testing::Test {
 protected:
  SmsModemSend() {
    AnswerReadyModem(link_);
    modem_.Prepare();
    prepared_ = link_.Calls().size();
  }

  // The calls after those before use.
  std::span<const LinkCall> Sends() const { return std::span(link_.Calls()).subspan(prepared_); }

  Timeline timeline_;
  FakeLink link_{timeline_};
  SmsModem modem_{link_, {.sendTimeout = 30}};
  std::size_t prepared_ = 0;
};

// TS 27.005's example of PDU mode, "hellohello" to +46708251358, with the
// validity of one day the tool asks for (A7): AT+CMGS=23.
TEST_F(SmsModemSend, OnePartWaitsForThePromptAndEndsWithCtrlZ) {
  link_.Answer(kLinkDone, ModemOk("+CMGS: 12"));

  const SmsSendResult result = modem_.Send(L"+46708251358", L"hellohello");

  EXPECT_TRUE(result.sent) << WideToUtf8(result.failure);
  EXPECT_EQ(result.parts, 1);
  EXPECT_EQ(result.references, std::vector<int>{12});
  ASSERT_EQ(Sends().size(), 1u);
  const LinkCall& call = Sends().front();
  EXPECT_EQ(call.operation, "InviaFile");
  EXPECT_EQ(call.command, "AT+CMGS=23\r");
  EXPECT_EQ(call.expected, ">");
  EXPECT_EQ(call.timeout, 30);
  EXPECT_EQ(call.body, "0011000B916407281553F80000A70AE8329BFD4697D9EC37\x1A");
}

TEST_F(SmsModemSend, TwoPartsGoOneAfterTheOtherWithOneReference) {
  const std::wstring text = Repeat(L"utenza IT001E00012345 stato - ", 6);  // 180 characters
  link_.Answer(kLinkDone, ModemOk("+CMGS: 21")).Answer(kLinkDone, ModemOk("+CMGS: 22"));

  const SmsSendResult result = modem_.Send(kUnit, text);

  ASSERT_TRUE(result.sent) << WideToUtf8(result.failure);
  EXPECT_EQ(result.parts, 2);
  EXPECT_EQ(result.references, (std::vector<int>{21, 22}));
  ASSERT_EQ(Sends().size(), 2u);
  std::wstring received;
  std::optional<SmsConcatenation> first;
  for (std::size_t i = 0; i < 2; ++i) {
    const LinkCall& call = Sends()[i];
    ASSERT_TRUE(call.body.ends_with('\x1A'));
    const std::string hex = call.body.substr(0, call.body.size() - 1);
    // No centre in the PDU ("00"): its length is every octet after it.
    EXPECT_EQ(call.command, "AT+CMGS=" + std::to_string(hex.size() / 2 - 1) + "\r");
    const DeliverDecoding delivered = DecodeDeliver(DeliverOfSubmit(hex));
    ASSERT_TRUE(delivered.message) << hex;
    const auto& concatenation = delivered.message->concatenation;
    ASSERT_TRUE(concatenation);
    EXPECT_EQ(concatenation->total, 2);
    EXPECT_EQ(concatenation->number, i + 1);
    if (first) {
      EXPECT_EQ(concatenation->reference, first->reference);
    }
    first = concatenation;
    EXPECT_EQ(delivered.message->sender, kUnit);
    received += delivered.message->text;
  }
  EXPECT_EQ(received, text);
}

TEST_F(SmsModemSend, CmsErrorIsToldWithItsMeaning) {
  link_.Answer(kLinkBadReply, "\r\n+CMS ERROR: 38\r\n");

  const SmsSendResult result = modem_.Send(kUnit, L"utenza IT001 stato Input - Output");

  EXPECT_FALSE(result.sent);
  EXPECT_EQ(WideToUtf8(result.failure), "+CMS ERROR: 38 (rete fuori servizio)");
}

TEST_F(SmsModemSend, ARefusedPartEndsTheSend) {
  link_.Answer(kLinkDone, ModemOk("+CMGS: 21")).Answer(kLinkBadReply, "\r\n+CMS ERROR: 332\r\n");

  const SmsSendResult result = modem_.Send(kUnit, Repeat(L"x", 200));

  EXPECT_FALSE(result.sent);
  EXPECT_EQ(WideToUtf8(result.failure),
            "parte 2 di 2 non inviata: +CMS ERROR: 332 (timeout di rete)");
  EXPECT_EQ(link_.Unused(), 0u);
}

TEST_F(SmsModemSend, NoPromptIsNoReply) {
  link_.Answer(kLinkNoReply, "");

  const SmsSendResult result = modem_.Send(kUnit, L"x");

  EXPECT_FALSE(result.sent);
  EXPECT_EQ(WideToUtf8(result.failure), "nessuna risposta dal modem");
}

TEST_F(SmsModemSend, ABadNumberSendsNothing) {
  const SmsSendResult result = modem_.Send(L"Tavio", L"x");

  EXPECT_FALSE(result.sent);
  EXPECT_EQ(WideToUtf8(result.failure), "numero del destinatario non valido: \"Tavio\"");
  EXPECT_TRUE(Sends().empty());
}

class SmsModemPoll : public SmsModemSend {
 protected:
  std::function<bool(std::wstring_view)> FromUnit() const {
    return [](std::wstring_view sender) { return sender == kUnit; };
  }
  std::vector<std::string> Deletes() const {
    std::vector<std::string> deletes;
    for (const LinkCall& call : Sends()) {
      if (call.command.starts_with("AT+CMGD=")) {
        deletes.push_back(Escaped(call.command));
      }
    }
    return deletes;
  }
};

TEST_F(SmsModemPoll, AStrayMessageIsLeftInTheModem) {
  const std::string answer = DeliverFrom(kUnit, L"utenza IT001 stato - Input=1 - Output=0")[0];
  link_.Answer(kLinkDone, CmglReply({{1, kStrayMessage}, {2, answer}}));
  link_.Answer(kLinkDone, ModemOk());

  const SmsPollResult result = modem_.Poll(FromUnit());

  ASSERT_TRUE(result.listed);
  EXPECT_EQ(Sends().front().operation, "LeggiFile");
  EXPECT_EQ(Sends().front().command, "AT+CMGL=4\r");
  ASSERT_EQ(result.whole.size(), 1u);
  EXPECT_EQ(result.whole[0].text, L"utenza IT001 stato - Input=1 - Output=0");
  EXPECT_EQ(Deletes(), std::vector<std::string>{"AT+CMGD=2\\r"});
}

TEST_F(SmsModemPoll, PartsOutOfOrderMakeOneMessage) {
  const std::wstring text = Repeat(L"Input=1 - Output=0 ", 10);
  const std::vector<std::string> parts = DeliverFrom(kUnit, text);
  ASSERT_EQ(parts.size(), 2u);
  link_.Answer(kLinkDone, CmglReply({{4, parts[1]}, {5, parts[0]}}));
  link_.Answer(kLinkDone, ModemOk()).Answer(kLinkDone, ModemOk());

  const SmsPollResult result = modem_.Poll(FromUnit());

  ASSERT_EQ(result.whole.size(), 1u);
  EXPECT_EQ(result.whole[0].text, text);
  EXPECT_EQ(Deletes(), (std::vector<std::string>{"AT+CMGD=4\\r", "AT+CMGD=5\\r"}));
}

TEST_F(SmsModemPoll, ADuplicatePartCountsOnceAndIsDeleted) {
  const std::wstring text = Repeat(L"Input=1 - Output=0 ", 10);
  const std::vector<std::string> parts = DeliverFrom(kUnit, text);
  link_.Answer(kLinkDone, CmglReply({{1, parts[0]}, {2, parts[0]}}));
  link_.Answer(kLinkDone, ModemOk()).Answer(kLinkDone, ModemOk());
  const SmsPollResult firstPoll = modem_.Poll(FromUnit());
  EXPECT_TRUE(firstPoll.whole.empty());

  // The last part comes at the next poll.
  link_.Answer(kLinkDone, CmglReply({{3, parts[1]}})).Answer(kLinkDone, ModemOk());
  const SmsPollResult secondPoll = modem_.Poll(FromUnit());

  ASSERT_EQ(secondPoll.whole.size(), 1u);
  EXPECT_EQ(secondPoll.whole[0].text, text);
  EXPECT_EQ(Deletes(), (std::vector<std::string>{"AT+CMGD=1\\r", "AT+CMGD=2\\r", "AT+CMGD=3\\r"}));
}

TEST_F(SmsModemPoll, AMessageNotDeletedIsNotTaken) {
  const std::string answer = DeliverFrom(kUnit, L"utenza IT001 stato - Input=1 - Output=0")[0];
  link_.Answer(kLinkDone, CmglReply({{2, answer}}));
  link_.Answer(kLinkBadReply, "\r\n+CMS ERROR: 321\r\n");

  const SmsPollResult result = modem_.Poll(FromUnit());

  EXPECT_TRUE(result.whole.empty());
  EXPECT_EQ(WideToUtf8(result.failure),
            "messaggio 2 non cancellato: +CMS ERROR: 321 (indice di memoria non valido)");
}

TEST_F(SmsModemPoll, AListRefusedIsTold) {
  link_.Answer(kLinkBadReply, "\r\n+CMS ERROR: 310\r\n");

  const SmsPollResult result = modem_.Poll(FromUnit());

  EXPECT_FALSE(result.listed);
  EXPECT_EQ(WideToUtf8(result.failure),
            "elenco dei messaggi ricevuti non letto: +CMS ERROR: 310 (SIM non inserita)");
}

TEST_F(SmsModemPoll, AnUnreadablePduStaysInTheModem) {
  link_.Answer(kLinkDone, CmglReply({{1, "000400"}, {2, kStrayMessage}}));
  link_.Answer(kLinkDone, ModemOk());

  const SmsPollResult result = modem_.Poll([](std::wstring_view) { return true; });

  ASSERT_EQ(result.whole.size(), 1u);
  EXPECT_EQ(result.whole[0].sender, L"+31641600986");
  EXPECT_EQ(Deletes(), std::vector<std::string>{"AT+CMGD=2\\r"});
}

}  // namespace
}  // namespace tavio::test
