/*
 * Shows the device's command log in an editable text box and saves the box's current text to a
 * file on request. The constructor builds the controls first and then fills them from the log
 * bytes, which are needed only during construction. Saving goes through the caller's folder memory
 * and message front end when they were given, otherwise through local substitutes; both are held
 * as plain pointers, so they must outlive the dialog.
 */
#include "app/LogCmd.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/ControlText.h"
#include "app/DialogBuilder.h"
#include "app/FileDialogs.h"
#include "app/QtText.h"
#include "base/AtomicFile.h"
#include "base/Buffer.h"
#include "operations/CommandLog.h"
#include "operations/FrontEnd.h"

namespace tavio {

CLogCmd::CLogCmd(const TextBuffer& logBuffer, FileDialogFolder* fileDialogs, FrontEnd* frontEnd,
                 std::wstring programName)
    : QDialog(nullptr, ModalDialogFlags()),
      fileDialogs_(fileDialogs),
      frontEnd_(frontEnd),
      programName_(std::move(programName)) {
  CreateControls();
  OnInitDialog(logBuffer);
}

void CLogCmd::CreateControls() {
  DialogBuilder b(*this, QStringLiteral("Log comandi"), 349, 281);
  QPushButton* close = b.Button(2, QStringLiteral("Chiudi"), 149, 259, 50, 14);
  m_logEdit = b.Place(new QPlainTextEdit(this), 1025, 9, 7, 329, 245);
  // Lines wrap at the edge, so only a vertical scroll bar is needed.
  m_logEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_logEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_logEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next control instead of typing a tab into the log text.
  m_logEdit->setTabChangesFocus(true);
  // Right-aligned with the edit control, on the row of "Chiudi".
  QPushButton* save = b.Button(kSaveButtonId, QStringLiteral("Salva ..."), 288, 259, 50, 14);
  // Keeps Enter from picking this button as the dialog's automatic default.
  save->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(save, &QPushButton::clicked, this, &CLogCmd::OnSave);
  // The first tab stop has the focus when the dialog opens.
  close->setFocus();
}

// Runs after CreateControls, which sets m_logEdit. m_logText keeps the text as first shown: later
// edits stay in the control, which is why OnSave reads from there.
void CLogCmd::OnInitDialog(const TextBuffer& logBuffer) {
  m_logText = LogDialogText(logBuffer.Text());
  m_logEdit->setPlainText(ControlText(m_logText));
}

void CLogCmd::OnSave() {
  // A folder chosen through this local fallback is forgotten when OnSave returns; with
  // fileDialogs_ set, the next dialog starts there.
  FileDialogFolder standalone = StandaloneFileDialogFolder();
  FileDialogFolder& folder = fileDialogs_ != nullptr ? *fileDialogs_ : standalone;
  QFileDialog dialog(this, QStringLiteral("Salva log"));
  folder.StartIn(dialog);
  ConfigureSaveDialog(dialog);
  // The time down to the second gives successive saves different suggested names. The name is
  // relative, so it is selected after StartIn has set the folder.
  dialog.selectFile(QStringLiteral("log-tavio-") +
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                    QStringLiteral(".txt"));
  if (folder.Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty() ||
      dialog.selectedFiles().front().isEmpty()) {
    return;
  }
  const QString file = dialog.selectedFiles().front();
  // Success ends silently and leaves the log dialog open; only a failed write goes on to the
  // message below.
  if (WriteFileAtomically(ToPath(file), LogFileBytes(ToWString(m_logEdit->toPlainText())))) {
    return;
  }
  const std::wstring text =
      L"Impossibile salvare il log nel file <" + ToWString(QDir::toNativeSeparators(file)) + L">";
  if (frontEnd_ != nullptr) {
    frontEnd_->ShowMessageBox(text, programName_, kMbIconWarning | kMbTaskModal);
  } else {
    QMessageBox::warning(this, ToQString(programName_), ToQString(text));
  }
}

}  // namespace tavio
