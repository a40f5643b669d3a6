/*
 * Builds the dialog that asks why a unit is being released and lets the operator confirm or
 * cancel. It releases nothing itself: the caller reads Reason() once the dialog is accepted. The
 * same trimmed text decides whether the confirm button is enabled, so a blank reason doesn't pass.
 */
#include "app/RegistroImpiantiRilascio.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavio {

CRilascioUnita::CRilascioUnita(const QString& simNumber, const QString& podCode, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Libera unità"));
  auto* layout = new QVBoxLayout(this);
  auto* unit = new QLabel(
      QStringLiteral("L'unità con SIM %1 non servirà più il POD %2.").arg(simNumber, podCode),
      this);
  unit->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(unit);
  auto* reasonLabel = new QLabel(QStringLiteral("&Motivo del rilascio:"), this);
  reasonEdit_ = new QLineEdit(this);
  reasonEdit_->setMinimumWidth(reasonEdit_->fontMetrics().averageCharWidth() * 50);
  // Without the buddy, the label's Alt+M would not reach the field.
  reasonLabel->setBuddy(reasonEdit_);
  layout->addWidget(reasonLabel);
  layout->addWidget(reasonEdit_);
  auto* buttons = new QDialogButtonBox(this);
  releaseButton_ = buttons->addButton(QStringLiteral("&Libera"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("&Annulla"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  // The field starts empty and textChanged hasn't fired yet, so the initial state is set by hand.
  releaseButton_->setEnabled(false);
  connect(reasonEdit_, &QLineEdit::textChanged, this,
          [this] { releaseButton_->setEnabled(!Reason().isEmpty()); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // Checked again so that the rule doesn't rest on the button's state alone.
    if (!Reason().isEmpty()) {
      accept();
    }
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString CRilascioUnita::Reason() const {
  return reasonEdit_->text().trimmed();
}

}  // namespace tavio
