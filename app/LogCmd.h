#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace tavio {

class FileDialogFolder;
class FrontEnd;
class TextBuffer;

// "Log comandi": the device's command log as it was read, one line per
// command, without the device's "OK" lines. The text can be changed, but is
// not kept in the tool; "Salva ..." writes what the dialog shows to a file.
class CLogCmd final : public QDialog {
  Q_OBJECT

 public:
  // "Salva ..." (outside the numbers of the dialog template).
  static constexpr int kSaveButtonId = 1050;

  // Builds the dialog and fills it from the log bytes of `logBuffer`.
  // "Salva ..." runs its dialog through `fileDialogs` and tells a file that
  // cannot be written through `frontEnd`, with the caption `programName`;
  // without them it starts in the Documents folder and shows its own box.
  explicit CLogCmd(const TextBuffer& logBuffer, FileDialogFolder* fileDialogs = nullptr,
                   FrontEnd* frontEnd = nullptr, std::wstring programName = L"Tavio");

  // Edit control 1025.
  QPlainTextEdit* m_logEdit = nullptr;
  // The text shown in it, each line ended by CR LF.
  std::wstring m_logText;

  // "Salva ...": the text as the edit control shows it now, in a file the
  // operator names.
  void OnSave();

 private:
  void CreateControls();
  void OnInitDialog(const TextBuffer& logBuffer);

  FileDialogFolder* fileDialogs_;
  FrontEnd* frontEnd_;
  std::wstring programName_;
};

}  // namespace tavio
