// The claim: which unit may take which POD, decided in one write
// transaction, whoever else claims at the same time; the end of a claim,
// and the release.

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "base/CodePage.h"
#include "tests/registry/RegistryFixture.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tavio::test {
namespace {

// The PODs and SIMs the cases share. kSimA is in international form; some cases give the same
// number as "347 000 0001" or "3470000001", and the registry must take all of them for one unit.
constexpr const wchar_t* kPod1 = L"IT001E00000001";
constexpr const wchar_t* kPod2 = L"IT001E00000002";
constexpr const wchar_t* kSimA = L"+393470000001";
constexpr const wchar_t* kSimB = L"+393470000002";

// What the registry already holds before the claim under test.
using Setup = std::function<void(Registry&, RegistryTest&)>;

// One row of the claim table. `name` ends up in the test's name through BackEndCaseName, so it
// must be unique and hold only characters GoogleTest accepts there. `before` and `claim` run on
// the same registry; a `refusal` of None means the claim must be granted.
struct ClaimRule {
  const char* name;
  Setup before;
  ClaimRequest claim;
  ClaimRefusal refusal;
  // Pieces of text looked for one by one, so their order doesn't matter and the rest of the
  // sentence is free to change. An empty list leaves the reason unchecked.
  std::vector<std::wstring> reasonNames;  // what the refusal must say
};
// GoogleTest finds this by argument lookup when it prints a failing case's parameter; without it
// the struct would be shown as raw bytes.
void PrintTo(const ClaimRule& c, std::ostream* out) {
  *out << c.name;
}

class ClaimRuleTest : public RegistryCaseTest<ClaimRule> {};

// The setup runs first, on a registry of the case's own, so what it provisions or claims is all
// that the claim under test can collide with.
TEST_P(ClaimRuleTest, GrantsOrRefusesWithWhenAndWhere) {
  const ClaimRule& rule = TestCase();
  const auto registry = Open();
  rule.before(*registry, *this);
  const ClaimResult result = registry->Claim(rule.claim);
  EXPECT_EQ(result.refusal, rule.refusal) << WideToUtf8(result.reason);
  // The two halves of the result must agree: a refusal that still carries a granted claim fails
  // here, and so does a None without one.
  EXPECT_EQ(result.granted.has_value(), rule.refusal == ClaimRefusal::None);
  for (const std::wstring& name : rule.reasonNames) {
    EXPECT_NE(result.reason.find(name), std::wstring::npos)
        << WideToUtf8(name) << " not in: " << WideToUtf8(result.reason);
  }
}

// For the cases that start from an empty registry. `before` is called without a check, and an
// empty std::function would throw there.
void Nothing(Registry&, RegistryTest&) {}

// Everything happens at 22:15:03 local time (kFirstDay, Rome in winter).
const std::vector<ClaimRule> kClaimRules = {
    {"FreeUnitAndFreePodIsGranted",
     Nothing,
     RegistryTest::Request(kPod1, kSimA),
     ClaimRefusal::None,
     {}},
    {"UnitServingAnotherPodIsRefused",
     [](Registry& r, RegistryTest& t) { t.Provision(r, kPod1, kSimA, true, L"PC-LAB"); },
     RegistryTest::Request(kPod2, kSimA, L"PC-2"),
     ClaimRefusal::UnitServesAnotherPod,
     {L"serve già il POD IT001E00000001", L"programmato il 14/12/2026 22:15:03",
      L"al banco PC-LAB, porta COM3", L"operatore mrossi"}},
    {"UnitBeingProvisionedForAnotherPodIsRefused",
     [](Registry& r, RegistryTest&) { r.Claim(RegistryTest::Request(kPod1, kSimA, L"PC-LAB")); },
     RegistryTest::Request(kPod2, kSimA),
     ClaimRefusal::UnitServesAnotherPod,
     {L"in programmazione per il POD IT001E00000001", L"dal 14/12/2026 22:15:03",
      L"al banco PC-LAB"}},
    {"PodServedByAnotherUnitIsRefused",
     [](Registry& r, RegistryTest& t) { t.Provision(r, kPod1, kSimB, true, L"PC-LAB"); },
     RegistryTest::Request(kPod1, kSimA),
     ClaimRefusal::PodServedByAnotherUnit,
     {L"già servito dal Tavio con SIM +393470000002", L"programmato il 14/12/2026",
      L"al banco PC-LAB"}},
    {"PodBeingProvisionedOnAnotherUnitIsRefused",
     [](Registry& r, RegistryTest&) { r.Claim(RegistryTest::Request(kPod1, kSimB, L"PC-LAB")); },
     RegistryTest::Request(kPod1, kSimA),
     ClaimRefusal::PodServedByAnotherUnit,
     {L"in programmazione sul Tavio con SIM +393470000002", L"al banco PC-LAB"}},
    {"PodInAnotherCaseAndBlanksIsTheSamePod",
     [](Registry& r, RegistryTest& t) { t.Provision(r, L"it001e00000001", kSimB); },
     RegistryTest::Request(L"  IT001E00000001 ", kSimA),
     ClaimRefusal::PodServedByAnotherUnit,
     {L"+393470000002"}},
    {"SimInNationalFormIsTheSameUnit",
     [](Registry& r, RegistryTest& t) { t.Provision(r, kPod1, kSimA); },
     RegistryTest::Request(kPod2, L"347 000 0001"),
     ClaimRefusal::UnitServesAnotherPod,
     {L"IT001E00000001"}},
    {"RowAlreadyDoneOnThisUnitIsRefused",
     [](Registry& r, RegistryTest& t) { t.Provision(r, kPod1, kSimA); },
     RegistryTest::Request(kPod1, kSimA, L"PC-1", L"COM4"),
     ClaimRefusal::AlreadyDone,
     {L"già servito da questo Tavio", L"riga già fatta"}},
    {"SameClaimFromAnotherComputerIsRefused",
     [](Registry& r, RegistryTest&) { r.Claim(RegistryTest::Request(kPod1, kSimA, L"PC-LAB")); },
     RegistryTest::Request(kPod1, kSimA, L"PC-2"),
     ClaimRefusal::InProgressElsewhere,
     {L"in programmazione dal 14/12/2026 22:15:03", L"al banco PC-LAB"}},
    {"SameClaimFromTheSameComputerIsGivenBack",
     [](Registry& r, RegistryTest&) { r.Claim(RegistryTest::Request(kPod1, kSimA, L"PC-1")); },
     RegistryTest::Request(kPod1, kSimA, L"PC-1", L"COM7"),
     ClaimRefusal::None,
     {}},
    {"PodOfAFailedUnitIsFreeAgain",
     [](Registry& r, RegistryTest& t) { t.Provision(r, kPod1, kSimB, false); },
     RegistryTest::Request(kPod1, kSimA),
     ClaimRefusal::None,
     {}},
    {"ReleasedUnitTakesAnotherPod",
     [](Registry& r, RegistryTest& t) {
       t.Provision(r, kPod1, kSimA);
       // Without this release the same claim is refused, as in UnitServingAnotherPodIsRefused: the
       // unit would still be serving kPod1.
       r.Release(kSimA, L"guasto", L"mrossi");
     },
     RegistryTest::Request(kPod2, kSimA),
     ClaimRefusal::None,
     {}},
    {"SimThatIsNoNumberIsRefused",
     Nothing,
     RegistryTest::Request(kPod1, L"ERROR"),
     ClaimRefusal::NoSimNumber,
     {L"\"ERROR\"", L"non è un numero di telefono"}},
    {"EmptyPodIsRefused",
     Nothing,
     RegistryTest::Request(L" \t ", kSimA),
     ClaimRefusal::NoPodCode,
     {L"non è valido"}},
    {"PodLongerThanAnyPodIsRefused",
     Nothing,
     RegistryTest::Request(std::wstring(65, L'X'), kSimA),
     ClaimRefusal::NoPodCode,
     {L"più lungo di 64 caratteri"}},
};

// Combine runs each rule on each back end of the build, under names such as
// "Sqlite_EmptyPodIsRefused". A row added to the table needs no other change.
INSTANTIATE_TEST_SUITE_P(Rules, ClaimRuleTest,
                         ::testing::Combine(::testing::ValuesIn(BackEnds()),
                                            ::testing::ValuesIn(kClaimRules)),
                         BackEndCaseName());

// For sequences that a single claim after a setup can't express; the back end is the only
// parameter.
class ClaimTest : public RegistryBackEndTest {};

TEST_P(ClaimTest, ClaimGivenBackToItsComputerIsTheSameAssignmentOnTheNewPort) {
  const auto registry = Open();
  const ClaimResult first = registry->Claim(Request(kPod1, kSimA, L"PC-1", L"COM3"));
  const ClaimResult again = registry->Claim(Request(kPod1, kSimA, L"PC-1", L"COM7"));
  ASSERT_TRUE(first.granted && again.granted);
  // The port differs between the two claims, COM3 and then COM7, yet the second returns the
  // first's assignment. The single row found below shows that it was updated in place rather than
  // added to.
  EXPECT_EQ(again.granted->assignment, first.granted->assignment);
  const std::vector<AssignmentView> found = registry->Find(kPod1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().bench.port, L"COM7");
}

// Provision claims and then calls Finish with the outcome, so the two calls leave one unit that
// ended well and one that failed, each with its own POD and SIM.
TEST_P(ClaimTest, OkMakesTheAssignmentCurrentAndAFailureReleasesIt) {
  const auto registry = Open();
  Provision(*registry, kPod1, kSimA, true);
  Provision(*registry, kPod2, kSimB, false);

  const std::vector<AssignmentView> served = registry->Find(kPod1);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served.front().state, AssignmentState::Current);
  EXPECT_EQ(served.front().simNumber, kSimA);
  EXPECT_EQ(served.front().verdict, L"OK");
  EXPECT_EQ(served.front().firmwareVersion, L"TAVIO 01.11");
  ASSERT_TRUE(served.front().since);
  // A current assignment has a start and no end.
  EXPECT_FALSE(served.front().until);

