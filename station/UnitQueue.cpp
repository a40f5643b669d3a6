/*
 * Deals out the rows of a units file to the units that the slots' threads bring. Take turns a
 * waiting row to Running and returns a claim that carries the status it overwrote. That claim is
 * then settled by Finish, undone by GiveBack, moved to another row by TakeHeldRow, or closed by
 * TakenElsewhere. statuses_ runs parallel to rows_, index for index, and is guarded by mutex_
 * together with given_; rows_ is const, so code that reads it alone takes no lock.
 */
#include "station/UnitQueue.h"

#include <algorithm>

#include "base/UnicodeSpace.h"

namespace tavio {

// Only a to z are raised, without regard to the locale: "it01e" and "IT01E" give one key, while an
// accented letter stays as it is.
std::wstring PodKey(std::wstring_view podCode) {
  std::wstring key(TrimUnicodeSpace(podCode));
  for (wchar_t& c : key) {
    if (c >= L'a' && c <= L'z') {
      c = static_cast<wchar_t>(c - L'a' + L'A');
    }
  }
  return key;
}

// rows_ is declared before statuses_, so it already holds the moved rows when its size is read
// here.
UnitQueue::UnitQueue(std::vector<UnitsFileRow> rows, const std::set<std::wstring>& alreadyOk)
    : rows_(std::move(rows)), statuses_(rows_.size()) {
  // Both sides go through PodKey: "it01" in the report skips the row "IT01".
  std::set<std::wstring> done;
  for (const std::wstring& pod : alreadyOk) {
    done.insert(PodKey(pod));
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (done.contains(PodKey(rows_[i].PodCode()))) {
      statuses_[i].state = RowState::Skipped;
      statuses_[i].verdict = L"OK";
    }
  }
}

// Takes no lock, as it reads only rows_; GivePodCode calls it with mutex_ held, and that mutex
// cannot be locked twice by one thread.
std::optional<std::size_t> UnitQueue::FindPod(std::wstring_view podCode) const {
  const std::wstring key = PodKey(podCode);
  // A blank code finds nothing, not even a row whose own code is blank.
  if (key.empty()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (PodKey(rows_[i].PodCode()) == key) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> UnitQueue::RowOfPod(std::wstring_view podCode) const {
  return FindPod(podCode);
}

namespace {

std::wstring RowName(const UnitsFileRow& row) {
  return L"riga " + std::to_wstring(row.row) + L" (" + row.PodCode() + L")";
}

std::wstring StateText(const RowStatus& status) {
  switch (status.state) {
    case RowState::Running:
      return L"in corso su " + status.port;
    case RowState::Done:
    case RowState::Skipped:
      return L"già programmata";
    case RowState::Waiting:
      break;
  }
  return L"in attesa";
}

}  // namespace

// The choice and the change to Running happen under one lock, so two slots cannot both see the
// same row waiting.
UnitQueue::Claim UnitQueue::Take(std::wstring_view simNumber, std::wstring_view port) {
  std::lock_guard lock(mutex_);
  const std::wstring sim(TrimUnicodeSpace(simNumber));
  // A row taken again shows its new unit, not the verdict of the one before.
  const auto take = [&](std::size_t index, ClaimRule rule) {
    RowStatus& status = statuses_[index];
    // The status is copied into the claim before the lines below change it; GiveBack and
    // TakeHeldRow restore that copy, attempts included.
    Claim claim{ClaimOutcome::Taken, index, {}, rule, status};
    status.state = RowState::Running;
    status.port = port;
    status.verdict.clear();
    status.simNumber = sim;
    ++status.attempts;
    return claim;
  };
  const auto refuse = [](std::wstring refusal) {
    Claim claim;
    claim.outcome = ClaimOutcome::Refused;
    claim.refusal = std::move(refusal);
    return claim;
  };
  if (given_) {
    const std::size_t index = *given_;
    // The code is used up even when its row is refused, so the refusal does not repeat for the
    // next unit.
    given_.reset();
    if (statuses_[index].state == RowState::Waiting) {
      return take(index, ClaimRule::Given);
    }
    return refuse(L"La " + RowName(rows_[index]) + L" indicata è " + StateText(statuses_[index]));
  }
  if (!sim.empty()) {
    const std::wstring simKey = SimNumberKey(sim);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].simNumber && SimNumberKey(*rows_[i].simNumber) == simKey) {
        if (statuses_[i].state == RowState::Waiting) {
          return take(i, ClaimRule::SimNumber);
        }
        // A SIM named in the file is bound to its row: when that row is not waiting the unit is
        // refused, not passed on to the next-row rule. A SIM found in no row does go on to it.
        return refuse(L"La SIM " + sim + L" è della " + RowName(rows_[i]) + L", " +
                      StateText(statuses_[i]));
      }
    }
  }
  bool mayComeBack = false;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // A row that names a SIM is kept for that SIM, so it counts neither as free nor as one that
    // may come back.
    if (rows_[i].simNumber) {
      continue;
    }
    if (statuses_[i].state == RowState::Waiting) {
      return take(i, ClaimRule::NextRow);
    }
    // Its unit may yet fail and give it back.
    mayComeBack = mayComeBack || statuses_[i].state == RowState::Running;
  }
  // With one SIM-less row Done and another Running the answer is NotYet; once both are Done it is
  // NoneLeft, even if a row that names a SIM still waits.
  Claim none;
  none.outcome = mayComeBack ? ClaimOutcome::NotYet : ClaimOutcome::NoneLeft;
  return none;
}

