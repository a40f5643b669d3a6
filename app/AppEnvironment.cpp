/*
 * Wires the real system's lookups into an AppEnvironment; the executable path needs a
 * QCoreApplication to exist before the call.
 */
#include "app/AppEnvironment.h"

#include <QCoreApplication>
#include <QFileDialog>

#include "app/QtText.h"
#include "base/DocumentsFolder.h"

namespace tavio {

AppEnvironment SystemEnvironment() {
  return AppEnvironment{
      ToPath(QCoreApplication::applicationFilePath()),
      &DocumentsFolder,
      SystemPortScan(),
      [](QFileDialog& dialog) { return dialog.exec(); },
  };
}

}  // namespace tavio
