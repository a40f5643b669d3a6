// The station's ledger in the fleet registry: claims granted and refused
// as the registry rules, and a registry that goes away and comes back, the
// units that ended meanwhile kept in the outbox and written once each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/CodePage.h"
#include "registry/RegistryStationLedger.h"
#include "tests/registry/LedgerFlakyConnection.h"
#include "tests/registry/RegistryFixture.h"

namespace tavio::test {
namespace {

constexpr wchar_t kPodA[] = L"IT001E00000001";
constexpr wchar_t kPodB[] = L"IT001E00000002";
constexpr wchar_t kSimA[] = L"+393330000001";
constexpr wchar_t kSimB[] = L"+393330000002";

class LedgerTest : public SqliteRegistryTest {
 protected:
  std::unique_ptr<RegistryStationLedger> Ledger(std::wstring machine = L"PC-1") {
    return FlakyLedger(File(), line_, std::move(machine), FixedOptions(clock_));
  }
  static LedgerClaimRequest Ask(std::wstring pod, std::wstring sim, std::wstring port = L"COM3") {
    return {std::move(pod), std::move(sim), L"TAVIO 01.11", std::move(port), L"mrossi"};
  }
  UnitRecord Ended(const std::wstring& pod, const std::wstring& sim, bool ok = true) const {
    RegistryClaim claim{0, pod, sim, {L"PC-1", L"COM3"}};
    return Record(claim, ok, ok ? L"OK" : L"Invio configurazione: nessuna risposta dal Tavio");
  }
  // The assignments of `pod` in the registry, as a look-up shows them.
  std::vector<AssignmentView> Of(const std::wstring& pod) { return Open()->Find(pod); }
  std::size_t StationRecordsOf(const std::wstring& sim) {
    std::size_t count = 0;
    for (const HistoryEvent& event : Open()->History(sim)) {
      count += event.kind == HistoryKind::StationUnit ? 1 : 0;
    }
    return count;
  }
  std::size_t Owed(const RegistryStationLedger& ledger) const {
    return ledger.Outbox().Pending().pending.size() + ledger.HeldInMemory();
  }

  std::shared_ptr<RegistryLine> line_ = std::make_shared<RegistryLine>();
};

TEST_F(LedgerTest, AGrantedClaimEndsAsTheUnitsService) {
  auto ledger = Ledger();
  ASSERT_EQ(ledger->CheckReachable(), std::nullopt);
  const LedgerClaim claim = ledger->Claim(Ask(kPodA, kSimA));
  ASSERT_EQ(claim.answer, LedgerAnswer::Granted) << WideToUtf8(claim.reason);
  ledger->Finish(claim.token, Ended(kPodA, kSimA));
  const std::vector<AssignmentView> found = Of(kPodA);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].state, AssignmentState::Current);
  EXPECT_EQ(found[0].simNumber, kSimA);
  EXPECT_EQ(found[0].bench.machine, L"PC-1");
  EXPECT_EQ(Owed(*ledger), 0u);
}

TEST_F(LedgerTest, ARowOfAnotherBenchIsPassedOverAndAUnitOfAnotherPodFails) {
  auto here = Ledger(L"PC-1");
  auto there = Ledger(L"PC-2");
  const LedgerClaim first = there->Claim(Ask(kPodA, kSimA));
  ASSERT_EQ(first.answer, LedgerAnswer::Granted);

  // Being provisioned there: no unit here gets the row.
  const LedgerClaim pod = here->Claim(Ask(kPodA, kSimB));
  EXPECT_EQ(pod.answer, LedgerAnswer::Refused);
  EXPECT_TRUE(pod.rowTakenElsewhere);
  EXPECT_NE(pod.reason.find(L"PC-2"), std::wstring::npos) << WideToUtf8(pod.reason);

  there->Finish(first.token, Ended(kPodA, kSimA));
  // The unit serves POD A: it takes no other row, and is told when and where.
  const LedgerClaim unit = here->Claim(Ask(kPodB, kSimA));
  EXPECT_EQ(unit.answer, LedgerAnswer::Refused);
  EXPECT_FALSE(unit.rowTakenElsewhere);
  EXPECT_NE(unit.reason.find(L"serve già il POD IT001E00000001"), std::wstring::npos)
      << WideToUtf8(unit.reason);
  EXPECT_NE(unit.reason.find(L"14/12/2026"), std::wstring::npos) << WideToUtf8(unit.reason);
  EXPECT_NE(unit.reason.find(L"PC-2, porta COM3"), std::wstring::npos) << WideToUtf8(unit.reason);
  // Done: a rerun anywhere passes the row over.
  const LedgerClaim again = here->Claim(Ask(kPodA, kSimA));
  EXPECT_EQ(again.answer, LedgerAnswer::Refused);
  EXPECT_TRUE(again.rowTakenElsewhere);

  // Released, the unit is free for another POD.
  ASSERT_TRUE(Open()->Release(kSimA, L"sostituito", L"mrossi").released);
  EXPECT_EQ(here->Claim(Ask(kPodB, kSimA)).answer, LedgerAnswer::Granted);
}