bool UnitQueue::TakeHeldRow(Claim& claim, std::size_t held) {
  std::lock_guard lock(mutex_);
  // Each condition is tested before anything changes, so a False leaves the claim and both rows as
  // they were.
  if (claim.outcome != ClaimOutcome::Taken || !claim.index || claim.rule != ClaimRule::NextRow ||
      held == *claim.index || held >= rows_.size() || rows_[held].simNumber ||
      statuses_[held].state != RowState::Waiting) {
    return false;
  }
  RowStatus& status = statuses_[held];
  RowStatus heldBefore = status;
  RowStatus& given = statuses_[*claim.index];
  status.state = RowState::Running;
  status.port = given.port;
  status.verdict.clear();
  status.simNumber = given.simNumber;
  ++status.attempts;
  // Comes after the port and SIM number were copied from this row, since it overwrites them. The
  // row's attempt is taken back too, and the claim then carries the held row's old status, so a
  // later GiveBack undoes the right row.
  given = std::move(claim.before);
  claim.index = held;
  claim.before = std::move(heldBefore);
  if (given_ == held) {
    given_.reset();  // the operator's code for this very unit
  }
  return true;
}

void UnitQueue::GiveBack(const Claim& claim) {
  std::lock_guard lock(mutex_);
  if (claim.outcome != ClaimOutcome::Taken || !claim.index) {
    return;
  }
  statuses_[*claim.index] = claim.before;
  if (claim.rule == ClaimRule::Given) {
    given_ = claim.index;
  }
}

void UnitQueue::TakenElsewhere(std::size_t index, std::wstring reason) {
  std::lock_guard lock(mutex_);
  // `index` is not checked: it must be below Size(), as it is when it comes from a claim.
  RowStatus& status = statuses_[index];
  status.state = RowState::Skipped;
  status.verdict = std::move(reason);
}

std::vector<std::size_t> UnitQueue::WaitingRows() const {
  std::lock_guard lock(mutex_);
  std::vector<std::size_t> waiting;
  for (std::size_t i = 0; i < statuses_.size(); ++i) {
    if (statuses_[i].state == RowState::Waiting) {
      waiting.push_back(i);
    }
  }
  return waiting;
}

bool UnitQueue::DoneElsewhere(std::size_t index, std::wstring reason) {
  std::lock_guard lock(mutex_);
  RowStatus& status = statuses_[index];
  // The row may have been taken since WaitingRows listed it, so the state is tested again under
  // the same lock as the change.
  if (status.state != RowState::Waiting) {
    return false;
  }
  status.state = RowState::Skipped;
  status.verdict = std::move(reason);
  // Otherwise the next Take would use the operator's code on a closed row and refuse the unit.
  if (given_ == index) {
    given_.reset();
  }
  return true;
}

bool UnitQueue::GivePodCode(std::wstring_view podCode, std::wstring& refusal) {
  std::lock_guard lock(mutex_);
  const std::optional<std::size_t> index = FindPod(podCode);
  if (!index) {
    refusal = L"Il codice POD " + std::wstring(TrimUnicodeSpace(podCode)) +
              L" non è nel file delle unità";
    return false;
  }
  if (statuses_[*index].state != RowState::Waiting) {
    refusal = L"La " + RowName(rows_[*index]) + L" è " + StateText(statuses_[*index]);
    return false;
  }
  // Replaces a code given earlier and not yet taken; a refused code leaves the earlier one
  // standing.
  given_ = index;
  return true;
}

std::wstring UnitQueue::GivenPodCode() const {
  std::lock_guard lock(mutex_);
  return given_ ? rows_[*given_].PodCode() : std::wstring();
}

void UnitQueue::Finish(std::size_t index, bool ok, std::wstring verdict, std::wstring simNumber) {
  std::lock_guard lock(mutex_);
  RowStatus& status = statuses_[index];
  // The verdict of a failed unit stays readable while the row waits, until Take clears it.
  status.state = ok ? RowState::Done : RowState::Waiting;
  status.verdict = std::move(verdict);
  status.simNumber = std::move(simNumber);
}

bool UnitQueue::AllDone() const {
  std::lock_guard lock(mutex_);
  // A queue without rows counts as done.
  return std::all_of(statuses_.begin(), statuses_.end(), [](const RowStatus& status) {
    return status.state == RowState::Done || status.state == RowState::Skipped;
  });
}

std::vector<RowStatus> UnitQueue::Statuses() const {
  std::lock_guard lock(mutex_);
  return statuses_;
}

}  // namespace tavio
