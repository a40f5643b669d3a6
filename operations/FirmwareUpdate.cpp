#include "operations/FirmwareUpdate.h"

#include <optional>
#include <span>
#include <string>

#include "base/PathText.h"
#include "operations/FirmwareFiles.h"
#include "operations/SafetyNet.h"
#include "res/StringTable.h"

namespace tavio {
namespace {

constexpr std::uint32_t kAfterFilePauseMs = 1000;
constexpr std::wstring_view kLogRestoring = L"Ripristino modo Script\r\n";
constexpr std::wstring_view kLogRestoreFailed = L"Errore nel ripristino del modo Script\r\n";

// Used until the dialog attaches itself.
class NoView final : public FirmwareView {
 public:
  void RefreshLog(const std::wstring&) override {}
  void EnableButtons(bool, bool) override {}
  void EndDialog() override {}
};
// It has no state, so one instance serves every FirmwareUpdate; with it view_ is never null and
// calls need no check.
NoView gNoView;

// Widens char by char, which is right for ASCII text only, such as the names in FirmwareFiles.
std::wstring Widened(std::string_view ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

FirmwareUpdate::FirmwareUpdate(DeviceSession& session)
    : session_(session), view_(&gNoView), folder_(session.FirmwareFolder()) {}

void FirmwareUpdate::OnInitDialog() {
  m_log =
      L"Tavio pronto per l'aggiornamento firmware.\r\nPremere \"Aggiorna FW\" per continuare\r\n";
  // The device is already in AT mode when the dialog opens, so closing without an upload has to
  // restart the script too.
  m_restoreOnClose = true;
  view_->RefreshLog(m_log);
}

void FirmwareUpdate::AppendLog(std::wstring_view line) {
  m_log += line;
  view_->RefreshLog(m_log);
  // Lets the window show the new text while the upload or restart holds the thread. Clicks can be
  // handled in here as well, so OnUpdateFirmware and OnCancel test state_ and closing_ before
  // doing anything.
  session_.Exchange().PumpMessages();
}

void FirmwareUpdate::FileError(std::wstring_view text) {
  session_.Exchange().ShowMessageRes(IDS_ATTENZIONE, kMbIconWarning, text);
  // Until this line the state is still Uploading, so close requests are turned down while the
  // message is up. Ended has to be set before EndDialog, so that a close request raised by it is
  // granted at once.
  state_ = FirmwareState::Ended;
  view_->EndDialog();
}

void FirmwareUpdate::OnUpdateFirmware() {
  if (state_ != FirmwareState::Ready || closing_) {
    return;
  }
  // Set before the first AppendLog, which pumps messages: a second press or Esc must already find
  // the upload running.
  state_ = FirmwareState::Uploading;
  view_->EnableButtons(false, false);
  m_log.clear();
  AppendLog(L"Aggiornamento firmware:\r\n");
  if (folder_ != session_.ProgramFolder()) {
    // Not where the files are normally looked for: said, so that it stays obvious.
    AppendLog(L"File dalla cartella <" + PathToWide(folder_) + L">\r\n");
  }

  DeviceExchange& exchange = session_.Exchange();
  FileBuffer& buffer = session_.FileBuffer();
  std::size_t filesSent = 0;
  for (const FirmwareFile& file : FirmwareFiles) {
    const std::filesystem::path path = FirmwareFilePath(folder_, file);
    const ScriptFileRead read = ReadScriptFile(path, buffer);
    if (read.error) {
      FileError(*read.error);
      return;
    }
    AppendLog(L"Invio file <" + Widened(file.name) + L"> (" + std::to_wstring(read.size) +
              L" bytes) in corso ...\r\n");
    // For a file unit_io.pyo of 1200 bytes this gives AT#wscript="unit_io.pyo",1200,1 and a
    // carriage return. The announced size and the span sent below both come from read.size, so
    // they agree.
    std::string command = "AT#wscript=\"" + std::string(file.name) + "\"," +
                          std::to_string(read.size) + (file.withOption ? ",1\r" : "\r");
    const int result =
        exchange.SendFileBin(command, kSendBinaryTimeout, kFilePrompt,
                             std::span<const std::uint8_t>(buffer.data(), read.size));
    if (result != kLinkDone) {
      FileError(L"Errore <" + std::to_wstring(result) + L"> nell'invio del file <" +
                PathToWide(path) + L">");
      return;
    }
    // The count is raised before it is passed on, so the first report says 1 of 5 and the last 5
    // of 5.
    view_->Progress({++filesSent, FirmwareFiles.size(), file.name, read.size});
    exchange.DelayMs(kAfterFilePauseMs);
  }

  AppendLog(kLogRestoring);
  const bool restored = exchange.RestoreScriptMode();
  view_->EnableButtons(false, true);  // "Aggiorna FW" works once per dialog
  if (restored) {
    m_log += L"Aggiornamento firmware eseguito con successo\r\n";
    // Cleared only when the script runs again; after a failed restart it stays true and OnCancel
    // makes another attempt.
    m_restoreOnClose = false;
    state_ = FirmwareState::Finished;
  } else {
    m_log += kLogRestoreFailed;
    state_ = FirmwareState::RestartFailed;
  }
  view_->RefreshLog(m_log);
}

bool FirmwareUpdate::OnCancel() {
  if (state_ == FirmwareState::Uploading || closing_) {
    return false;  // the buttons are disabled meanwhile; Esc and the close box wait too
  }
  // After a file error the dialog closes without a restart attempt, as it does when the script
  // already runs.
  if (state_ == FirmwareState::Ended || !m_restoreOnClose) {
    return true;
  }
  // AppendLog pumps messages, so without this flag a second Esc could start another restart inside
  // this one. It is cleared again below, so that after a failure the operator can try to close
  // once more.
  closing_ = true;
  AppendLog(kLogRestoring);
  const bool restored = session_.Exchange().RestoreScriptMode();
  if (restored) {
    m_restoreOnClose = false;
  } else {
    AppendLog(kLogRestoreFailed);
  }
  closing_ = false;
  return restored;
}

Outcome OnFirmwareUpdate(DeviceSession& session) {
  OperationGuard guard(session);
  if (!guard.Acquired()) {
    return Outcome::Refused;
  }
  DeviceExchange& exchange = session.Exchange();
  if (exchange.Ask(Question::FirmwareUpdate, kMbIconQuestion | kMbYesNo, kFirmwareUpdateQuestion) !=
      kIdYes) {
    return Outcome::NotConfirmed;
  }
  // Every file must be readable whole before the script is stopped.
  if (const std::optional<std::wstring> error =
          CheckFirmwareFiles(session.FirmwareFolder(), session.FileBuffer())) {
    exchange.ShowMessageRes(IDS_ATTENZIONE, kMbIconWarning, *error);
    return Outcome::Failed;
  }
  BusyBox busy(exchange, BusyOwner::MainWindow, kBusyCommunicating);
  // The script is not started to read the copy: in AT mode it may be one
  // that an earlier upload left half written.
  if (!ReadBeforeWrite(session, busy, {.keepCopy = true, .review = false, .askInAtMode = true})
           .goOn) {
    return Outcome::Failed;
  }
  if (!exchange.EnterAtMode(L"Aggiornamento firmware ...", Clear::Yes)) {
    busy.Destroy();
    exchange.ShowMessage(kMbOk, L"Errore nell'esecuzione del comando");
    return Outcome::Failed;
  }
  busy.Destroy();

  FirmwareUpdate update(session);
  session.Front().ShowFirmwareDialog(update);
  // Uploaded, and the script runs again: at the end of the upload or on closing.
  const bool succeeded =
      update.State() == FirmwareState::Finished ||
      (update.State() == FirmwareState::RestartFailed && !update.RestoreOnClose());
  if (succeeded) {
    // Shown in the dialog's log, not in a box: noted for the journal.
    exchange.NoteOutcome(L"Aggiornamento firmware eseguito con successo");
  }
  return succeeded ? Outcome::Done : Outcome::Failed;
}

}  // namespace tavio
