#pragma once

#include <QDialog>

namespace tavio {

// "Informazioni su Tavio": the logo, the program's name and version, OK.
class CAboutDlg final : public QDialog {
  Q_OBJECT

 public:
  CAboutDlg();
};

}  // namespace tavio
