/*
 * Builds a dialog's child widgets from template coordinates. The constructor measures the dialog's
 * font once and fixes the dialog's size; Button, Static and Group then create a control as a child
 * of the dialog and send it through PlaceWidget, where units become pixels. Static goes on to
 * FitText, which enlarges the pixel rectangle already set, so placing has to come before fitting.
 */
#include "app/DialogBuilder.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace tavio {

// CustomizeWindowHint drops the default title bar decorations, so only the hints listed here
// appear.
Qt::WindowFlags ModalDialogFlags() {
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

// The font is read here and not again: a font set on the dialog later changes neither its size nor
// the places of its controls.
DialogBuilder::DialogBuilder(QDialog& dialog, const QString& caption, int width, int height)
    : dialog_(dialog), units_(dialog.font()) {
  dialog_.setWindowTitle(caption);
  dialog_.setFixedSize(units_.Size(width, height));
}

void DialogBuilder::PlaceWidget(QWidget* control, int id, int x, int y, int width, int height) {
  if (control->parentWidget() != &dialog_) {
    control->setParent(&dialog_);
  }
  control->setGeometry(units_.Rect(x, y, width, height));
  // A negative id, as Static and Group pass, leaves the object name unset.
  if (id >= 0) {
    control->setObjectName(QString::number(id));
  }
}

QPushButton* DialogBuilder::Button(int id, const QString& text, int x, int y, int width,
                                   int height) {
  return Place(new QPushButton(text, &dialog_), id, x, y, width, height);
}

void DialogBuilder::FitText(QWidget* control, const QSize& needed, Qt::Alignment alignment) {
  QRect place = control->geometry();
  const int extraWidth = needed.width() - place.width();
  if (extraWidth > 0) {
    if (alignment & Qt::AlignRight) {
      place.setLeft(place.left() - extraWidth);
    } else if (alignment & Qt::AlignHCenter) {
      // The odd pixel goes to the right: 5 extra pixels move the left edge by 2 and the right edge
      // by 3.
      place.adjust(-extraWidth / 2, 0, extraWidth - extraWidth / 2, 0);
    } else {
      place.setRight(place.right() + extraWidth);
    }
  }
  if (needed.height() > place.height()) {
    place.setHeight(needed.height());
  }
  // The dialog's edge wins over the text: a control that would grow past it is clipped there and
  // may stay smaller than needed.
  control->setGeometry(place.intersected(dialog_.rect()));
}

QLabel* DialogBuilder::Static(const QString& text, Qt::Alignment alignment, int x, int y, int width,
                              int height) {
  auto* label = new QLabel(text, &dialog_);
  label->setAlignment(alignment | Qt::AlignTop);
  // Like a static control, no mnemonics or rich text of its own.
  label->setTextFormat(Qt::PlainText);
  Place(label, -1, x, y, width, height);
  // The huge rectangle and the zero flags keep lines from wrapping, so this is the text's natural
  // size, broken only at its own newlines.
  const QSize needed =
      label->fontMetrics().boundingRect(QRect(0, 0, 1 << 16, 1 << 16), 0, text).size();
  FitText(label, needed, alignment);
  return label;
}

QGroupBox* DialogBuilder::Group(const QString& title, int x, int y, int width, int height) {
  auto* group = new QGroupBox(title, &dialog_);
  group->setFocusPolicy(Qt::NoFocus);
  return Place(group, -1, x, y, width, height);
}

}  // namespace tavio