  const std::vector<AssignmentView> released = registry->Find(kPod2);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released.front().state, AssignmentState::Released);
  // No one called Release here: the reason is the verdict Provision puts in the record of a failed
  // unit, and Finish ends the assignment with it.
  EXPECT_EQ(released.front().releaseReason, L"Invio configurazione: nessuna risposta");
  EXPECT_EQ(released.front().releasedBy, L"mrossi");
  EXPECT_TRUE(released.front().until);
  // The unit failed before it ever served the POD, so the assignment has an end but no start.
  EXPECT_FALSE(released.front().since);
}

TEST_P(ClaimTest, ReleaseFreesThePodForAnotherUnitAndIsInTheHistory) {
  const auto registry = Open();
  Provision(*registry, kPod1, kSimA);
  // The SIM is given without +39, unlike in the claim, and the operator isn't the one who
  // provisioned, so the checks on releasedBy can tell the two apart.
  const ReleaseResult release =
      registry->Release(L"3470000001", L"sostituito: antenna rotta", L"lbianchi");
  ASSERT_TRUE(release.released) << WideToUtf8(release.reason);
  EXPECT_EQ(release.podCode, kPod1);

  const ClaimResult next = registry->Claim(Request(kPod1, kSimB, L"PC-2"));
  ASSERT_TRUE(next.granted) << WideToUtf8(next.reason);
  // A granted claim is only in progress; it takes this Finish with a good record to make the
  // assignment Current, as expected below.
  registry->Finish(*next.granted, Record(*next.granted, true));

  const std::vector<AssignmentView> found = registry->Find(kPod1);
  ASSERT_EQ(found.size(), 2u);
  // The order counts: the newer assignment comes first, the released one after it.
  EXPECT_EQ(found[0].simNumber, kSimB);
  EXPECT_EQ(found[0].state, AssignmentState::Current);
  EXPECT_EQ(found[1].simNumber, kSimA);
  EXPECT_EQ(found[1].state, AssignmentState::Released);
  EXPECT_EQ(found[1].releaseReason, L"sostituito: antenna rotta");
  EXPECT_EQ(found[1].releasedBy, L"lbianchi");

  // The checks inside the loop run only for a matching event, so without this flag a history
  // lacking the release would pass.
  bool releaseRecorded = false;
  for (const HistoryEvent& event : registry->History(kSimA)) {
    if (event.kind == HistoryKind::Operation && event.title == L"Rilascio dal registro") {
      releaseRecorded = true;
      EXPECT_EQ(event.podCode, kPod1);
      EXPECT_EQ(event.detail, L"sostituito: antenna rotta (lbianchi)");
      // This is the computer the registry was opened for, Open()'s default, not PC-1, where the
      // unit was provisioned.
      EXPECT_EQ(event.bench.machine, L"PC-UFFICIO");
    }
  }
  EXPECT_TRUE(releaseRecorded);
}

