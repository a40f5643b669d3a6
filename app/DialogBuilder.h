#pragma once

#include <QString>

#include "app/DialogUnits.h"

class QDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace tavio {

// Lays out a dialog from its template: the dialog's size and each control's
// place in dialog units, converted through the dialog's font. Controls are to
// be added in template order, which is also their tab order. A control's
// number becomes its object name ("1001").
class DialogBuilder {
 public:
  DialogBuilder(QDialog& dialog, const QString& caption, int width, int height);

  QPushButton* Button(int id, const QString& text, int x, int y, int width, int height);
  QLabel* Static(const QString& text, Qt::Alignment alignment, int x, int y, int width, int height);
  QGroupBox* Group(const QString& title, int x, int y, int width, int height);
  // Places a control made by the caller.
  template <class Control>
  Control* Place(Control* control, int id, int x, int y, int width, int height) {
    PlaceWidget(control, id, x, y, width, height);
    return control;
  }

  const DialogUnits& Units() const { return units_; }

  // A text that the dialog's font makes longer or taller than its place in the
  // template would be cut: its control grows to `needed`, away from the side
  // its text keeps to (a right-aligned text grows to the left), and downwards,
  // within the dialog.
  void FitText(QWidget* control, const QSize& needed, Qt::Alignment alignment);

 private:
  void PlaceWidget(QWidget* control, int id, int x, int y, int width, int height);

  QDialog& dialog_;
  DialogUnits units_;
};

// The frame of a modal dialog: title bar with the close box, fixed size.
Qt::WindowFlags ModalDialogFlags();

}  // namespace tavio
