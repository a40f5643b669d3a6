/*
 * Lays out a fixed-size dialog once, in its constructor, and keeps no state; OK simply accepts it.
 */
#include "app/AboutDlg.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/DialogBuilder.h"

namespace tavio {

CAboutDlg::CAboutDlg() : QDialog(nullptr, ModalDialogFlags()) {
  DialogBuilder b(*this, QStringLiteral("Informazioni su Tavio"), 183, 106);
  // The logo keeps its own pixel size, centred near the top.
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("104"));
  const QPixmap picture(QStringLiteral(":/tavio/about-logo.png"));
  logo->setPixmap(picture);
  // The logo is measured in pixels, so its left edge comes from the dialog's pixel width and only
  // its top is converted from dialog units; the builder has to come first.
  logo->setGeometry((width() - picture.width()) / 2, b.Units().Y(12), picture.width(),
                    picture.height());
  b.Static(QStringLiteral("Programmazione Tavio Ver. 1.11"), Qt::AlignHCenter, 7, 52, 169, 8);
  QPushButton* ok = b.Button(1, QStringLiteral("&OK"), 66, 80, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace tavio
