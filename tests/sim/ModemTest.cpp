// The modem simulator's AT dialogue, driven directly: state queries, a send
// in PDU mode, the message store, and the errors of TS 27.005.
#include "sim/Modem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sms/ModemReplies.h"
#include "sms/SmsPdu.h"
#include "tests/support/TempDir.h"

namespace tavio::sim {
namespace {

// Options with a few set, the others as tavio-sim's defaults.
template <class Set>
SimOptions With(Set set) {
  // Starts from the defaults and lets the callable change them, which makes a changed set of
  // options one expression that fits inside a parameter table.
  SimOptions options;
  set(options);
  return options;
}

// In international form, as the mailboxes are keyed; a test below sends to the same number without
// +39 and finds the message here.
const std::wstring kUnit = L"+393330000001";

// Everything the modem sends back for `bytes`.
std::string Say(Modem& modem, std::string_view bytes) {
  std::string reply;
  for (const Output& output : modem.Receive(bytes)) {
    reply += output.bytes;
  }
  return reply;
}

// Lets the modem look into its mailbox and take in what has come.
std::string Settle(Modem& modem) {
  // Waits in real time, each round 2 ms longer than the poll interval, so that a poll is due
  // whenever Due is called. The returned text holds what the modem says unasked, and callers that
  // just want messages moved ignore it.
  std::string unsolicited;
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(kMailboxPollInterval + std::chrono::milliseconds(2));
    for (const Output& output : modem.Due()) {
      unsolicited += output.bytes;
    }
  }
  return unsolicited;
}

// Joins a modem to a set of mailboxes in a temporary folder, so a test can act as both ends: it
// talks AT commands to the modem and posts or takes messages as the network side. Each test begins
// with default options and may start again with its own.
class ModemDialogue : public testing::Test {
 protected:
  void SetUp() override { Start({}); }
  void Start(SimOptions options) {
    options_ = std::move(options);
    // The old modem goes first because it was given a pointer to the mailboxes that the next line
    // replaces. The member order below gives the same result at the end of a test: the modem is
    // destroyed before them.
    modem_.reset();
    mailboxes_.emplace(dir_.Path() / "net");
    modem_.emplace(options_, &*mailboxes_);
    // Turns the echo off, so the expected replies in most tests leave out the command. Settings of
    // this kind belong to one modem and must be made again after another start.
    Say(*modem_, "ATE0\r");
  }
  std::string At(std::string_view command) { return Say(*modem_, std::string(command) + "\r"); }
  // A unit's answer arrives in the modem's store.
  void Answer(const std::wstring& text) {
    // A long text is encoded as several PDUs and each is posted as a message of its own. They are
    // addressed to the modem's default number, so a test that gives it another number cannot use
    // this helper as it stands.
    for (const std::string& pdu : EncodeDeliver(kUnit, text).pdus) {
      mailboxes_->Post({kUnit, L"+393409990000", pdu});
    }
    Settle(*modem_);
  }
  // The status command sent as a tool sends it; the modem's reply.
  std::string Send(const std::wstring& text, const std::wstring& to = kUnit) {
    // Takes the first PDU and ignores others, so the text has to fit in one message.
    const SubmitPdu pdu = EncodeSubmit(to, text).pdus.front();
    // The command announces the length in octets without the service centre's address, which is
    // why the encoder's own figure is used and not half the number of hex digits.
    const std::string prompt = At("AT+CMGS=" + std::to_string(pdu.tpduLength));
    EXPECT_EQ(prompt, "\r\n> ");
    // Ctrl-Z ends the body and sends it; Escape in its place would cancel.
    return Say(*modem_, pdu.hex + "\x1A");
  }

