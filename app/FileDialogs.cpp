/*
 * Prepares Qt file dialogs for opening and saving text files, and carries the last chosen folder
 * from one dialog to the next. A caller points a new dialog at the folder with StartIn, prepares
 * it for Open or Save, and hands it to Run, which remembers the folder on acceptance. StartIn has
 * to come first because the Open preparation already selects a relative name.
 */
#include "app/FileDialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <filesystem>
#include <optional>

#include "app/QtText.h"
#include "base/DocumentsFolder.h"
#include "base/NextToken.h"
#include "base/PathText.h"

namespace tavio {
namespace {

// Index of the every-file entry in the list NameFilters makes from kConfigFileFilter; it must
// follow any reordering of that filter.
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

// Keeps the text of each pair and skips its patterns, because Qt reads them from the parentheses
// in the text. With kConfigFileFilter, i = 0 gives "File TXT (*.txt)" and i = 2 gives "Tutti File
// (*.*)".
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

void FileDialogFolder::StartIn(QFileDialog& dialog) const {
  if (!folder_.isEmpty()) {
    dialog.setDirectory(folder_);
  }
}

// A cancelled dialog, or one without a file name, leaves folder_ as it was.
int FileDialogFolder::Run(QFileDialog& dialog) {
  const int result = run_(dialog);
  if (result == QDialog::Accepted) {
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty() && !files.front().isEmpty()) {
      folder_ = QFileInfo(files.front()).absolutePath();
    }
  }
  return result;
}

// If no Documents folder is found, the start folder stays empty and StartIn leaves the dialog's
// own directory alone.
FileDialogFolder StandaloneFileDialogFolder() {
  FileDialogFolder folder([](QFileDialog& dialog) { return dialog.exec(); });
  if (const std::optional<std::filesystem::path> documents = DocumentsFolder()) {
    folder.SetStartFolder(ToQString(PathToWide(*documents)));
  }
  return folder;
}

}  // namespace tavio
