/*
 * Shows a short text in a box placed over its owner. SetText keeps the text and fills the label,
 * and ShowCentred works out the position afresh before each show. Both routes by which a user
 * could dismiss the box, reject and closeEvent, are overridden to do nothing.
 */
#include "app/Popup.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "app/DialogBuilder.h"
#include "app/QtText.h"

namespace tavio {

CPopup::CPopup(QWidget* owner)
    // A title bar without system menu: no close box.
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), owner_(owner) {
  setModal(false);
  DialogBuilder builder(*this, QStringLiteral("Tavio"), 165, 58);
  textControl_ =
      builder.Static(QStringLiteral("Statico\nStatico"), Qt::AlignHCenter, 7, 17, 150, 16);
  textControl_->setObjectName(QStringLiteral("1022"));
}

void CPopup::reject() {}

void CPopup::closeEvent(QCloseEvent* event) {
  event->ignore();
}

void CPopup::SetText(std::wstring_view text) {
  m_text = std::wstring(text);
  textControl_->setText(ToQString(m_text));
}

void CPopup::ShowCentred() {
  CentreOverOwner();
  show();
}

void CPopup::CentreOverOwner() {
  QRect area;
  if (owner_ != nullptr && owner_->isVisible() && !owner_->isMinimized()) {
    area = owner_->frameGeometry();
  } else {
    const QScreen* screen = owner_ != nullptr ? owner_->screen() : QGuiApplication::primaryScreen();
    // With no screen to measure, the box keeps the position it has and is still shown.
    if (screen == nullptr) {
      return;
    }
    area = screen->availableGeometry();
  }
  // Takes the larger width and height of the two sizes; moveCenter then shifts this rectangle
  // without resizing it.
  QRect box(QPoint(0, 0), frameGeometry().size().expandedTo(size()));
  box.moveCenter(area.center());
  move(box.topLeft());
}

}  // namespace tavio
