/*
 * Shows two device values in a small dialog that can only be closed. CreateControls lays out the
 * labels with placeholder text; OnInitDialog then has OpenInfoDialog turn the raw replies into the
 * two fields, keeps them as members and copies them into the labels. The labels must therefore
 * exist first.
 */
#include "app/Info.h"

#include <QLabel>
#include <QPushButton>

#include "app/ControlText.h"
#include "app/DialogBuilder.h"
#include "operations/DeviceInfo.h"

namespace tavio {

CInfo::CInfo(const std::wstring& firmwareVersionText, std::wstring& simNumberText)
    : QDialog(nullptr, ModalDialogFlags()) {
  CreateControls();
  OnInitDialog(firmwareVersionText, simNumberText);
}

void CInfo::CreateControls() {
  DialogBuilder b(*this, QStringLiteral("Informazioni Tavio"), 189, 81);
  QPushButton* close = b.Button(2, QStringLiteral("Chiudi"), 70, 55, 50, 14);
  // "Statico" is replaced before the dialog is shown. The label's size is fitted to this
  // placeholder and not to the value set later.
  firmwareControl_ = b.Static(QStringLiteral("Statico"), Qt::AlignHCenter, 98, 12, 72, 9);
  // Static gives its label no number, so the object name is set by hand.
  firmwareControl_->setObjectName(QStringLiteral("1031"));
  b.Static(QStringLiteral("Versione firmware"), Qt::AlignRight, 19, 12, 72, 8);
  simNumberControl_ = b.Static(QStringLiteral("Statico"), Qt::AlignHCenter, 97, 34, 72, 9);
  simNumberControl_->setObjectName(QStringLiteral("1032"));
  b.Static(QStringLiteral("Numero telefono SIM"), Qt::AlignRight, 19, 34, 72, 8);
  // Closing by the button gives the same Rejected result as Esc or the close box.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  close->setDefault(true);
  close->setFocus();
}

void CInfo::OnInitDialog(const std::wstring& firmwareVersionText, std::wstring& simNumberText) {
  InfoDialogFields fields = OpenInfoDialog(firmwareVersionText, simNumberText);
  m_firmware = std::move(fields.m_firmware);
  m_simNumber = std::move(fields.m_simNumber);
  // A static control shows what fits: the first line of a reply of several.
  firmwareControl_->setText(ControlText(m_firmware));
  simNumberControl_->setText(ControlText(m_simNumber));
}

}  // namespace tavio