// A bench whose units never asked for a row learns that another bench has
// done it; a row still being provisioned there is not done yet.
TEST_F(LedgerTest, TheRowsAnotherBenchHasDoneAreTold) {
  auto here = Ledger(L"PC-1");
  auto there = Ledger(L"PC-2");
  const LedgerClaim claim = there->Claim(Ask(kPodA, kSimA));
  ASSERT_EQ(claim.answer, LedgerAnswer::Granted);
  // A day's long file: more rows than one query binds.
  std::vector<std::wstring> rows{kPodB};
  for (int i = 0; i < 1200; ++i) {
    rows.push_back(L"IT009E" + std::to_wstring(10000000 + i));
  }
  rows.push_back(L" it001e00000001 ");
  EXPECT_TRUE(here->DoneAmong(rows).empty());

  there->Finish(claim.token, Ended(kPodA, kSimA));
  const std::map<std::wstring, std::wstring> done = here->DoneAmong(rows);
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(done.contains(kPodA));
  EXPECT_NE(done.at(kPodA).find(L"già servito dal Tavio con SIM +393330000001"), std::wstring::npos)
      << WideToUtf8(done.at(kPodA));

  // Lost, it tells nothing; back, it tells again.
  line_->lost = true;
  EXPECT_TRUE(here->DoneAmong(rows).empty());
  line_->lost = false;
  EXPECT_EQ(here->DoneAmong(rows).size(), 1u);
}

TEST_F(LedgerTest, AClaimGivenUpFreesItsPod) {
  auto ledger = Ledger();
  const LedgerClaim claim = ledger->Claim(Ask(kPodA, kSimA));
  ASSERT_EQ(claim.answer, LedgerAnswer::Granted);
  ledger->GiveUp(claim.token, L"il Tavio ha il codice POD della riga 3");
  EXPECT_EQ(ledger->Claim(Ask(kPodA, kSimB)).answer, LedgerAnswer::Granted);
}

TEST_F(LedgerTest, UnreachableAtTheStartSaysWhy) {
  line_->lost = true;
  auto ledger = Ledger();
  const std::optional<std::wstring> why = ledger->CheckReachable();
  ASSERT_TRUE(why);
  EXPECT_NE(why->find(L"non raggiungibile"), std::wstring::npos) << WideToUtf8(*why);
  EXPECT_EQ(ledger->Claim(Ask(kPodA, kSimA)).answer, LedgerAnswer::Unreachable);
  line_->lost = false;
  EXPECT_EQ(ledger->CheckReachable(), std::nullopt);
}

