#include "app/AppEnvironment.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QStandardPaths>

namespace tavio {
namespace {

std::optional<std::filesystem::path> StandardDocumentsFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) {
    return std::nullopt;
  }
  return std::filesystem::path(folder.toStdWString());
}

}  // namespace

AppEnvironment SystemEnvironment() {
  return AppEnvironment{
      std::filesystem::path(QCoreApplication::applicationFilePath().toStdWString()),
      &StandardDocumentsFolder,
      SystemPortScan(),
      [](QFileDialog& dialog) { return dialog.exec(); },
  };
}

}  // namespace tavio
