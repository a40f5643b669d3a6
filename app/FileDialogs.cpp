#include "app/FileDialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>

#include "app/QtText.h"
#include "config/NextToken.h"

namespace tavio {
namespace {

constexpr int kAllFilesFilter = 1;

void ConfigureCommon(QFileDialog& dialog) {
  const QStringList filters = NameFilters(kConfigFileFilter);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.front());
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  // "*.*" means every file to the operator; Qt's own list would leave out
  // names without a dot, so that entry is told to show everything.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, allFiles = filters.value(kAllFilesFilter)](const QString& filter) {
                     auto* model = dialog.findChild<QFileSystemModel*>();
                     if (filter == allFiles && model != nullptr) {
                       model->setNameFilters({QStringLiteral("*")});
                     }
                   });
}

}  // namespace

QStringList NameFilters(std::wstring_view filter) {
  // Pieces alternate: text, patterns, text, patterns; "||" ends the list.
  const std::vector<std::wstring> pieces = SplitTokens(filter, L"|");
  QStringList filters;
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    filters << ToQString(pieces[i]);
  }
  return filters;
}

void ConfigureOpenDialog(QFileDialog& dialog) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  ConfigureCommon(dialog);
  dialog.selectFile(QStringLiteral("*.txt"));
}

void ConfigureSaveDialog(QFileDialog& dialog) {
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  ConfigureCommon(dialog);
}

}  // namespace tavio
