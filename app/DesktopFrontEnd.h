#pragma once

#include <QPointer>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/Popup.h"
#include "operations/FrontEnd.h"

class QObject;
class QWidget;

namespace tavio {

class CAggiornaFW;
class FileDialogFolder;

// What a message box was asked to show.
struct MessageBoxRequest {
  std::wstring text;
  std::wstring caption;
  unsigned flags;
};

// The operator interface of the desktop tool: Qt message boxes, the busy box
// CPopup, the event loop and the tool's dialogs.
class DesktopFrontEnd final : public FrontEnd {
 public:
  // Shows a message box and returns the button pressed.
  using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;

  DesktopFrontEnd();
  ~DesktopFrontEnd() override;
  DesktopFrontEnd(const DesktopFrontEnd&) = delete;
  DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;

  // Replaces how message boxes are shown (tests answer them this way); an
  // empty hook brings back the real message box.
  void SetMessageBoxHook(MessageBoxHook hook);
  // The window that a busy box for `owner` is centred over.
  void SetOwner(BusyOwner owner, QWidget* window);
  // The caption of the configuration dialog's own messages.
  void SetProgramName(std::wstring programName) { programName_ = std::move(programName); }
  // Where the test mode's "Salva CSV ..." and the log's "Salva ..." start
  // and how they run their dialogs.
  void SetFileDialogs(FileDialogFolder* fileDialogs) { fileDialogs_ = fileDialogs; }
  // Called when a device operation starts (true) and ends (false).
  void SetDeviceOperationHandler(std::function<void(bool running)> handler) {
    deviceOperationHandler_ = std::move(handler);
  }

  // The busy box while it is shown, else null.
  CPopup* BusyBox() const { return busyBox_.data(); }
  // Called with each text the busy box is given, as it is given (tests
  // record them); an empty watcher stops that.
  void SetBusyTextWatcher(std::function<void(std::wstring_view)> watcher) {
    busyTextWatcher_ = std::move(watcher);
  }

  int ShowMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags) override;
  void ShowBusyBox(BusyOwner owner, std::wstring_view text) override;
  void SetBusyText(std::wstring_view text) override;
  void DestroyBusyBox() override;
  void PumpMessages() override;

  void ShowConfigDialog(ConfigData& data) override;
  void ShowLogDialog(const TextBuffer& logBuffer) override;
  void ShowInfoDialog(const std::wstring& firmwareVersionText,
                      std::wstring& simNumberText) override;
  void ShowTestModeDialog(TestMode& testMode) override;
  void ShowFirmwareDialog(FirmwareUpdate& update) override;
  void DeviceOperationChanged(bool running) override;
  // CDifferenze: true on "Invia".
  bool ReviewChanges(std::span<const FieldDifference> differences,
                     std::wstring_view backupName) override;

  // The device work runs on a worker thread while this thread keeps serving
  // the window system (paint, expose, resize, timers) but holds user input
  // back until the operation's next PumpMessages. Work started while other
  // work runs is a programming error: asserted, and refused in release
  // builds. Work that throws, or a worker that cannot start, is logged and
  // leaves the link call's result as a failed exchange.
  void RunBlocking(const std::function<void()>& work) override;
  void Post(std::function<void()> update) override;
  // Moves the firmware dialog's progress bar within the file being written.
  void TransferProgress(std::size_t done, std::size_t total, bool finished) override;

 private:
  MessageBoxHook messageBoxHook_;
  std::array<QPointer<QWidget>, 3> owners_;
  // The busy box is a child of its owner when it has one; whoever goes first
  // deletes it, and the guarded pointer notices.
  QPointer<CPopup> busyBox_;
  std::function<void(std::wstring_view)> busyTextWatcher_;
  std::wstring programName_;
  FileDialogFolder* fileDialogs_ = nullptr;
  std::function<void(bool)> deviceOperationHandler_;
  // Receives the updates the worker posts; they are delivered in order.
  std::unique_ptr<QObject> postTarget_;
  // Device work is running (set and cleared on this thread).
  bool working_ = false;
  CAggiornaFW* firmwareDialog_ = nullptr;  // while it is open
};

}  // namespace tavio