TEST_P(ClaimTest, ReleaseOfAUnitThatServesNothingSaysSo) {
  const auto registry = Open();
  struct Case {
    std::wstring sim;
    std::wstring reason;
  };
  // The failed unit leaves kSimB known to the registry but serving nothing, while kSimA was never
  // seen. The two must get different reasons.
  Provision(*registry, kPod1, kSimB, false);
  for (const Case& c : {Case{kSimA, L"Nessun Tavio con SIM +393470000001 nel registro."},
                        Case{kSimB, L"Il Tavio con SIM +393470000002 non serve nessun POD."},
                        Case{L"abc", L"\"abc\" non è un numero SIM."}}) {
    const ReleaseResult result = registry->Release(c.sim, L"prova", L"mrossi");
    EXPECT_FALSE(result.released);
    EXPECT_EQ(result.reason, c.reason);
  }
}

TEST_P(ClaimTest, FinishAfterAReleaseKeepsTheRecordButNotTheAssignment) {
  const auto registry = Open();
  const ClaimResult claim = registry->Claim(Request(kPod1, kSimA));
  ASSERT_TRUE(claim.granted);
  registry->Release(kSimA, L"banco fermato", L"lbianchi");
  // The granted claim is still in the caller's hands after the release. Finish must accept it and
  // report what happened in its note, not bring the assignment back.
  const std::optional<std::wstring> note =
      registry->Finish(*claim.granted, Record(*claim.granted, true));
  ASSERT_TRUE(note);
  EXPECT_NE(note->find(L"rilasciato da lbianchi"), std::wstring::npos) << WideToUtf8(*note);

  const std::vector<AssignmentView> found = registry->Find(kPod1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().state, AssignmentState::Released);
  // Had Finish made the assignment current again, this claim would be refused because kSimA served
  // the POD.
  EXPECT_TRUE(registry->Claim(Request(kPod1, kSimB)).granted);
}

