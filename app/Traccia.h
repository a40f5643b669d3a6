#pragma once

#include <QWidget>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "link/LinkTrace.h"

class QPlainTextEdit;
class QPushButton;

namespace tavio {

class FileDialogFolder;
class FrontEnd;

// "Traccia comunicazione": the communication trace, live, in a window that
// does not block the others. Lines arrive from the link on whatever thread
// runs the exchange and are shown on the window's own thread; sent and
// received lines stand in different colours. Only the most recent 2 MB are
// kept. "Salva ..." writes the lines kept to a text file, "Pulisci" empties it.
class CTraccia final : public QWidget, public TraceSink {
  Q_OBJECT

 public:
  static constexpr std::size_t kMaxBytes = std::size_t{2} << 20;

  // `fileDialogs` runs the save dialog; failures go through `frontEnd`
  // with the caption `programName`.
  CTraccia(FrontEnd& frontEnd, std::wstring programName, FileDialogFolder& fileDialogs);

  void TraceLine(std::string_view line) override;

  // Shows the window in front, or brings it there.
  void Open();

  // The lines shown, each ended by "\n", as "Salva ..." writes them.
  std::string Text() const;
  QPlainTextEdit* View() const { return view_; }

  void OnSave();
  void OnClear();

 private:
  // Moves the lines that arrived into the view (on the window's thread).
  void TakePending();
  // Drops the oldest lines beyond kMaxBytes.
  void Trim();

  FrontEnd& frontEnd_;
  std::wstring programName_;
  FileDialogFolder& fileDialogs_;
  QPlainTextEdit* view_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  // Bytes of each line shown (its "\n" included), oldest first.
  std::deque<std::size_t> lineBytes_;
  std::size_t shownBytes_ = 0;

  std::mutex pendingMutex_;
  std::vector<std::string> pending_;
  std::size_t pendingBytes_ = 0;
};

}  // namespace tavio
