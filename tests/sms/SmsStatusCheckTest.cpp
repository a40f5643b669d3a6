/*
 * Runs the SMS status check against a scripted modem and a fake clock: it clears the unit's old
 * messages, sends the status command, then polls the received messages until the answer comes or
 * the time runs out. Link, clock and observer write into one timeline, so a test can compare the
 * order of commands, pauses and notices. Link answers have to be queued in the order of the
 * commands that use them, and Unused() at 0 shows that none was left over. Table tests then cover
 * the text functions: judging a reply, filling in the command, reading states and matching
 * callers.
 */
#include "sms/SmsStatusCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "sms/SmsPdu.h"
#include "tests/sms/ModemScript.h"
#include "tests/sms/SmsTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLink.h"

namespace tavio::test {
namespace {

constexpr std::wstring_view kUnit = L"+393331234567";
// What the statusReply of UnitRequest gives once its placeholders are filled, so a change to the
// template, the pod or the states there has to be made here too.
constexpr std::wstring_view kRightAnswer = L"utenza IT001E00012345 stato - Input=1 - Output=0";

// The request that tests start from and change in one or two members. Three seconds at one poll a
// second give three polls after the send, which is why many tests queue three lists.
SmsStatusRequest UnitRequest() {
  return {.simNumber = std::wstring(kUnit),
          .podCode = L"IT001E00012345",
          .statusCommand = L"utenza $POD stato Input - Output",
          .statusReply = L"utenza $POD stato - Input=$IN - Output=$OUT",
          .caseSensitive = true,
          .input = L"1",
          .output = L"0",
          .timeout = std::chrono::seconds(3)};
}

// Writes what the check shows into the timeline.
class RecordingObserver final : public SmsCheckObserver {
 public:
  explicit RecordingObserver(Timeline& timeline) : timeline_(timeline) {}
  void Sent(std::wstring_view number, std::wstring_view text, int parts) override {
    timeline_.push_back("sent to " + Escaped(number) + " in " + std::to_string(parts) + ": " +
                        Escaped(text));
  }
  void Waiting(std::chrono::seconds left) override {
    timeline_.push_back("waiting " + std::to_string(left.count()));
  }
  void Answered(std::wstring_view text, std::wstring_view difference) override {
    // An empty difference means the answer matches, so only right or wrong is recorded; the
    // wording of a difference is tested through the outcome.
    timeline_.push_back("answer " + Escaped(text) + (difference.empty() ? " right" : " wrong"));
  }

 private:
  Timeline& timeline_;
};

class SmsStatusCheckTest : public testing::Test {
 protected:
  // Queues the modem's replies before Prepare uses them, then clears the timeline so that a test
  // sees its own steps only. The calls of Prepare stay in link_.Calls(), which is why a check that
  // sends nothing still finds seven there.
  SmsStatusCheckTest() {
    AnswerReadyModem(link_);
    modem_.Prepare();
    timeline_.clear();
  }

  // The list before the send, and the send itself, both fine.
  void AnswerSend() {
    // A test that needs messages already waiting before the send queues its own replies instead.
    // The polls after the send are queued by each test.
    link_.Answer(kLinkDone, CmglReply({})).Answer(kLinkDone, ModemOk("+CMGS: 7"));
  }

  SmsCheckOutcome Run(const SmsStatusRequest& request = UnitRequest()) {
    return RunSmsStatusCheck(shared_, request, &observer_);
  }

  std::vector<std::string> Deletes() const {
    std::vector<std::string> deletes;
    for (const LinkCall& call : link_.Calls()) {
      // Only deletes are kept, so a test can check what was removed from the modem without listing
      // every other command.
      if (call.command.starts_with("AT+CMGD=")) {
        deletes.push_back(Escaped(call.command));
      }
    }
    return deletes;
  }

