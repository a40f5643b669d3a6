// The SMS network between the modem simulator and the units: the mailboxes
// in the folder, and the faults parts meet on their way.
#include "sim/SmsNetwork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sms/SmsPdu.h"
#include "tests/support/TempDir.h"

namespace tavio::sim {
namespace {

// Options with a few set, the others as tavio-sim's defaults.
template <class Set>
SimOptions With(Set set) {
  SimOptions options;
  set(options);
  return options;
}

using namespace std::chrono_literals;
using Clock = FaultyNetwork::Clock;

const std::wstring kModem = L"+393409990000";
const std::wstring kUnit = L"+393330000001";

// The parts of `text` from `from` to `to`.
std::vector<NetworkPart> Parts(const std::wstring& from, const std::wstring& to,
                               const std::wstring& text, std::uint8_t reference = 1) {
  std::vector<NetworkPart> parts;
  // The loop's range binds to a member of the temporary result, which keeps the whole result alive
  // while the loop runs. The parts of one call share `reference`, the value that ties the pieces
  // of a long text together.
  for (const std::string& pdu :
       EncodeDeliver(from, text, {.concatenationReference = reference}).pdus) {
    parts.push_back({from, to, pdu});
  }
  return parts;
}

// "text#n" of each part: its text and number, to read an arrival order.
std::vector<std::string> Seen(const std::vector<NetworkPart>& parts) {
  std::vector<std::string> seen;
  for (const NetworkPart& part : parts) {
    // `message` is dereferenced unchecked, so every pdu passed in must be one that decodes, as
    // those made by Parts are. A message without a concatenation counts as part 1: L"stato" reads
    // "sta#1".
    const DeliverDecoding decoding = DecodeDeliver(part.pdu);
    const int number =
        decoding.message->concatenation ? decoding.message->concatenation->number : 1;
    seen.push_back(std::string(decoding.message->text.begin(),
                               decoding.message->text.begin() +
                                   static_cast<std::ptrdiff_t>(
                                       std::min<std::size_t>(3, decoding.message->text.size()))) +
                   "#" + std::to_string(number));
  }
  return seen;
}

// A long answer: three parts, "aaa...", "bbb...", "ccc...".
std::wstring ThreeParts() {
  // In the 7-bit alphabet a part of a long text holds 153 characters, 160 less the room its header
  // takes. The 316 characters here therefore break exactly where the letter changes, and three
  // letters are enough to tell the parts apart.
  return std::wstring(153, L'a') + std::wstring(153, L'b') + std::wstring(10, L'c');
}

// Two processes meet by mailbox name, so every way of writing a number must give the same one: the
// national form gains 39, while "+", a leading 00 and spaces go. "../.." becomes "unknown" because
// the name is used in the folder and must not lead out of it.
TEST(MailboxNames, OneNumberOneMailboxWhateverItsForm) {
  EXPECT_EQ(MailboxName(L"+393330000001"), "393330000001");
  EXPECT_EQ(MailboxName(L"3330000001"), "393330000001");
  EXPECT_EQ(MailboxName(L"0039 333 0000001"), "393330000001");
  EXPECT_EQ(MailboxName(L"Gestore"), "Gestore");
  EXPECT_EQ(MailboxName(L"../.."), "unknown");
}

TEST(Mailboxes, PartsComeOutOnceOldestFirstForTheirNumberOnly) {
  test::TempDir dir;
  SmsMailboxes sender(dir.Path() / "net");
  SmsMailboxes receiver(dir.Path() / "net");  // another process's view of the folder
  sender.Post({kModem, kUnit, "first"});
  sender.Post({kModem, L"+393330000002", "other"});
  // Posted in the national form and taken below in the spaced international one: both come to
  // 393330000001, so this part queues behind "first", while "other" waits for its own number.
  sender.Post({kModem, L"3330000001", "second"});
  const std::vector<NetworkPart> taken = receiver.Take(L"+39 333 0000001");
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].pdu, "first");
  EXPECT_EQ(taken[0].from, kModem);
  EXPECT_EQ(taken[1].pdu, "second");
  // Taking a part removes it, so the same number asked again has nothing left.
  EXPECT_TRUE(receiver.Take(kUnit).empty());
  EXPECT_EQ(receiver.Take(L"+393330000002").size(), 1u);
  EXPECT_TRUE(receiver.Take(L"+393330000009").empty());  // no mailbox yet
}

