#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace tavio {

// "Libera unità": why the unit no longer serves its POD. The reason is
// required: "Libera" stays disabled while the field is blank.
class CRilascioUnita final : public QDialog {
  Q_OBJECT

 public:
  CRilascioUnita(const QString& simNumber, const QString& podCode, QWidget* parent = nullptr);

  QString Reason() const;
  QLineEdit* ReasonEdit() const { return reasonEdit_; }
  QPushButton* ReleaseButton() const { return releaseButton_; }

 private:
  QLineEdit* reasonEdit_ = nullptr;
  QPushButton* releaseButton_ = nullptr;
};

}  // namespace tavio
