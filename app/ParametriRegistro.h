#pragma once

#include <QDialog>
#include <string>

#include "registry/OpenRegistry.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavio {

// "Parametri > Registro ...": where the fleet registry is kept, as the
// setting "registro" holds it: the default file of this computer (empty),
// another file, a PostgreSQL server by its connection string, or none ("no").
// A password never goes into the setting: the tool asks for it when the
// server wants one.
class CParametriRegistro final : public QDialog {
  Q_OBJECT

 public:
  explicit CParametriRegistro(const std::wstring& location, QWidget* parent = nullptr);

  // The setting's value for the choice on the dialog.
  std::wstring Location() const;

  QRadioButton* DefaultChoice() const { return defaultChoice_; }
  QRadioButton* FileChoice() const { return fileChoice_; }
  QRadioButton* ServerChoice() const { return serverChoice_; }
  QRadioButton* OffChoice() const { return offChoice_; }
  QLineEdit* FileEdit() const { return fileEdit_; }
  QLineEdit* ServerEdit() const { return serverEdit_; }
  QPushButton* OkButton() const { return okButton_; }
  QLabel* ProblemLabel() const { return problem_; }

 private:
  void Browse();
  // Enables each field with its choice, and OK when the choice is complete.
  void Update();

  QRadioButton* defaultChoice_ = nullptr;
  QRadioButton* fileChoice_ = nullptr;
  QRadioButton* serverChoice_ = nullptr;
  QRadioButton* offChoice_ = nullptr;
  QLineEdit* fileEdit_ = nullptr;
  QPushButton* browseButton_ = nullptr;
  QLineEdit* serverEdit_ = nullptr;
  QLabel* problem_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

// The desktop tool's password prompt for a registry server: asked in a
// dialog on the window's thread (whichever thread asks), once per server and
// run, kept in memory only.
RegistryPasswordPrompt DesktopRegistryPasswordPrompt();

}  // namespace tavio