TEST(Mailboxes, AFolderThatTakesNothingLosesThePartAndNothingElse) {
  test::TempDir dir;
  SmsMailboxes network(dir.Path() / "net");
  // The network is built while its folder can still be had; a plain file then takes the folder's
  // name. Nothing can be created below a file whatever the user's rights, so Post has to report
  // false and Take has to come back empty without throwing.
  std::filesystem::remove_all(dir.Path() / "net");
  std::ofstream(dir.Path() / "net") << "a file where the folder was";
  EXPECT_FALSE(network.Post({kModem, kUnit, "lost"}));
  EXPECT_TRUE(network.Take(kUnit).empty());
}

TEST(PartSelectors, WhoAndWhichPart) {
  // Part 0 stands for every part of the message. A number is kept in its international form, so
  // "3330000001" compares equal to kUnit.
  EXPECT_EQ(ParsePartSelector("all"), (PartSelector{PartSelector::Who::All, L"", 0}));
  EXPECT_EQ(ParsePartSelector("sent"), (PartSelector{PartSelector::Who::Sent, L"", 0}));
  EXPECT_EQ(ParsePartSelector("received:2"), (PartSelector{PartSelector::Who::Received, L"", 2}));
  EXPECT_EQ(ParsePartSelector("3330000001:1"), (PartSelector{PartSelector::Who::Number, kUnit, 1}));
  // A written part runs from 1 to 255: 0 is refused because it already means "every part" inside
  // the selector, and 256 is beyond the one octet a part number has. A colon needs a number after
  // it, and "12" is too short for a phone number.
  for (const char* wrong : {"", "nobody", "all:0", "all:256", "all:", "sent:x", "12"}) {
    EXPECT_FALSE(ParsePartSelector(wrong).has_value()) << wrong;
  }
}

struct FaultCase {
  const char* name;
  SimOptions options;
  // What arrives of a unit's answer in three parts and of the modem's command.
  std::vector<std::string> answer;
  std::vector<std::string> command;
};
// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of the
// bytes of the structure.
void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

class NetworkFaults : public testing::TestWithParam<FaultCase> {};

// Put's flag gives the direction as the modem sees it: false for what it receives, true for what
// it sends. The selectors "received" and "sent" go by that flag, so it must agree with the parts'
// `from` and `to`.
TEST_P(NetworkFaults, WhatArrives) {
  const FaultCase& c = GetParam();
  FaultyNetwork network(c.options);
  // Time is passed in by the caller, so the test moves it by arithmetic and never sleeps.
  const Clock::time_point start{};
  for (NetworkPart& part : Parts(kUnit, kModem, ThreeParts())) {
    network.Put(std::move(part), false, start);
  }
  for (NetworkPart& part : Parts(kModem, kUnit, L"stato")) {
    network.Put(std::move(part), true, start);
  }
  std::vector<NetworkPart> answer;
  std::vector<NetworkPart> command;
  // Ten seconds on is late enough to release even an incomplete message held for reordering, so
  // one call collects whatever will arrive.
  for (const NetworkPart& part : network.TakeDue(start + 10s)) {
    (part.to == kModem ? answer : command).push_back(part);
  }
  EXPECT_EQ(Seen(answer), c.answer);
  EXPECT_EQ(Seen(command), c.command);
  // Nothing may stay queued: a lost part leaves no due time behind, and a duplicate has come out
  // with its original.
  EXPECT_FALSE(network.NextDue().has_value());
}

const std::vector<std::string> kWholeAnswer = {"aaa#1", "bbb#2", "ccc#3"};
const std::vector<std::string> kCommand = {"sta#1"};

