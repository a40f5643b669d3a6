/*
 * Fills an AppEnvironment from the running system: the executable's path is read at once, which
 * needs the QCoreApplication to exist, while the Documents folder is looked up at each call.
 */
#include "app/AppEnvironment.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QStandardPaths>

#include "app/QtText.h"

namespace tavio {
namespace {

std::optional<std::filesystem::path> StandardDocumentsFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Qt reports an undetermined folder as an empty string.
  if (folder.isEmpty()) {
    return std::nullopt;
  }
  return ToPath(folder);
}

}  // namespace

AppEnvironment SystemEnvironment() {
  return AppEnvironment{
      ToPath(QCoreApplication::applicationFilePath()),
      &StandardDocumentsFolder,
      SystemPortScan(),
      [](QFileDialog& dialog) { return dialog.exec(); },
  };
}

}  // namespace tavio
