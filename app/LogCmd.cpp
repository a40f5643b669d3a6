#include "app/LogCmd.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "app/ControlText.h"
#include "app/DialogBuilder.h"
#include "config/Buffer.h"
#include "operations/CommandLog.h"

namespace tavio {

CLogCmd::CLogCmd(const TextBuffer& logBuffer) : QDialog(nullptr, ModalDialogFlags()) {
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
  m_logEdit->setTabChangesFocus(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The first tab stop has the focus when the dialog opens.
  close->setFocus();
}

void CLogCmd::OnInitDialog(const TextBuffer& logBuffer) {
  m_logText = LogDialogText(logBuffer.Text());
  m_logEdit->setPlainText(ControlText(m_logText));
}

}  // namespace tavio
