#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace tavio {

class TextBuffer;

// "Log comandi": the device's command log as it was read, one line per
// command, without the device's "OK" lines. The text can be changed, but is
// not kept.
class CLogCmd final : public QDialog {
  Q_OBJECT

 public:
  // Builds the dialog and fills it from the log bytes of `logBuffer`.
  explicit CLogCmd(const TextBuffer& logBuffer);

  // Edit control 1025.
  QPlainTextEdit* m_logEdit = nullptr;
  // The text shown in it, each line ended by CR LF.
  std::wstring m_logText;

 private:
  void CreateControls();
  void OnInitDialog(const TextBuffer& logBuffer);
};

}  // namespace tavio