// A phone number selects the parts sent from it, not those sent to it: losing "3330000001" drops
// the unit's answer, while the command addressed to that same number still arrives.
INSTANTIATE_TEST_SUITE_P(
    Sim, NetworkFaults,
    testing::Values(FaultCase{"NoFault", {}, kWholeAnswer, kCommand},
                    FaultCase{"LoseAll", With([](SimOptions& o) { o.netLose = {"all"}; }), {}, {}},
                    FaultCase{"LoseWhatTheModemSends",
                              With([](SimOptions& o) { o.netLose = {"sent"}; }),
                              kWholeAnswer,
                              {}},
                    FaultCase{"LoseWhatItIsSent",
                              With([](SimOptions& o) { o.netLose = {"received"}; }),
                              {},
                              kCommand},
                    FaultCase{"LoseAUnitsAnswer",
                              With([](SimOptions& o) { o.netLose = {"3330000001"}; }),
                              {},
                              kCommand},
                    FaultCase{"LoseAnotherNumbersParts",
                              With([](SimOptions& o) { o.netLose = {"+393330000002"}; }),
                              kWholeAnswer, kCommand},
                    FaultCase{"LoseTheSecondPart",
                              With([](SimOptions& o) { o.netLose = {"received:2"}; }),
                              {"aaa#1", "ccc#3"},
                              kCommand},
                    FaultCase{"DuplicateTheThirdPart",
                              With([](SimOptions& o) { o.netDuplicate = {"3330000001:3"}; }),
                              {"aaa#1", "bbb#2", "ccc#3", "ccc#3"},
                              kCommand},
                    FaultCase{"DuplicateTheCommand",
                              With([](SimOptions& o) { o.netDuplicate = {"sent"}; }),
                              kWholeAnswer,
                              {"sta#1", "sta#1"}},
                    FaultCase{"ReorderTheAnswer",
                              With([](SimOptions& o) { o.netReorder = {"received"}; }),
                              {"ccc#3", "bbb#2", "aaa#1"},
                              kCommand},
                    // A message alone has nothing to reorder.
                    FaultCase{"ReorderTheCommand",
                              With([](SimOptions& o) { o.netReorder = {"sent"}; }), kWholeAnswer,
                              kCommand},
                    // Held for reordering, an incomplete message goes as it is in the end.
                    FaultCase{"ReorderAnAnswerThatLostAPart",
                              With([](SimOptions& o) {
                                // Loss comes before reordering, so part 2 never joins the held
                                // message. The set of three stays incomplete and parts 1 and 3
                                // leave in their original order, not reversed.
                                o.netLose = {"all:2"};
                                o.netReorder = {"all"};
                              }),
                              {"aaa#1", "ccc#3"},
                              kCommand}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkDelay, PartsArriveWhenDueAndInTheirOrder) {
  FaultyNetwork network(With([](SimOptions& o) {
    o.netDelayMs = 100;
    // Both entries fit the unit's answer, and the first in the list wins over the later one. Its
    // delay is added to the general one: 100 + 400 = 500 ms, not 5100. The command fits neither
    // and is due at 100 ms.
    o.netDelayOn = {{"received", 400}, {"3330000001", 5000}};
  }));
  const Clock::time_point start{};
  for (NetworkPart& part : Parts(kUnit, kModem, L"risposta")) {
    network.Put(std::move(part), false, start);
  }
  for (NetworkPart& part : Parts(kModem, kUnit, L"stato")) {
    network.Put(std::move(part), true, start);
  }
  // The answer was put first, but the earliest due time counts, which is the command's. A part is
  // due from its exact millisecond on: nothing at 99, the command at 100.
  EXPECT_EQ(network.NextDue(), start + 100ms);
  EXPECT_TRUE(network.TakeDue(start + 99ms).empty());
  EXPECT_EQ(Seen(network.TakeDue(start + 100ms)), (std::vector<std::string>{"sta#1"}));
  // The first selector that applies gives the extra delay.
  EXPECT_EQ(network.NextDue(), start + 500ms);
  EXPECT_TRUE(network.TakeDue(start + 499ms).empty());
  EXPECT_EQ(Seen(network.TakeDue(start + 500ms)), (std::vector<std::string>{"ris#1"}));
}

TEST(NetworkFaultsRecord, EachPartsFate) {
  // Declared before the network, whose callback keeps a reference to it, so that it is destroyed
  // after the network.
  std::vector<std::string> events;
  FaultyNetwork network(With([](SimOptions& o) {
                          o.netLose = {"all:1"};
                          o.netDuplicate = {"all:2"};
                        }),
                        [&events](std::string_view event) { events.emplace_back(event); });
  for (NetworkPart& part : Parts(kUnit, kModem, ThreeParts())) {
    network.Put(std::move(part), false, {});
  }
  // Nothing is taken here, so Put itself records the fate. A duplicated part has one line, not one
  // for each copy.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "lost part 1/3 from +393330000001 to +393409990000",
                        "duplicated part 2/3 from +393330000001 to +393409990000",
                        "carried part 3/3 from +393330000001 to +393409990000",
                    }));
}

}  // namespace
}  // namespace tavio::sim