  // Members are built in the order they are declared, and the later ones hold references to the
  // earlier ones: the timeline has to come before link and clock, and the modem before shared_.
  // Reordering them would pass references to objects not yet built.
  Timeline timeline_;
  FakeLink link_{timeline_};
  FakeClock clock_{timeline_};
  SmsModem modem_{link_, {}};
  // The last argument is the time between two polls, the pause of 1000 in the timelines.
  SharedSmsModem shared_{modem_, clock_, std::chrono::milliseconds(1000)};
  RecordingObserver observer_{timeline_};
};

TEST_F(SmsStatusCheckTest, TheRightAnswerFromTheUnitIsOk) {
  AnswerSend();
  // Two empty polls, then the answer at index 3 and the reply to its delete.
  link_.Answer(kLinkDone, CmglReply({})).Answer(kLinkDone, CmglReply({}));
  link_.Answer(kLinkDone, CmglReply({{3, DeliverFrom(kUnit, kRightAnswer)[0]}}));
  link_.Answer(kLinkDone, ModemOk());

  const SmsCheckOutcome outcome = Run();

  EXPECT_EQ(outcome.verdict, SmsCheckVerdict::Ok);
  EXPECT_EQ(outcome.text, L"OK");
  EXPECT_EQ(outcome.sent, L"utenza IT001E00012345 stato Input - Output");
  EXPECT_EQ(outcome.answer, std::wstring(kRightAnswer));
  // Only pauses move the fake clock, three of 1000 ms. The poll that falls exactly on the time-out
  // is still made, so an answer found there counts.
  EXPECT_DOUBLE_EQ(outcome.seconds, 3.0);
  EXPECT_EQ(link_.Unused(), 0u);
  // 51 is the TPDU length: 14 octets before the text, and 42 characters of 7 bits in 37 octets.
  // With the empty service centre that is 52 octets or 104 hex digits, and a closing character
  // makes the body 105. The delete uses the index from the list and comes before the observer
  // hears of the answer.
  const Timeline expected = {
      "LeggiFile AT+CMGL=4\\r timeout=5 cleared",
      "InviaFile AT+CMGS=51\\r timeout=60 expected=> cleared body=105",
      "sent to +393331234567 in 1: utenza IT001E00012345 stato Input - Output",
      "waiting 3",
      "pause 1000",
      "LeggiFile AT+CMGL=4\\r timeout=5 cleared",
      "waiting 2",
      "pause 1000",
      "LeggiFile AT+CMGL=4\\r timeout=5 cleared",
      "waiting 1",
      "pause 1000",
      "LeggiFile AT+CMGL=4\\r timeout=5 cleared",
      "InviaComando AT+CMGD=3\\r timeout=5 expected=OK cleared",
      "answer utenza IT001E00012345 stato - Input=1 - Output=0 right",
  };
  EXPECT_EQ(timeline_, expected);
}

TEST_F(SmsStatusCheckTest, NoAnswerWithinTheTimeOut) {
  AnswerSend();
  for (int i = 0; i < 3; ++i) {
    link_.Answer(kLinkDone, CmglReply({}));
  }

  const SmsCheckOutcome outcome = Run();

  EXPECT_EQ(outcome.verdict, SmsCheckVerdict::NoAnswer);
  EXPECT_EQ(WideToUtf8(outcome.text), "nessuna risposta entro 3 s");
  EXPECT_FALSE(outcome.answer);
  EXPECT_DOUBLE_EQ(outcome.seconds, 3.0);
  // The check waits for the full time-out and no longer, with no pause after the last poll.
  EXPECT_EQ(clock_.TotalMs(), 3000u);
  EXPECT_EQ(link_.Unused(), 0u);
}

// The message is in all three lists and holds the right text, so the sender alone decides. It is
// not deleted, because a check of that other number may still need it.
TEST_F(SmsStatusCheckTest, AnAnswerFromAnotherNumberIsIgnoredAndLeftAlone) {
  AnswerSend();
  const std::string otherUnit = DeliverFrom(L"+393339999999", kRightAnswer)[0];
  for (int i = 0; i < 3; ++i) {
    link_.Answer(kLinkDone, CmglReply({{1, otherUnit}}));
  }

  const SmsCheckOutcome outcome = Run();

  EXPECT_EQ(outcome.verdict, SmsCheckVerdict::NoAnswer);
  EXPECT_TRUE(Deletes().empty());
  EXPECT_EQ(link_.Unused(), 0u);
}

TEST_F(SmsStatusCheckTest, AnAnswerThatDiffersSaysHow) {
  AnswerSend();
  // One poll is queued: an answer with the wrong state ends the check at once instead of waiting
  // for a better one.
  link_.Answer(kLinkDone, CmglReply({{2, DeliverFrom(kUnit,
                                                     L"utenza IT001E00012345 stato - Input=0 - "
                                                     L"Output=0")[0]}}));
  link_.Answer(kLinkDone, ModemOk());

  const SmsCheckOutcome outcome = Run();

  EXPECT_EQ(outcome.verdict, SmsCheckVerdict::Differs);
  EXPECT_EQ(WideToUtf8(outcome.text), "risposta diversa: $IN \"0\" invece di \"1\"");
  EXPECT_EQ(outcome.answer, L"utenza IT001E00012345 stato - Input=0 - Output=0");
  // Nothing may follow the answer, neither another wait nor another list.
  EXPECT_EQ(timeline_.back(), "answer utenza IT001E00012345 stato - Input=0 - Output=0 wrong");
}

TEST_F(SmsStatusCheckTest, AnAnswerInTwoPartsOutOfOrder) {
  SmsStatusRequest request = UnitRequest();
  // 49 characters of filled-in reply and 150 dashes make 199, over the 160 of a single message, so
  // two parts.
  request.statusReply = L"utenza $POD stato - Input=$IN - Output=$OUT " + Repeat(L"-", 150);
  const std::vector<std::string> parts = DeliverFrom(kUnit, ExpectedStatusReply(request));
  ASSERT_EQ(parts.size(), 2u);
  AnswerSend();
  // Part 2 comes in the first poll and is deleted from the modem right away, so it has to be kept
  // in memory until part 1 comes in the second.
  link_.Answer(kLinkDone, CmglReply({{1, parts[1]}})).Answer(kLinkDone, ModemOk());
  link_.Answer(kLinkDone, CmglReply({{2, parts[0]}})).Answer(kLinkDone, ModemOk());

  const SmsCheckOutcome outcome = Run(request);

  EXPECT_EQ(outcome.verdict, SmsCheckVerdict::Ok) << WideToUtf8(outcome.text);
  EXPECT_DOUBLE_EQ(outcome.seconds, 2.0);
}

TEST_F(SmsStatusCheckTest, AnOldMessageOfTheUnitIsNoAnswer) {
  // The text would be a right answer, but it was there before the command went out. It is deleted
  // ahead of the send; otherwise the answer to an earlier check could pass for the new one.
  link_.Answer(kLinkDone, CmglReply({{1, DeliverFrom(kUnit, kRightAnswer)[0]}}));
  link_.Answer(kLinkDone, ModemOk()).Answer(kLinkDone, ModemOk("+CMGS: 7"));
  for (int i = 0; i < 3; ++i) {
    link_.Answer(kLinkDone, CmglReply({}));
  }

  const SmsCheckOutcome outcome = Run();

  EXPECT_EQ(outcome.verdict, SmsCheckVerdict::NoAnswer);
  EXPECT_EQ(Deletes(), std::vector<std::string>{"AT+CMGD=1\\r"});
}

TEST_F(SmsStatusCheckTest, ASimReadInNationalFormMeetsItsInternationalSender) {
  SmsStatusRequest request = UnitRequest();
  request.simNumber = L"3331234567";
  AnswerSend();
  // The sender is international, +39 and the same digits, and still has to be recognised as the
  // unit's.
  link_.Answer(kLinkDone, CmglReply({{3, DeliverFrom(kUnit, kRightAnswer)[0]}}));
  link_.Answer(kLinkDone, ModemOk());

  const SmsCheckOutcome outcome = Run(request);

  EXPECT_EQ(outcome.verdict, SmsCheckVerdict::Ok) << WideToUtf8(outcome.text);
  // Sent as it was read: national digits, type 0x81.
  const auto send =
      std::find_if(link_.Calls().begin(), link_.Calls().end(),
                   [](const LinkCall& call) { return call.operation == "InviaFile"; });
  // The iterator is dereferenced next, so a missing send has to end the test here.
  ASSERT_NE(send, link_.Calls().end());
  // Six hex digits are skipped: empty service centre, first octet and message reference. The 14
  // that follow are the count 0A for ten digits, the type 81 and five octets of swapped digits.
  EXPECT_EQ(send->body.substr(6, 14), "0A813313325476") << send->body;
}

TEST_F(SmsStatusCheckTest, ARefusedSendIsNotSentAndWhy) {
  // No polls are queued, as a refused send ends the check without waiting for an answer.
  link_.Answer(kLinkDone, CmglReply({})).Answer(kLinkBadReply, "\r\n+CMS ERROR: 330\r\n");

  const SmsCheckOutcome outcome = Run();

  EXPECT_EQ(outcome.verdict, SmsCheckVerdict::NotSent);
  EXPECT_EQ(WideToUtf8(outcome.text),
            "non inviato: +CMS ERROR: 330 (indirizzo del centro servizi "
            "sconosciuto)");
  EXPECT_EQ(link_.Unused(), 0u);
}

TEST_F(SmsStatusCheckTest, AUnitWithoutASimNumberIsNotSent) {
  SmsStatusRequest request = UnitRequest();
  // Text in place of a number has to be refused before the modem is used at all, so nothing is
  // queued for it.
  request.simNumber = L"Nessuna SIM";

  const SmsCheckOutcome outcome = Run(request);

  EXPECT_EQ(outcome.verdict, SmsCheckVerdict::NotSent);
  EXPECT_EQ(WideToUtf8(outcome.text),
            "non inviato: numero SIM del Tavio non valido (\"Nessuna SIM\")");
  EXPECT_EQ(link_.Calls().size(), 7u);  // those before use only
}

TEST_F(SmsStatusCheckTest, AFailingListIsToldWithTheMissingAnswer) {
  // A list that fails does not end the check, since the next one may work. The error is kept and
  // added to the missing answer, so that a silent unit can be told from a modem that could not be
  // read.
  AnswerSend();
  for (int i = 0; i < 3; ++i) {
    link_.Answer(kLinkBadReply, "\r\n+CMS ERROR: 500\r\n");
  }

  const SmsCheckOutcome outcome = Run();

  EXPECT_EQ(WideToUtf8(outcome.text),
            "nessuna risposta entro 3 s (elenco dei messaggi ricevuti non letto: +CMS ERROR: 500 "
            "(errore sconosciuto))");
}

TEST_F(SmsStatusCheckTest, TwoPortsShareTheModemAndEachGetsItsOwnAnswer) {
  const std::wstring otherUnit = L"+393339999999";
  SmsStatusRequest other = UnitRequest();
  other.simNumber = otherUnit;
  other.podCode = L"IT001E00099999";
  // Both watches open before either poll: the list gives both answers, and
  // the first check's poll delivers the other's too.
  SharedSmsModem::AnswerWatch first(shared_, std::wstring(kUnit));
  SharedSmsModem::AnswerWatch second(shared_, otherUnit);
  // The other unit's answer is listed first, so the poll made for the first watch has to hand it
  // on rather than take the first message it finds.
  link_.Answer(kLinkDone, CmglReply({{1, DeliverFrom(otherUnit, ExpectedStatusReply(other))[0]},
                                     {2, DeliverFrom(kUnit, kRightAnswer)[0]}}));
  link_.Answer(kLinkDone, ModemOk()).Answer(kLinkDone, ModemOk());

  const auto firstAnswer = first.NextMessage();
  // Finds the message already delivered and lists nothing; a second list would have no reply
  // queued.
  const auto secondAnswer = second.NextMessage();

  ASSERT_TRUE(firstAnswer);
  ASSERT_TRUE(secondAnswer);
  EXPECT_EQ(firstAnswer->text, kRightAnswer);
  EXPECT_EQ(secondAnswer->text, ExpectedStatusReply(other));
  EXPECT_EQ(link_.Unused(), 0u);  // one list for both
}

// The wait follows the shared poll's schedule, not a second from each look:
// here the send ended 300 ms after the poll before it (another port's send
// went first), so the check looks again when the next poll is due, 700 ms
// later, and takes its answer 1 s after the send began instead of 1.3 s.
// A port whose answer another port's poll took so finds it at once.
TEST_F(SmsStatusCheckTest, TheWaitEndsWhenTheNextPollIsDue) {
  AnswerSend();
  link_.Answer(kLinkDone, CmglReply({{3, DeliverFrom(kUnit, kRightAnswer)[0]}}));
  link_.Answer(kLinkDone, ModemOk());
  class SlowSend final : public SmsCheckObserver {
   public:
    explicit SlowSend(FakeClock& clock) : clock_(clock) {}
    // Called after the send and before the first wait, which makes it the place to let 300 ms
    // pass: the scripted link itself takes no time on the fake clock.
    void Sent(std::wstring_view, std::wstring_view, int) override { clock_.DelayMs(300); }

   private:
    FakeClock& clock_;
  } slowSend(clock_);

  const SmsCheckOutcome outcome = RunSmsStatusCheck(shared_, UnitRequest(), &slowSend);

  EXPECT_EQ(outcome.verdict, SmsCheckVerdict::Ok);
  EXPECT_DOUBLE_EQ(outcome.seconds, 1.0);
  EXPECT_EQ(clock_.TotalMs(), 1000u);
  EXPECT_NE(std::find(timeline_.begin(), timeline_.end(), "pause 700"), timeline_.end());
}

// How an answer is read against "risposta stato".
struct DifferenceCase {
  const char* name;
  std::wstring reply;  // "risposta stato"
  // Empty when the input could not be read; then either digit is accepted for $IN.
  std::optional<std::wstring> input;
  std::wstring answer;
  std::wstring difference;
};
void PrintTo(const DifferenceCase& c, std::ostream* out) {
  *out << c.name;
}

class StatusReplyDifferenceTest : public testing::TestWithParam<DifferenceCase> {};

TEST_P(StatusReplyDifferenceTest, Reads) {
  // Pod, output 0 and case sensitivity come from UnitRequest, so the rows are written for those
  // values.
  SmsStatusRequest request = UnitRequest();
  request.statusReply = GetParam().reply;
  request.input = GetParam().input;
  // Compared as UTF-8 so that a failure prints readable text.
  EXPECT_EQ(WideToUtf8(StatusReplyDifference(request, GetParam().answer)),
            WideToUtf8(GetParam().difference));
}

const std::wstring kDefaultReply = L"utenza $POD stato - Input=$IN - Output=$OUT";

// A reply that fits the template but has other values names each placeholder that differs, in the
// order of the text. A reply that does not fit, even if only by its case, gets the whole expected
// text instead, with the placeholders filled in. A placeholder used twice has to match in both
// places, and a template without placeholders is compared as plain text.
INSTANTIATE_TEST_SUITE_P(
    Answers, StatusReplyDifferenceTest,
    testing::Values(
        DifferenceCase{"Right", kDefaultReply, L"1", std::wstring(kRightAnswer), L""},
        DifferenceCase{"AnyInputWhenNotRead", kDefaultReply, std::nullopt,
                       L"utenza IT001E00012345 stato - Input=0 - Output=0", L""},
        DifferenceCase{"AnotherPod", kDefaultReply, L"1",
                       L"utenza IT001E00054321 stato - Input=1 - Output=0",
                       L"$POD \"IT001E00054321\" invece di \"IT001E00012345\""},
        DifferenceCase{"BothStates", kDefaultReply, L"1",
                       L"utenza IT001E00012345 stato - Input=0 - Output=1",
                       L"$IN \"0\" invece di \"1\", $OUT \"1\" invece di \"0\""},
        DifferenceCase{"AnotherText", kDefaultReply, L"1", L"Comando non riconosciuto",
                       L"testo diverso da quello atteso (\"utenza IT001E00012345 stato - "
                       L"Input=1 - Output=0\")"},
        DifferenceCase{"CaseCounts", kDefaultReply, L"1",
                       L"UTENZA IT001E00012345 STATO - INPUT=1 - OUTPUT=0",
                       L"testo diverso da quello atteso (\"utenza IT001E00012345 stato - "
                       L"Input=1 - Output=0\")"},
        DifferenceCase{"PlaceholderTwice", L"$POD $IN/$OUT $POD", L"1",
                       L"IT001E00012345 1/0 IT001E00012345", L""},
        DifferenceCase{"NoPlaceholders", L"stato ok", L"1", L"stato ok", L""}),
    kCaseName);

TEST(StatusCommandTextTest, ThePodIsFilledEverywhere) {
  SmsStatusRequest request = UnitRequest();
  request.statusCommand = L"$POD stato $POD";
  EXPECT_EQ(StatusCommandText(request), L"IT001E00012345 stato IT001E00012345");
}

TEST(StateDigitTest, TestModeTexts) {
  EXPECT_EQ(StateDigit(L"ALTO"), L"1");
  EXPECT_EQ(StateDigit(L"PRESENTE"), L"1");
  EXPECT_EQ(StateDigit(L"BASSO"), L"0");
  EXPECT_EQ(StateDigit(L"ASSENTE"), L"0");
  // A text that is neither state gives no digit rather than 0, so an unread state cannot pass for
  // a low one.
  EXPECT_EQ(StateDigit(L"N/A"), std::nullopt);
}

struct CallersCase {
  const char* name;
  // Numbers separated by semicolons, in whatever form they were entered.
  std::wstring callers;
  bool included;
};
void PrintTo(const CallersCase& c, std::ostream* out) {
  *out << c.name;
}
class CallersIncludeTest : public testing::TestWithParam<CallersCase> {};

TEST_P(CallersIncludeTest, TheModemsNumber) {
  EXPECT_EQ(CallersInclude(GetParam().callers, L"+393401234567"), GetParam().included);
}

// The same number is found as +39, as 0039, as 39 without a plus, and in national form without any
// prefix. Comparing by the end of the number alone would be too loose: 401234567 ends the modem's
// number but lacks the leading 3 of the national form. Empty entries between separators must not
// match either, though an empty text ends every number.
INSTANTIATE_TEST_SUITE_P(
    Callers, CallersIncludeTest,
    testing::Values(CallersCase{"International", L"3331111111;+393401234567", true},
                    CallersCase{"National", L"3401234567", true},
                    CallersCase{"DoubleZero", L"3331111111;00393401234567;3332222222", true},
                    CallersCase{"WithoutPlus", L"393401234567", true},
                    CallersCase{"Absent", L"3331111111;3332222222", false},
                    CallersCase{"Empty", L"", false}, CallersCase{"OnlySeparators", L";;", false},
                    CallersCase{"ASuffixIsAnotherNumber", L"401234567", false}),
    kCaseName);

}  // namespace
}  // namespace tavio::test
