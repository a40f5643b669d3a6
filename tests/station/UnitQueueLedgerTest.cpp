// What the queue does with the ledger's answers: a row the ledger refused
// or could not grant stands as it did, a row done at another bench is no
// longer offered.
#include <gtest/gtest.h>

#include "base/CodePage.h"
#include "station/UnitQueue.h"
#include "tests/support/UnitsRow.h"

namespace tavio {
namespace {

using test::UnitsRow;
using Outcome = UnitQueue::ClaimOutcome;

// The numbers 2 to 4 are places in the units file, not indexes into the queue: the row numbered 2
// stands first in Statuses(), at index 0.
std::vector<UnitsFileRow> ThreeRows() {
  return {UnitsRow(2, L"IT001E0001"), UnitsRow(3, L"IT001E0002"), UnitsRow(4, L"IT001E0003")};
}

// The second claim comes with another SIM and another port, so the values checked after GiveBack
// can only be those the first unit left. One attempt remains, not two: a claim given back doesn't
// count as a try.
TEST(UnitQueueLedgerTest, ARowGivenBackStandsAsBeforeItsLastUnit) {
  UnitQueue queue(ThreeRows());
  const UnitQueue::Claim first = queue.Take(L"+393330000001", L"COM3");
  ASSERT_TRUE(first.index);
  queue.Finish(*first.index, false, L"Invio configurazione: nessuna risposta", L"+393330000001");

  // A failed Finish leaves the row open, and it is offered again ahead of the two rows not yet
  // tried.
  const UnitQueue::Claim again = queue.Take(L"+393330000002", L"COM4");
  ASSERT_EQ(again.index, first.index);
  queue.GiveBack(again);
  const RowStatus status = queue.Statuses()[*first.index];
  EXPECT_EQ(status.state, RowState::Waiting);
  EXPECT_EQ(status.port, L"COM3");
  EXPECT_EQ(status.verdict, L"Invio configurazione: nessuna risposta");
  EXPECT_EQ(status.simNumber, L"+393330000001");
  EXPECT_EQ(status.attempts, 1);
  EXPECT_EQ(queue.Take(L"+393330000003", L"COM5").index, first.index);
}

// The scanned code belongs to the last row, so a queue that forgot it on GiveBack and went by file
// order would hand out row 2 and fail here.
TEST(UnitQueueLedgerTest, AScannedPodGivenBackGoesToTheNextUnit) {
  UnitQueue queue(ThreeRows());
  std::wstring refusal;
  ASSERT_TRUE(queue.GivePodCode(L"IT001E0003", refusal)) << WideToUtf8(refusal);
  const UnitQueue::Claim claim = queue.Take(L"+393330000001", L"COM3");
  ASSERT_EQ(claim.rule, UnitQueue::ClaimRule::Given);
  queue.GiveBack(claim);
  EXPECT_EQ(queue.GivenPodCode(), L"IT001E0003");
  const UnitQueue::Claim next = queue.Take(L"+393330000002", L"COM3");
  ASSERT_TRUE(next.index);
  EXPECT_EQ(queue.Row(*next.index).row, 4);
}

TEST(UnitQueueLedgerTest, ARowTakenElsewhereIsNoLongerOfferedAndCountsAsDone) {
  UnitQueue queue(ThreeRows());
  // Each row is closed before the next Take, which is why the claims come in file order: 2 and 4
  // end as taken elsewhere, 3 as done here.
  for (int row = 2; row <= 4; ++row) {
    const UnitQueue::Claim claim = queue.Take(L"", L"COM3");
    ASSERT_TRUE(claim.index);
    ASSERT_EQ(queue.Row(*claim.index).row, row);
    if (row == 3) {
      queue.Finish(*claim.index, true, L"OK", L"+393330000001");
    } else {
      queue.TakenElsewhere(*claim.index, L"Il POD è già servito dal Tavio con SIM +393339999999");
    }
  }
  EXPECT_EQ(queue.Take(L"", L"COM3").outcome, Outcome::NoneLeft);
  EXPECT_TRUE(queue.AllDone());
  EXPECT_EQ(queue.Statuses()[0].state, RowState::Skipped);
  EXPECT_NE(queue.Statuses()[0].verdict.find(L"+393339999999"), std::wstring::npos);
  std::wstring refusal;
  // Scanning the code of a skipped row can't bring it back either.
  EXPECT_FALSE(queue.GivePodCode(L"IT001E0001", refusal));
}

}  // namespace
}  // namespace tavio
