#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "station/UnitsFile.h"

namespace tavio {

// Where one row of the units file stands in a station's run.
enum class RowState {
  Waiting,  // not yet given to a unit (again, after a failed one)
  Running,  // given to a unit that is being provisioned
  Done,     // provisioned, verdict OK
  Skipped,  // OK in an earlier run's report
};

struct RowStatus {
  RowState state = RowState::Waiting;
  std::wstring port;       // the unit's port while running, and the last one after
  std::wstring verdict;    // the last unit's verdict; empty before one ended and while one runs
  std::wstring simNumber;  // the running unit's SIM, else the last one's
  int attempts = 0;        // units given this row so far
};

// The rows of a station's units file, shared by its slots (each slot runs on
// a thread of its own): which row the next unit gets, so that no row is ever
// given to two units at once, and which rows are left.
class UnitQueue {
 public:
  // `alreadyOk`: POD codes an earlier run's report shows as OK (any case):
  // their rows are skipped.
  UnitQueue(std::vector<UnitsFileRow> rows, const std::set<std::wstring>& alreadyOk = {});

  // How a unit's row was chosen.
  enum class ClaimRule { Given, SimNumber, NextRow };
  // What a unit asking for a row got.
  enum class ClaimOutcome {
    Taken,     // `index` is its row
    Refused,   // the row given, or its SIM's row, is not waiting: `refusal` says why
    NotYet,    // none now; a row it could get runs on another port and may come back
    NoneLeft,  // no row is left for it
  };
  struct Claim {
    ClaimOutcome outcome = ClaimOutcome::NoneLeft;
    std::optional<std::size_t> index;
    std::wstring refusal;
    ClaimRule rule = ClaimRule::NextRow;
    RowStatus before;  // the row's status before it was taken (TakeHeldRow)
  };
  // The row for the unit on `port` whose SIM number is `simNumber` (empty
  // when it has none): the row given by the operator (GivePodCode), else
  // the row whose "numero SIM" is that number, else the first waiting row
  // that names no SIM.
  Claim Take(std::wstring_view simNumber, std::wstring_view port);

  // The unit given `claim`'s row by the next-row rule holds the POD code of
  // row `held`, which waits for a unit and names no SIM: that row becomes
  // its own, and the one it was given waits again as it did before. False,
  // and nothing changes, when any of that is not so.
  bool TakeHeldRow(Claim& claim, std::size_t held);

  // The unit given `claim`'s row does not take it after all (the ledger
  // refused or could not be asked): the row stands as it did before, an
  // operator's POD code given again.
  void GiveBack(const Claim& claim);
  // Row `index`, taken by `claim`, is done or being done by another station
  // (`reason` says where): no unit of this station gets it.
  void TakenElsewhere(std::size_t index, std::wstring reason);
  // The rows that wait for a unit, by index.
  std::vector<std::size_t> WaitingRows() const;
  // Row `index`, when it still waits, was done by another station (`reason`
  // says where): as TakenElsewhere. False when it no longer waits.
  bool DoneElsewhere(std::size_t index, std::wstring reason);

  // A POD code scanned or typed by the operator: its row goes to the next
  // unit that appears. False, with the reason in `refusal`, when no waiting
  // row has it.
  bool GivePodCode(std::wstring_view podCode, std::wstring& refusal);
  // The POD code given and not yet taken; empty when none.
  std::wstring GivenPodCode() const;

  // A unit's end: OK marks its row done; otherwise the row waits again.
  void Finish(std::size_t index, bool ok, std::wstring verdict, std::wstring simNumber);

  // The row (by index) whose POD code is `podCode` in any case.
  std::optional<std::size_t> RowOfPod(std::wstring_view podCode) const;

  const UnitsFileRow& Row(std::size_t index) const { return rows_[index]; }
  std::size_t Size() const { return rows_.size(); }
  // True when no row waits or runs: every unit is done.
  bool AllDone() const;
  std::vector<RowStatus> Statuses() const;

 private:
  std::optional<std::size_t> FindPod(std::wstring_view podCode) const;

  const std::vector<UnitsFileRow> rows_;
  mutable std::mutex mutex_;
  std::vector<RowStatus> statuses_;
  std::optional<std::size_t> given_;
};

// `text` with ASCII letters in upper case: POD codes compare so.
std::wstring PodKey(std::wstring_view podCode);

}  // namespace tavio
