#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

class QFileDialog;

namespace tavio {

// The filter of the configuration files, in the "text|patterns|...||" form.
inline constexpr std::wstring_view kConfigFileFilter =
    L"File TXT (*.txt)|*.txt|Tutti File (*.*)|*.*||";

// The name filters of a "text|patterns|...||" filter, one per pair: the text
// as the operator reads it.
QStringList NameFilters(std::wstring_view filter);

// Prepares a dialog for Open: an existing file, the initial name "*.txt".
void ConfigureOpenDialog(QFileDialog& dialog);
// Prepares a dialog for Save As: any name, confirmation before replacing a file.
void ConfigureSaveDialog(QFileDialog& dialog);

// Where the tool's file dialogs start: the Documents folder until the
// operator picks a file in another folder, then that folder for the rest of
// the run. Without it a dialog starts in the working folder, which for the
// Start-menu shortcut is the install folder beside the DLLs.
class FileDialogFolder {
 public:
  // Runs a prepared dialog; returns QDialog::Accepted or Rejected.
  using Runner = std::function<int(QFileDialog&)>;

  explicit FileDialogFolder(Runner run) : run_(std::move(run)) {}

  void SetStartFolder(const QString& folder) { folder_ = folder; }
  const QString& Folder() const { return folder_; }

  // Points a new dialog at the folder; call before selecting a name in it, as
  // a relative name is taken in the dialog's folder of that moment.
  void StartIn(QFileDialog& dialog) const;
  // Runs the dialog; when it is accepted, the chosen file's folder is where
  // the next dialog starts.
  int Run(QFileDialog& dialog);

 private:
  Runner run_;
  QString folder_;
};

// For a window opened without the tool's FileDialogFolder: its dialogs start
// in the Documents folder and run with exec().
FileDialogFolder StandaloneFileDialogFolder();

}  // namespace tavio