// Benches claiming the same rows at once, each with units of its own: every
// POD goes to one unit, whoever asked first.
constexpr int kRows = 40;

// Pads the row to eight digits: row 7 gives "IT001E00000007". The row must have no more than eight
// digits, or the unsigned subtraction wraps around.
std::wstring PodOfRow(int row) {
  const std::wstring digits = std::to_wstring(row);
  return L"IT001E" + std::wstring(8 - digits.size(), L'0') + digits;
}

// The rows `bench` got, claiming each of them for a unit of its own.
std::set<int> ClaimEveryRow(const RegistryLocation& location, int bench) {
  // Each call has its own clock and its own registry, so benches running at once meet only in the
  // registry's storage.
  auto clock = std::make_shared<std::chrono::system_clock::time_point>(kFirstDay);
  const auto registry = OpenRegistry(location, FixedOptions(clock));
  std::set<int> granted;
  for (int row = 0; row < kRows; ++row) {
    // The bench moves the number by 1000, which keeps the SIMs apart while kRows stays within
    // 1000: row 7 is +393471001007 for bench 1 and +393471002007 for bench 2. A shared SIM would
    // bring refusals about the unit instead of the POD.
    const std::wstring sim = L"+39347" + std::to_wstring(1000000 + bench * 1000 + row);
    const ClaimResult result =
        registry->Claim(RegistryTest::Request(PodOfRow(row), sim, L"PC-" + std::to_wstring(bench)));
    if (result.granted) {
      granted.insert(row);
    } else {
      // Losing the race must look like an ordinary refusal: the POD is already claimed for the
      // other bench's unit.
      EXPECT_EQ(result.refusal, ClaimRefusal::PodServedByAnotherUnit) << WideToUtf8(result.reason);
    }
  }
  return granted;
}

