#pragma once

#include <QDialog>
#include <cstddef>
#include <filesystem>

#include "operations/FirmwareUpdate.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavio {

// "Aggiornamento firmware": the operator starts the upload of the script
// files with "Aggiorna FW" and follows it in the log and the progress bar;
// "Chiudi" starts the device's script again first where it is stopped. The
// upload and the closing rules are the core's FirmwareUpdate; this window
// shows its log and forwards its buttons.
class CAggiornaFW final : public QDialog, private FirmwareView {
  Q_OBJECT

 public:
  // `programFolder` holds the script files the upload sends.
  CAggiornaFW(FirmwareUpdate& update, std::filesystem::path programFolder);

  // Button 1 "Aggiorna FW": uploads the files, once per opening.
  void OnUpdateFirmware();
  // The dialog's OK command, as button 1 while it is enabled.
  void accept() override;
  // "Chiudi", Esc and the close box: closes when the core allows it.
  void reject() override;
  // `done` bytes of the file being written have gone out.
  void FileProgress(std::size_t done, std::size_t total);

 private:
  void CreateControls();
  // The bar's length: the bytes of the whole set, as the files are now.
  void PrepareProgress();

  // FirmwareView.
  void RefreshLog(const std::wstring& log) override;
  void EnableButtons(bool updateEnabled, bool closeEnabled) override;
  void EndDialog() override;
  void Progress(const FirmwareProgress& progress) override;

  FirmwareUpdate& update_;
  std::filesystem::path programFolder_;
  // Counted in bytes, or in files when every file of the set is empty.
  bool progressInFiles_ = false;
  std::size_t progressDone_ = 0;

  QPlainTextEdit* logControl_ = nullptr;  // 1033
  QProgressBar* progressBar_ = nullptr;
  QPushButton* updateButton_ = nullptr;  // 1
  QPushButton* closeButton_ = nullptr;   // 2
};

}  // namespace tavio
