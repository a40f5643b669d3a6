/*
 * Connects a window to the firmware update core in both directions: button presses go to
 * `update_`, and the core answers through the FirmwareView methods with log text, button states
 * and progress. The bar advances in two ways, provisionally while a file is being written and for
 * good when a file is reported through Progress. Both share `progressDone_`, which PrepareProgress
 * resets before each upload.
 */
#include "app/AggiornaFW.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <limits>
#include <system_error>

#include "app/ControlText.h"
#include "app/DialogBuilder.h"
#include "operations/FirmwareFiles.h"

namespace tavio {

CAggiornaFW::CAggiornaFW(FirmwareUpdate& update, std::filesystem::path programFolder)
    : QDialog(nullptr, ModalDialogFlags()),
      update_(update),
      programFolder_(std::move(programFolder)) {
  // The view methods use the control pointers without a null check, so the controls must exist
  // before the core gets this view and can call it.
  CreateControls();
  update_.AttachView(*this);
  update_.OnInitDialog();
  PrepareProgress();
}

void CAggiornaFW::CreateControls() {
  DialogBuilder b(*this, QStringLiteral("Aggiornamento firmware"), 260, 156);
  logControl_ = b.Place(new QPlainTextEdit(this), 1033, 7, 7, 246, 112);
  logControl_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The program writes the log; Enter in it is the dialog's OK command.
  logControl_->setReadOnly(true);
  logControl_->setTabChangesFocus(true);
  progressBar_ = b.Place(new QProgressBar(this), -1, 7, 123, 246, 9);
  progressBar_->setObjectName(QStringLiteral("progress"));
  progressBar_->setTextVisible(false);
  updateButton_ = b.Button(1, QStringLiteral("Aggiorna FW"), 7, 136, 60, 14);
  closeButton_ = b.Button(2, QStringLiteral("Chiudi"), 193, 136, 60, 14);
  updateButton_->setDefault(true);
  connect(updateButton_, &QPushButton::clicked, this, &CAggiornaFW::OnUpdateFirmware);
  connect(closeButton_, &QPushButton::clicked, this, &CAggiornaFW::reject);
  updateButton_->setFocus();
}

// Files whose size cannot be read are skipped. Sizes of 300 and 200 bytes plus a missing file give
// a range of 0 to 500.
void CAggiornaFW::PrepareProgress() {
  std::size_t totalBytes = 0;
  for (const FirmwareFile& file : FirmwareFiles) {
    std::error_code error;
    const auto size = std::filesystem::file_size(FirmwareFilePath(programFolder_, file), error);
    if (!error) {
      totalBytes += static_cast<std::size_t>(size);
    }
  }
  // With no bytes to count, the range would be 0 to 0, which Qt draws as an endless busy
  // animation; counting files avoids that.
  progressInFiles_ = totalBytes == 0;
  const std::size_t length = progressInFiles_ ? FirmwareFiles.size() : totalBytes;
  progressBar_->setRange(0,
                         static_cast<int>(std::min<std::size_t>(
                             length, static_cast<std::size_t>(std::numeric_limits<int>::max()))));
  progressDone_ = 0;
  progressBar_->setValue(0);
}

void CAggiornaFW::OnUpdateFirmware() {
  // Measured again at each start, since the files may have changed while the dialog was open.
  PrepareProgress();
  update_.OnUpdateFirmware();
}

// QDialog::accept is not called, so Enter starts the upload and never closes the window; a
// disabled button makes it do nothing.
void CAggiornaFW::accept() {
  if (updateButton_->isEnabled()) {
    OnUpdateFirmware();
  }
}

void CAggiornaFW::reject() {
  // While the upload runs "Chiudi" is disabled; Esc and the close box wait too.
  if (update_.OnCancel()) {
    QDialog::reject();
  }
}

void CAggiornaFW::RefreshLog(const std::wstring& log) {
  logControl_->setPlainText(ControlText(log));
  // The newest line in view.
  logControl_->verticalScrollBar()->setValue(logControl_->verticalScrollBar()->maximum());
}

void CAggiornaFW::EnableButtons(bool updateEnabled, bool closeEnabled) {
  updateButton_->setEnabled(updateEnabled);
  closeButton_->setEnabled(closeEnabled);
  // The one button left takes the focus, so that Enter presses it.
  if (closeEnabled && !updateEnabled) {
    closeButton_->setFocus();
  }
}

void CAggiornaFW::EndDialog() {
  // A file error ends the dialog at once, without the closing rules.
  QDialog::reject();
}

void CAggiornaFW::FileProgress(std::size_t done, std::size_t total) {
  // Bytes mean nothing on a bar that counts files, and a count beyond the file's own total is
  // dropped.
  if (progressInFiles_ || done > total) {
    return;
  }
  // `done` is added for display only. With 300 bytes finished and 50 of the next file sent, the
  // bar shows 350 while `progressDone_` stays 300, so Progress can add the whole file without
  // counting those 50 twice.
  progressBar_->setValue(static_cast<int>(std::min<std::size_t>(
      progressDone_ + done, static_cast<std::size_t>(progressBar_->maximum()))));
}

void CAggiornaFW::Progress(const FirmwareProgress& progress) {
  progressDone_ += progressInFiles_ ? 1 : progress.fileBytes;
  progressBar_->setValue(static_cast<int>(
      std::min<std::size_t>(progressDone_, static_cast<std::size_t>(progressBar_->maximum()))));
}

}  // namespace tavio