void ExpectEachRowOnce(const std::set<int>& first, const std::set<int>& second) {
  for (int row = 0; row < kRows; ++row) {
    // Unequal means exactly one of the two has the row, so this catches a POD granted twice and
    // also one granted to nobody.
    EXPECT_NE(first.contains(row), second.contains(row)) << "row " << row;
  }
}

TEST_P(ClaimTest, TwoConnectionsClaimingTheSameRowsGetEachRowOnce) {
  Open();  // the schema, before the benches race for the rows
  std::set<int> first;
  std::set<int> second;
  // Each thread writes only its own set, and the sets are read after both joins, so they need no
  // lock.
  std::thread one([&] { first = ClaimEveryRow(Location(), 1); });
  std::thread two([&] { second = ClaimEveryRow(Location(), 2); });
  one.join();
  two.join();
  ExpectEachRowOnce(first, second);
  const auto registry = Open();
  for (int row = 0; row < kRows; ++row) {
    // One assignment for each POD: the refused claim must have left no row behind.
    EXPECT_EQ(registry->Find(PodOfRow(row)).size(), 1u) << "row " << row;
  }
}

#ifndef _WIN32
// Unlike the test with threads, nothing opens the registry beforehand, so the two processes may
// also meet while opening a new one.
TEST_P(ClaimTest, TwoProcessesClaimingTheSameRowsGetEachRowOnce) {
  const std::filesystem::path childRows = Folder() / "child-rows.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's registry is its own connection, as another bench's would be.
    const std::set<int> rows = ClaimEveryRow(Location(), 2);
    // The child's memory is a copy the parent can't see, so its rows go back through a file whose
    // path was set before the fork.
    std::ofstream out(childRows);
    for (const int row : rows) {
      out << row << '\n';
    }
    // Closing comes first because _exit runs no destructors and would lose buffered rows; the
    // stream's state then tells whether the writing worked. Returning instead would have the child
    // carry on with the test run and tear down the fixture the parent still uses.
    out.close();
    ::_exit(out ? 0 : 1);
  }
  // The parent claims before it waits for the child; the other way round there would be no race.
  const std::set<int> mine = ClaimEveryRow(Location(), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The file is complete only once the child has exited with 0. WIFEXITED is tested first because
  // the exit status means nothing for a child ended by a signal.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::set<int> theirs;
  std::ifstream in(childRows);
  for (int row = 0; in >> row;) {
    theirs.insert(row);
  }
  ExpectEachRowOnce(mine, theirs);
}
#endif

// With the back end as the only parameter, the names are just "Sqlite" and, where the build has
// it, "Postgres".
INSTANTIATE_TEST_SUITE_P(BackEnds, ClaimTest, ::testing::ValuesIn(BackEnds()), BackEndCaseName());

}  // namespace
}  // namespace tavio::test
