/*
 * Holds the state that device operations share during a run, together with the steps they have in
 * common: refusing a second operation, routing results, entering script mode and reporting link
 * failures. An operation takes an OperationGuard first and then works through the session's
 * exchange, whose count of lost exchanges decides whether the remembered POD code and SIM number
 * still hold. The helpers judge link results through ClassifyResult, so they agree on what counts
 * as a failure.
 */
#include "operations/DeviceSession.h"

#include <utility>

#include "operations/FirmwareFiles.h"

namespace tavio {

DeviceSession::DeviceSession(Link& link, FrontEnd& frontEnd, Clock& clock, std::wstring programName,
                             std::filesystem::path programFolder)
    : exchange_(link, frontEnd, clock, std::move(programName)),
      logBuffer_(std::make_unique<TextBuffer>()),
      fileBuffer_(std::make_unique<tavio::FileBuffer>()),
      programFolder_(std::move(programFolder)) {}

void DeviceSession::NotePodCode(std::wstring podCode) {
  // Stale values go first, so the comparison below sees only a code learnt with no exchange lost
  // since. An equal code, or none known, leaves the SIM number alone.
  ForgetUnitAfterLostExchanges();
  if (Journal.podCode && *Journal.podCode != podCode) {
    Journal.simNumber.reset();
  }
  Journal.podCode = std::move(podCode);
  // Stamps the code with the current count: learnt at 2, it is dropped by the next check that
  // finds 3.
  Journal.podCodeLostCount = exchange_.LostExchanges();
}

void DeviceSession::NoteSimNumber(std::wstring simNumber) {
  ForgetUnitAfterLostExchanges();
  Journal.simNumber = std::move(simNumber);
  Journal.simNumberLostCount = exchange_.LostExchanges();
}

// Each value has its own stamp, so one learnt after a loss survives it: with the code noted at 0,
// the SIM number at 1 and the count now 1, only the code goes.
void DeviceSession::ForgetUnitAfterLostExchanges() {
  const std::uint64_t lost = exchange_.LostExchanges();
  if (Journal.podCode && Journal.podCodeLostCount != lost) {
    Journal.podCode.reset();
  }
  if (Journal.simNumber && Journal.simNumberLostCount != lost) {
    Journal.simNumber.reset();
  }
}

std::filesystem::path DeviceSession::FirmwareFolder() const {
  // The disk is looked at on every call, so the answer can change between calls. When neither
  // folder is complete the program folder is returned, and a missing file is then reported with
  // its path there.
  if (!userFirmwareFolder_.empty() && !HasAllFirmwareFiles(programFolder_) &&
      HasAllFirmwareFiles(userFirmwareFolder_)) {
    return userFirmwareFolder_;
  }
  return programFolder_;
}

void DeviceSession::ShowConfigResult(ConfigData& data) {
  if (resultViews_ != nullptr) {
    resultViews_->ShowConfigDialog(data);
  } else {
    Front().ShowConfigDialog(data);
  }
}

void DeviceSession::ShowInfoResult() {
  if (resultViews_ != nullptr) {
    resultViews_->ShowInfoDialog(FirmwareVersionText, SimNumberText);
  } else {
    Front().ShowInfoDialog(FirmwareVersionText, SimNumberText);
  }
}

void DeviceSession::ShowTestModeResult(TestMode& testMode) {
  if (resultViews_ != nullptr) {
    resultViews_->ShowTestModeDialog(testMode);
  } else {
    Front().ShowTestModeDialog(testMode);
  }
}

// acquired_ takes the flag's old state before the body sets it, so a nested guard gets false and
// neither touches the flag nor tells the front end.
OperationGuard::OperationGuard(DeviceSession& session)
    : session_(session), acquired_(!session.operationRunning_) {
  if (acquired_) {
    session_.operationRunning_ = true;
    session_.Front().DeviceOperationChanged(true);
  }
}

OperationGuard::~OperationGuard() {
  // Without this test a refused guard would clear the mark of the outer operation while that one
  // still runs.
  if (acquired_) {
    session_.operationRunning_ = false;
    session_.Front().DeviceOperationChanged(false);
  }
}

LinkOutcome ClassifyResult(int linkResult) {
  switch (linkResult) {
    case kLinkNoReply:
      return LinkOutcome::NoReply;
    case kLinkFailed:
    case kLinkBadReply:
      return LinkOutcome::Failed;
    // Codes not listed above also count as done; a caller that needs exact success compares with
    // kLinkDone itself, as the firmware upload does.
    default:
      return LinkOutcome::Done;
  }
}

bool CheckLinkResult(DeviceExchange& exchange, int linkResult, unsigned flags,
                     const LinkFailureTexts& texts) {
  switch (ClassifyResult(linkResult)) {
    case LinkOutcome::NoReply:
      exchange.NoteNoReplyTold();
      exchange.ShowMessage(flags, texts.noReply);
      return false;
    case LinkOutcome::Failed:
      exchange.ShowMessage(flags, texts.failed);
      return false;
    case LinkOutcome::Done:
      break;
  }
  return true;
}

bool EnsureScriptModeOrReport(DeviceExchange& exchange, BusyBox& busy, unsigned flags,
                              std::wstring_view failureText) {
  if (exchange.EnsureScriptMode()) {
    return true;
  }
  // Closed before the message, so that the two are not on screen together; on success the box
  // stays open for the caller's next text.
  busy.Destroy();
  exchange.ShowMessage(flags, failureText);
  return false;
}

bool ReadFileInScriptMode(DeviceExchange& exchange, std::string_view command) {
  BusyBox busy(exchange, BusyOwner::MainWindow, kBusyCommunicating);
  if (!EnsureScriptModeOrReport(exchange, busy, kMbIconWarning,
                                L"Errore nell'esecuzione del comando")) {
    return false;
  }
  busy.SetText(kBusyScriptModeReading);
  const int result = exchange.ReadFile(command, kCommandTimeout);
  busy.Destroy();
  return CheckLinkResult(exchange, result, kMbIconWarning,
                         {.noReply = L"Mancata risposta al comando di lettura",
                          .failed = L"Errore nella lettura dati"});
}

}  // namespace tavio
