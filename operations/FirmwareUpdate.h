#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "operations/DeviceSession.h"

namespace tavio {

// Ready: just opened; Uploading: files going out; Finished: script running
// again; RestartFailed: uploaded but the script did not start; Ended: a file
// error ended the dialog.
enum class FirmwareState { Ready, Uploading, Finished, RestartFailed, Ended };

// Told after each file has been written.
struct FirmwareProgress {
  std::size_t filesSent = 0;
  std::size_t fileCount = 0;
  std::string_view fileName;
  std::size_t fileBytes = 0;
};

// The firmware dialog as the core sees it.
class FirmwareView {
 public:
  virtual ~FirmwareView() = default;
  // Copies the log text into its control.
  virtual void RefreshLog(const std::wstring& log) = 0;
  virtual void EnableButtons(bool updateEnabled, bool closeEnabled) = 0;
  // Ends the dialog at once with the cancel result, without the close rules.
  virtual void EndDialog() = 0;
  virtual void Progress(const FirmwareProgress& progress) { (void)progress; }
};

// The firmware dialog's logic: the upload of the script files and the rules
// for closing. The dialog forwards "Aggiorna FW" and every close request here.
class FirmwareUpdate {
 public:
  explicit FirmwareUpdate(DeviceSession& session);
  // The folder the files are taken from (DeviceSession::FirmwareFolder).
  const std::filesystem::path& Folder() const { return folder_; }
  FirmwareUpdate(const FirmwareUpdate&) = delete;
  FirmwareUpdate& operator=(const FirmwareUpdate&) = delete;

  void AttachView(FirmwareView& view) { view_ = &view; }

  // On opening: the ready text, Ready.
  void OnInitDialog();
  // "Aggiorna FW": uploads the five files and starts the script again. Once per dialog.
  void OnUpdateFirmware();
  // "Chiudi", Esc or the close box: true when the dialog may close. Starts the
  // script first where it is stopped; while that fails the dialog stays open.
  bool OnCancel();

  FirmwareState State() const { return state_; }
  const std::wstring& Log() const { return m_log; }
  bool RestoreOnClose() const { return m_restoreOnClose; }

 private:
  void AppendLog(std::wstring_view line);
  void FileError(std::wstring_view text);

  DeviceSession& session_;
  FirmwareView* view_;            // not owned; the dialog outlives every call into it
  std::filesystem::path folder_;  // where the files come from, fixed on opening
  std::wstring m_log;
  bool m_restoreOnClose = true;
  FirmwareState state_ = FirmwareState::Ready;
  bool closing_ = false;  // a close request is talking to the device
};

// The confirmation asked first (Question::FirmwareUpdate).
inline constexpr std::wstring_view kFirmwareUpdateQuestion =
    L"Vuoi davvero eseguire l'aggiornamento firmware?";

// Asks for confirmation, checks the script files, puts the device into AT
// mode and opens the firmware dialog.
Outcome OnFirmwareUpdate(DeviceSession& session);

}  // namespace tavio