TEST_F(LedgerTest, UnitsEndingWhileLostAreWrittenInOrderOnceItIsBack) {
  auto ledger = Ledger();
  const LedgerClaim a = ledger->Claim(Ask(kPodA, kSimA, L"COM3"));
  const LedgerClaim b = ledger->Claim(Ask(kPodB, kSimB, L"COM4"));
  ASSERT_EQ(a.answer, LedgerAnswer::Granted);
  ASSERT_EQ(b.answer, LedgerAnswer::Granted);

  line_->lost = true;
  ledger->Finish(a.token, Ended(kPodA, kSimA));
  ledger->Finish(b.token, Ended(kPodB, kSimB, false));
  EXPECT_EQ(Owed(*ledger), 2u);
  // Nothing new is given meanwhile.
  const LedgerClaim meanwhile = ledger->Claim(Ask(L"IT001E00000003", L"+393330000003"));
  EXPECT_EQ(meanwhile.answer, LedgerAnswer::Unreachable);
  EXPECT_NE(meanwhile.reason.find(L"non raggiungibile"), std::wstring::npos);

  line_->lost = false;
  ASSERT_EQ(ledger->CheckReachable(), std::nullopt);
  EXPECT_EQ(Owed(*ledger), 0u);
  ASSERT_EQ(Of(kPodA).size(), 1u);
  EXPECT_EQ(Of(kPodA)[0].state, AssignmentState::Current);
  ASSERT_EQ(Of(kPodB).size(), 1u);
  EXPECT_EQ(Of(kPodB)[0].state, AssignmentState::Released);
  EXPECT_EQ(StationRecordsOf(kSimA), 1u);
  EXPECT_EQ(StationRecordsOf(kSimB), 1u);

  // Another run that finds the same writes pending (a crash before their
  // marks) writes nothing twice.
  const OutboxRead everything = [&] {
    std::ifstream in(ledger->Outbox().File(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadOutbox(bytes.substr(0, bytes.find("\nW\t") + 1));
  }();
  ASSERT_EQ(everything.pending.size(), 2u);
  RegistryOutbox replayed(Folder() / "crashed.txt");
  for (const PendingWrite& write : everything.pending) {
    ASSERT_TRUE(replayed.Keep(write.what));
  }
  RegistryStationLedger again([this] { return Open(); }, replayed, L"PC-1");
  ASSERT_EQ(again.CheckReachable(), std::nullopt);
  EXPECT_EQ(again.Outbox().Pending().pending.size(), 0u);
  EXPECT_EQ(StationRecordsOf(kSimA), 1u);
  EXPECT_EQ(StationRecordsOf(kSimB), 1u);
  ASSERT_EQ(Of(kPodA).size(), 1u);
  EXPECT_EQ(Of(kPodA)[0].state, AssignmentState::Current);
}

// Lost in the middle of the replay: what was written is not written again,
// what was not is written at the next try.
TEST_F(LedgerTest, LostAgainDuringTheReplayLosesNothing) {
  auto ledger = Ledger();
  std::vector<LedgerClaim> claims;
  for (int i = 0; i < 3; ++i) {
    claims.push_back(ledger->Claim(
        Ask(L"IT001E0000000" + std::to_wstring(i + 1), L"+39333000000" + std::to_wstring(i + 1))));
    ASSERT_EQ(claims.back().answer, LedgerAnswer::Granted);
  }
  line_->lost = true;
  for (int i = 0; i < 3; ++i) {
    ledger->Finish(
        claims[static_cast<std::size_t>(i)].token,
        Ended(L"IT001E0000000" + std::to_wstring(i + 1), L"+39333000000" + std::to_wstring(i + 1)));
  }
  // Back, and gone again as the second record is being written.
  line_->lost = false;
  line_->lostAtStationRecord = 2;
  EXPECT_TRUE(ledger->CheckReachable());
  EXPECT_EQ(Owed(*ledger), 2u);
  EXPECT_EQ(StationRecordsOf(L"+393330000001"), 1u);
  EXPECT_EQ(StationRecordsOf(L"+393330000002"), 0u);
  line_->lost = false;
  ASSERT_EQ(ledger->CheckReachable(), std::nullopt);
  EXPECT_EQ(Owed(*ledger), 0u);
  for (int i = 1; i <= 3; ++i) {
    const std::wstring sim = L"+39333000000" + std::to_wstring(i);
    EXPECT_EQ(StationRecordsOf(sim), 1u) << WideToUtf8(sim);
    ASSERT_EQ(Of(L"IT001E0000000" + std::to_wstring(i)).size(), 1u);
    EXPECT_EQ(Of(L"IT001E0000000" + std::to_wstring(i))[0].state, AssignmentState::Current);
  }
}

}  // namespace
}  // namespace tavio::test
