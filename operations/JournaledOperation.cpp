#include "operations/JournaledOperation.h"

#include <utility>

#include "config/PathText.h"
#include "operations/OperationJournal.h"

namespace tavio {
namespace {

// What the operator saw last, or a word for the outcome when nothing was noted.
std::wstring OutcomeText(DeviceExchange& exchange, Outcome outcome) {
  if (!exchange.LastOutcome().empty()) {
    return exchange.LastOutcome();
  }
  switch (outcome) {
    case Outcome::Done:
      return L"Eseguito";
    case Outcome::NotConfirmed:
      return L"Non confermato";
    default:
      return L"Non riuscito";
  }
}

}  // namespace

JournaledOperation::JournaledOperation(DeviceSession& session, JournalSettings settings,
                                       std::wstring_view operation)
    : session_(session), operation_(operation), refused_(session.OperationRunning()) {
  if (refused_) {
    return;
  }
  session_.Journal.settings = std::move(settings);
  session_.Journal.backupFile.clear();
  session_.Exchange().ForgetOutcome();
}

bool JournaledOperation::End(Outcome outcome) {
  SessionJournal& journal = session_.Journal;
  if (refused_ || outcome == Outcome::Refused || journal.settings.journalFile.empty()) {
    return true;
  }
  DeviceExchange& exchange = session_.Exchange();
  session_.ForgetUnitAfterLostExchanges();
  const JournalEntry entry{
      .time = exchange.Now(),
      .port = journal.settings.port,
      .podCode = journal.podCode.value_or(L""),
      .simNumber = journal.simNumber.value_or(L""),
      .operation = operation_,
      .outcome = OutcomeText(exchange, outcome),
      .backupFile = PathToWide(journal.backupFile.filename()),
  };
  return AppendJournalLine(journal.settings.journalFile, entry);
}

JournaledOutcome RunJournaled(DeviceSession& session, JournalSettings settings,
                              std::wstring_view operation, const std::function<Outcome()>& run) {
  JournaledOperation journaled(session, std::move(settings), operation);
  const Outcome outcome = run();
  return {outcome, journaled.End(outcome)};
}

}  // namespace tavio
