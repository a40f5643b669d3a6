/*
 * Brackets one device operation: the constructor prepares the session's journal state, the
 * operation runs, and End turns its outcome into a line. That line and those from JournalStep go
 * through AppendLine, which writes the file and then tells the sink. The state they share lives in
 * session.Journal, so the object has to be built before the operation starts storing its copy
 * there.
 */
#include "operations/JournaledOperation.h"

#include <utility>

#include "base/PathText.h"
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

// What the operation kept and sent, then its line, each told once.
void TellSink(SessionJournal& journal, const JournalEntry& entry) {
  if (journal.sink == nullptr) {
    return;
  }
  if (journal.backupText) {
    journal.sink->CopyKept(entry, journal.backupFile, *journal.backupText);
  }
  if (journal.sentConfiguration) {
    journal.sink->ConfigurationSent(entry, *journal.sentConfiguration);
  }
  // Dropped before the line is told, so a later line of the same operation, as when JournalStep is
  // followed by End, does not tell them again. backupFile stays, and each later line still names
  // the copy.
  journal.backupText.reset();
  journal.sentConfiguration.reset();
  journal.sink->Journaled(entry);
}

bool AppendLine(DeviceSession& session, std::wstring_view operation, std::wstring outcome) {
  SessionJournal& journal = session.Journal;
  const bool toFile = !journal.settings.journalFile.empty();
  if (!toFile && journal.sink == nullptr) {
    return true;
  }
  // Has to come before the entry is built, which takes the POD code and SIM number as the session
  // holds them at that point.
  session.ForgetUnitAfterLostExchanges();
  const JournalEntry entry{
      .time = session.Exchange().Now(),
      .port = journal.settings.port,
      .podCode = journal.podCode.value_or(L""),
      .simNumber = journal.simNumber.value_or(L""),
      .operation = std::wstring(operation),
      .outcome = std::move(outcome),
      .backupFile = PathToWide(journal.backupFile.filename()),
  };
  bool written = true;
  if (toFile) {
    // Lines that could not be written wait here and go out ahead of newer ones: after two failures
    // the third call passes three entries. The sink still hears only the current one.
    journal.unwritten.push_back(entry);
    written = AppendJournalLines(journal.settings.journalFile, journal.unwritten);
    if (written) {
      journal.unwritten.clear();
    }
  }
  TellSink(journal, entry);
  return written;
}

}  // namespace

bool JournalStep(DeviceSession& session, std::wstring_view operation, std::wstring_view outcome) {
  return AppendLine(session, operation, std::wstring(outcome));
}

JournaledOperation::JournaledOperation(DeviceSession& session, JournalSettings settings,
                                       std::wstring_view operation)
    : session_(session), operation_(operation), refused_(session.OperationRunning()) {
  if (refused_) {
    return;
  }
  session_.Journal.settings = std::move(settings);
  // What the last operation left goes, but `unwritten` is kept, so its waiting lines are tried
  // again with this operation's.
  session_.Journal.backupFile.clear();
  session_.Journal.backupText.reset();
  session_.Journal.sentConfiguration.reset();
  session_.Exchange().ForgetOutcome();
}

bool JournaledOperation::End(Outcome outcome) {
  // The operation can also be refused by its own guard after the constructor let it through, hence
  // both tests. True here means that no write failed.
  if (refused_ || outcome == Outcome::Refused) {
    return true;
  }
  return AppendLine(session_, operation_, OutcomeText(session_.Exchange(), outcome));
}

JournaledOutcome RunJournaled(DeviceSession& session, JournalSettings settings,
                              std::wstring_view operation, const std::function<Outcome()>& run) {
  JournaledOperation journaled(session, std::move(settings), operation);
  const Outcome outcome = run();
  return {outcome, journaled.End(outcome)};
}

}  // namespace tavio