  test::TempDir dir_;
  SimOptions options_;
  std::optional<SmsMailboxes> mailboxes_;
  std::optional<Modem> modem_;
};

// One question to a freshly started modem: its options, the command without CR and the exact bytes
// of the answer.
struct QueryCase {
  const char* name;
  SimOptions options;
  std::string command;
  std::string reply;
};
// Found by gtest through its name and argument types, so a failing case prints its name and not
// the raw bytes of the struct.
void PrintTo(const QueryCase& c, std::ostream* out) {
  *out << c.name;
}

class ModemQueries : public ModemDialogue, public testing::WithParamInterface<QueryCase> {};

TEST_P(ModemQueries, AnswerAndFinalResultCode) {
  // The fixture has already started a modem with the defaults; this replaces it, so no case sees
  // the settings of another.
  Start(GetParam().options);
  EXPECT_EQ(At(GetParam().command), GetParam().reply);
}

// The cases pin the exact reply format. A SIM that is absent gives a +CME error, while an SMS
// command without its PIN gives a +CMS error. Numbers with a leading + have type 145, and the
// empty service centre has 129. Commands joined by a semicolon share one final OK, and an unknown
// command ends the line, so the +CSQ behind it gets no answer.
INSTANTIATE_TEST_SUITE_P(
    Sim, ModemQueries,
    testing::Values(
        QueryCase{"At", {}, "AT", "\r\nOK\r\n"},
        QueryCase{"SimReady", {}, "AT+CPIN?", "\r\n+CPIN: READY\r\n\r\nOK\r\n"},
        QueryCase{"SimWaitsForItsPin", With([](SimOptions& o) { o.simPin = "SIM PIN"; }),
                  "AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n"},
        QueryCase{"NoSim", With([](SimOptions& o) { o.simPin = "NOT INSERTED"; }), "AT+CPIN?",
                  "\r\n+CME ERROR: 10\r\n"},
        QueryCase{"Registered", {}, "AT+CREG?", "\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
        QueryCase{"NotRegistered", With([](SimOptions& o) { o.registration = 0; }), "AT+CREG?",
                  "\r\n+CREG: 0,0\r\n\r\nOK\r\n"},
        QueryCase{"Searching", With([](SimOptions& o) { o.registration = 2; }), "AT+CEREG?",
                  "\r\n+CEREG: 0,2\r\n\r\nOK\r\n"},
        QueryCase{"Roaming", With([](SimOptions& o) { o.registration = 5; }), "AT+CGREG?",
                  "\r\n+CGREG: 0,5\r\n\r\nOK\r\n"},
        QueryCase{"Signal", {}, "AT+CSQ", "\r\n+CSQ: 20,99\r\n\r\nOK\r\n"},
        QueryCase{
            "ServiceCentre", {}, "AT+CSCA?", "\r\n+CSCA: \"+393470000000\",145\r\n\r\nOK\r\n"},
        QueryCase{"NoServiceCentre", With([](SimOptions& o) { o.noServiceCentre = true; }),
                  "AT+CSCA?", "\r\n+CSCA: \"\",129\r\n\r\nOK\r\n"},
        QueryCase{
            "OwnNumber", {}, "AT+CNUM", "\r\n+CNUM: \"\",\"+393409990000\",145\r\n\r\nOK\r\n"},
        QueryCase{"OwnNumberGiven", With([](SimOptions& o) { o.modemNumber = "3471112222"; }),
                  "AT+CNUM", "\r\n+CNUM: \"\",\"+393471112222\",145\r\n\r\nOK\r\n"},
        QueryCase{"OwnNumberUnknown", With([](SimOptions& o) { o.noOwnNumber = true; }), "AT+CNUM",
                  "\r\nOK\r\n"},
        QueryCase{"PduMode", {}, "AT+CMGF=0", "\r\nOK\r\n"},
        QueryCase{"TextModeRefused", {}, "AT+CMGF=1", "\r\n+CMS ERROR: 303\r\n"},
        QueryCase{"ModesSupported", {}, "AT+CMGF=?", "\r\n+CMGF: (0)\r\n\r\nOK\r\n"},
        QueryCase{"MessageService", {}, "AT+CSMS=0", "\r\n+CSMS: 1,1,1\r\n\r\nOK\r\n"},
        QueryCase{"Storage",
                  {},
                  "AT+CPMS?",
                  "\r\n+CPMS: \"SM\",0,50,\"SM\",0,50,\"SM\",0,50\r\n\r\nOK\r\n"},
        QueryCase{"StorageChosen",
                  {},
                  "AT+CPMS=\"SM\",\"SM\",\"SM\"",
                  "\r\n+CPMS: 0,50,0,50,0,50\r\n\r\nOK\r\n"},
        QueryCase{"OneStoreUnderItsOtherNames",
                  {},
                  "AT+CPMS=\"ME\",\"MT\"",
                  "\r\n+CPMS: 0,50,0,50,0,50\r\n\r\nOK\r\n"},
        QueryCase{"OtherStorageRefused", {}, "AT+CPMS=\"BM\"", "\r\n+CMS ERROR: 302\r\n"},
        QueryCase{"IndicationsAccepted", {}, "AT+CNMI=2,1,0,0,0", "\r\nOK\r\n"},
        QueryCase{"SmsCommandsWithoutTheSim", With([](SimOptions& o) { o.simPin = "SIM PIN"; }),
                  "AT+CMGL=4", "\r\n+CMS ERROR: 311\r\n"},
        QueryCase{
            "Identity", {}, "AT+CGMI;+CGSN", "\r\ntavio-sim\r\n\r\n490154203237518\r\n\r\nOK\r\n"},
        QueryCase{"BasicCommandsRunTogether", {}, "ATE0V1Q0", "\r\nOK\r\n"},
        QueryCase{"UnknownCommand", {}, "AT+XYZZY", "\r\nERROR\r\n"},
        QueryCase{"AnErrorEndsTheLine", {}, "AT+XYZZY;+CSQ", "\r\nERROR\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the tool's own parsers read of the modem's answers, echo on as at start.
TEST_F(ModemDialogue, TheToolsParsersReadItsAnswers) {
  // The echo puts the command in front of each answer, and the parsers have to find the reply
  // behind it.
  At("ATE1");
  // A reply that cannot be parsed falls back to a default state here, so the test never reads an
  // empty optional.
  EXPECT_TRUE(ParseCpinReply(At("AT+CPIN?")).value_or(SimPinState{}).Ready());
  const auto registration = ParseRegistrationReply(At("AT+CEREG?"));
  ASSERT_TRUE(registration.has_value());
  EXPECT_EQ(registration->domain, RegistrationDomain::Eps);
  EXPECT_TRUE(registration->Registered());
  EXPECT_EQ(ParseCscaReply(At("AT+CSCA?")), (ModemNumber{L"+393470000000", 145}));
  EXPECT_EQ(ParseCnumReply(At("AT+CNUM")), (ModemNumber{L"+393409990000", 145}));
  // Nothing is stored at index 9, and 321 is the standard's code for an invalid memory index.
  EXPECT_EQ(ParseModemError(At("AT+CMGR=9")), (ModemError{ModemErrorKind::Messaging, 321, "321"}));
  Start(With([](SimOptions& o) { o.registration = 2; }));
  EXPECT_FALSE(ParseRegistrationReply(At("AT+CREG?")).value_or(NetworkRegistration{}).Registered());
}

TEST_F(ModemDialogue, EchoAndVerboseErrorsAsAsked) {
  // The echo is still off while this command comes in, so its own text is missing from the answer;
  // from the next command on it is there.
  EXPECT_EQ(At("ATE1"), "\r\nOK\r\n");
  // The echoed command keeps its CR, and the answer begins with its own CR and LF, hence the two
  // CRs in a row.
  EXPECT_EQ(At("AT"), "AT\r\r\nOK\r\n");
  At("ATE0");
  At("AT+CMEE=2");
  Start(With([](SimOptions& o) { o.simPin = "NOT INSERTED"; }));
  // Asked again because the start above created a new modem with its default error format.
  At("AT+CMEE=2");
  EXPECT_EQ(At("AT+CPIN?"), "\r\n+CME ERROR: SIM not inserted\r\n");
  // With 0 the same failure is a plain ERROR without a cause, with 2 it is spelled out, and by
  // default it is the number 10, as the query cases show.
  At("AT+CMEE=0");
  EXPECT_EQ(At("AT+CPIN?"), "\r\nERROR\r\n");
}

TEST_F(ModemDialogue, ASendReachesTheUnitsMailboxFromTheModemsNumber) {
  const std::string reply = Send(L"utenza IT001E00000001 stato Input - Output");
  const std::optional<int> reference = ParseCmgsReply(reply);
  ASSERT_TRUE(reference.has_value()) << reply;
  EXPECT_TRUE(reply.ends_with("\r\nOK\r\n"));
  // Two sends in a row must get different references, since a sender tells its messages apart by
  // them.
  EXPECT_FALSE(ParseCmgsReply(Send(L"again")) == reference);
  Settle(*modem_);
  const std::vector<NetworkPart> parts = mailboxes_->Take(kUnit);
  // One entry for each of the two sends, in the order sent, so the first is the text checked
  // below.
  ASSERT_EQ(parts.size(), 2u);
  const DeliverDecoding delivered = DecodeDeliver(parts[0].pdu);
  ASSERT_EQ(delivered.error, PduError::None);
  // The receiving side gets a delivery and not the submitted PDU: the sender it names is the
  // modem's own number.
  EXPECT_EQ(delivered.message->sender, L"+393409990000");
  EXPECT_EQ(delivered.message->text, L"utenza IT001E00000001 stato Input - Output");
}

TEST_F(ModemDialogue, ANationalDestinationIsTheSameMailbox) {
  // Ten digits without a country code are taken as Italian: 3330000001 becomes +393330000001.
  Send(L"stato", L"3330000001");
  Settle(*modem_);
  EXPECT_EQ(mailboxes_->Take(kUnit).size(), 1u);
}

TEST_F(ModemDialogue, EscapeCancelsASend) {
  EXPECT_EQ(At("AT+CMGS=20"), "\r\n> ");
  // The Escape drops the four digits already typed. The modem answers OK and not an error, and the
  // mailbox stays empty.
  EXPECT_EQ(Say(*modem_, "0011\x1B"), "\r\nOK\r\n");
  Settle(*modem_);
  EXPECT_TRUE(mailboxes_->Take(kUnit).empty());
  EXPECT_EQ(At("AT"), "\r\nOK\r\n");  // back to commands
}

// Each case passes the length command and fails after the body, because the modem checks the PDU,
// the network and the service centre when the message is complete. The codes are those of the
// standard: 304 for a bad PDU, 331 for no network and 330 for no service centre address.
TEST_F(ModemDialogue, RefusedSends) {
  const SubmitPdu pdu = EncodeSubmit(kUnit, L"stato").pdus.front();
  const struct {
    const char* name;
    SimOptions options;
    std::string length;
    std::string pdu;
    std::string reply;
  } cases[] = {
      {"LengthDiffers", {}, std::to_string(pdu.tpduLength + 1), pdu.hex, "\r\n+CMS ERROR: 304\r\n"},
      {"NotAPdu", {}, "12", "hello", "\r\n+CMS ERROR: 304\r\n"},
      {"NotRegistered", With([](SimOptions& o) { o.registration = 0; }),
       std::to_string(pdu.tpduLength), pdu.hex, "\r\n+CMS ERROR: 331\r\n"},
      {"NoServiceCentre", With([](SimOptions& o) { o.noServiceCentre = true; }),
       std::to_string(pdu.tpduLength), pdu.hex, "\r\n+CMS ERROR: 330\r\n"},
      {"NetworkRefuses", With([](SimOptions& o) {
         // The first number is the code to answer with and the second says which send is refused.
         // With 0 the first send already fails; a test below uses 2 to single out the second.
         o.refuseSend = std::pair{42, 0};
       }),
       std::to_string(pdu.tpduLength), pdu.hex, "\r\n+CMS ERROR: 42\r\n"},
  };
  for (const auto& c : cases) {
    Start(c.options);
    // The prompt is expected in the refused cases too, so a tool cannot take it as a sign that the
    // send will succeed.
    EXPECT_EQ(At("AT+CMGS=" + c.length), "\r\n> ") << c.name;
    EXPECT_EQ(Say(*modem_, c.pdu + "\x1A"), c.reply) << c.name;
    Settle(*modem_);
    // An error reply alone is not enough: nothing may have reached the unit.
    EXPECT_TRUE(mailboxes_->Take(kUnit).empty()) << c.name;
  }
}

TEST_F(ModemDialogue, ACentreSetByHandServesWhenTheSimHasNone) {
  Start(With([](SimOptions& o) { o.noServiceCentre = true; }));
  EXPECT_EQ(At("AT+CSCA=\"+393470000000\",145"), "\r\nOK\r\n");
  EXPECT_TRUE(ParseCmgsReply(Send(L"stato")).has_value());
  // A PDU that names its centre needs none stored.
  Start(With([](SimOptions& o) { o.noServiceCentre = true; }));
  // The address travels at the front of the PDU, and the announced length still leaves it out.
  const SubmitPdu pdu = EncodeSubmit(kUnit, L"stato", {.serviceCentre = L"+393470000000"}).pdus[0];
  At("AT+CMGS=" + std::to_string(pdu.tpduLength));
  EXPECT_TRUE(ParseCmgsReply(Say(*modem_, pdu.hex + "\x1A")).has_value());
}

TEST_F(ModemDialogue, OnlyTheNthSendIsRefused) {
  // Sends are counted from 1 and the one matching the second number is refused with code 38; the
  // third goes through, so the fault does not last.
  Start(With([](SimOptions& o) { o.refuseSend = std::pair{38, 2}; }));
  EXPECT_TRUE(ParseCmgsReply(Send(L"one")).has_value());
  EXPECT_EQ(Send(L"two"), "\r\n+CMS ERROR: 38\r\n");
  EXPECT_TRUE(ParseCmgsReply(Send(L"three")).has_value());
}

TEST_F(ModemDialogue, ListReadAndDelete) {
  Answer(L"utenza IT001E00000001 stato - Input=1 - Output=0");
  Answer(L"seconda");
  // The number after CMGL chooses by status: 0 for received and unread, 1 for received and read, 4
  // for all. Listing the unread ones also marks them as read, so the same question finds none the
  // second time.
  std::vector<CmglEntry> unread = ParseCmglList(At("AT+CMGL=0"));
  ASSERT_EQ(unread.size(), 2u);
  EXPECT_EQ(unread[0].index, 1);
  EXPECT_EQ(unread[0].status, StoredSmsStatus::ReceivedUnread);
  const DeliverDecoding first = DecodeDeliver(unread[0].pdu);
  ASSERT_EQ(first.error, PduError::None);
  EXPECT_EQ(first.message->sender, kUnit);
  EXPECT_EQ(first.message->text, L"utenza IT001E00000001 stato - Input=1 - Output=0");
  // The length counts the octets after the centre's address, none here.
  EXPECT_EQ(unread[0].length * 2 + 2, static_cast<int>(unread[0].pdu.size()));
  // Listed, they are read.
  EXPECT_TRUE(ParseCmglList(At("AT+CMGL=0")).empty());
  EXPECT_EQ(ParseCmglList(At("AT+CMGL=1")).size(), 2u);
  const std::string read = At("AT+CMGR=2");
  // The status 1 comes from the earlier listing; this read did not have to change it.
  EXPECT_TRUE(read.starts_with("\r\n+CMGR: 1,,")) << read;
  EXPECT_NE(read.find(unread[1].pdu), std::string::npos);
  EXPECT_EQ(At("AT+CMGD=1"), "\r\nOK\r\n");
  // Deleting or reading an empty place is an error, so a tool that repeats a delete has to expect
  // 321.
  EXPECT_EQ(At("AT+CMGD=1"), "\r\n+CMS ERROR: 321\r\n");
  EXPECT_EQ(At("AT+CMGR=1"), "\r\n+CMS ERROR: 321\r\n");
  const std::vector<CmglEntry> left = ParseCmglList(At("AT+CMGL=4"));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].index, 2);
  // A new message takes the first free index.
  Answer(L"terza");
  // Index 2 is still taken and 1 is free, so the new message goes to 1 and the store's order is
  // not the order of arrival.
  EXPECT_EQ(ParseCmglList(At("AT+CMGL=0")).at(0).index, 1);
  // The flag 4 clears the whole store and the index is not used, which is why 0, not a valid
  // place, is accepted.
  EXPECT_EQ(At("AT+CMGD=0,4"), "\r\nOK\r\n");
  EXPECT_EQ(At("AT+CMGL=4"), "\r\nOK\r\n");
  EXPECT_EQ(At("AT+CMGL=5"), "\r\n+CMS ERROR: 304\r\n");
}

TEST_F(ModemDialogue, DeleteFlagsTakeReadMessagesOrAll) {
  Answer(L"uno");
  Answer(L"due");
  // Reading one message marks that one alone, which leaves the second unread for the delete below.
  At("AT+CMGR=1");  // read
  // The flag 1 deletes the messages already read, so the first goes and the unread second stays.
  EXPECT_EQ(At("AT+CMGD=1,1"), "\r\nOK\r\n");
  const std::vector<CmglEntry> left = ParseCmglList(At("AT+CMGL=4"));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].index, 2);
}

TEST_F(ModemDialogue, NewMessageIndicationsWhenAsked) {
  At("AT+CNMI=2,1,0,0,0");
  // Posted by hand and not through the fixture's helper, because the helper throws away the
  // unasked lines that this test is about.
  for (const std::string& pdu : EncodeDeliver(kUnit, L"risposta").pdus) {
    mailboxes_->Post({kUnit, L"+393409990000", pdu});
  }
  EXPECT_EQ(Settle(*modem_), "\r\n+CMTI: \"SM\",1\r\n");
}

TEST_F(ModemDialogue, AStrayMessageComesAfterTheFirstSend) {
  Start(With([](SimOptions& o) {
    o.stray = {{"+393481234567", "Ciao, sono io"}, {"Gestore", "Credito residuo 5 euro"}};
  }));
  // A message that arrives does not bring out the stray ones; they wait for the modem's first
  // send.
  Answer(L"prima");
  EXPECT_EQ(ParseCmglList(At("AT+CMGL=4")).size(), 1u);
  Send(L"stato");
  Settle(*modem_);
  std::vector<std::wstring> senders;
  for (const CmglEntry& entry : ParseCmglList(At("AT+CMGL=4"))) {
    senders.push_back(DecodeDeliver(entry.pdu).message->sender);
  }
  // The strays follow the unit's answer in the order given in the options. A sender may also be a
  // name, such as "Gestore", which is kept as it is and gets no country code.
  EXPECT_EQ(senders, (std::vector<std::wstring>{kUnit, L"+393481234567", L"Gestore"}));
  Send(L"stato");  // only once
  Settle(*modem_);
  // One answer and two strays; the second send has added nothing.
  EXPECT_EQ(ParseCmglList(At("AT+CMGL=4")).size(), 3u);
}

TEST_F(ModemDialogue, OldMessagesOfOthersAreInTheStoreAtStart) {
  Start(With([](SimOptions& o) {
    o.stored = {{"3481234567", "vecchio"}, {"Gestore", "offerta"}};
  }));
  // They are in the store as unread from the first moment, numbered from 1, so a tool that starts
  // up has to tell them from the answers it is waiting for.
  const std::vector<CmglEntry> unread = ParseCmglList(At("AT+CMGL=0"));
  ASSERT_EQ(unread.size(), 2u);
  EXPECT_EQ(unread[1].index, 2);
  // The option gave the number without a country code, and the stored PDU names it with +39.
  EXPECT_EQ(DecodeDeliver(unread[0].pdu).message->sender, L"+393481234567");
  EXPECT_EQ(DecodeDeliver(unread[1].pdu).message->text, L"offerta");
}

TEST_F(ModemDialogue, AReplyInPartsIsStoredPartByPart) {
  // The reordering works on received messages here, so the second part reaches the store before
  // the first.
  Start(With([](SimOptions& o) { o.netReorder = {"received"}; }));
  // One message holds 160 characters of the default alphabet, or 153 when it is part of a longer
  // text, so 200 are split into 153 and 47.
  Answer(std::wstring(200, L'x'));
  const std::vector<CmglEntry> parts = ParseCmglList(At("AT+CMGL=4"));
  ASSERT_EQ(parts.size(), 2u);
  // The parts are listed as they arrived, 2 and then 1. The modem does not join them, so whoever
  // reads the store has to order them by this number.
  EXPECT_EQ(DecodeDeliver(parts[0].pdu).message->concatenation->number, 2);
  EXPECT_EQ(DecodeDeliver(parts[1].pdu).message->concatenation->number, 1);
}

}  // namespace
}  // namespace tavio::sim
