#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/Buffer.h"
#include "config/ConfigData.h"
#include "config/ConfigDifferences.h"
#include "operations/Question.h"

namespace tavio {

class TestMode;
class FirmwareUpdate;

// Message-box flags, with the values of the Windows API (spelled so as not to
// clash with its macros).
inline constexpr unsigned kMbOk = 0x00;
inline constexpr unsigned kMbYesNo = 0x04;
inline constexpr unsigned kMbRetryCancel = 0x05;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbDefButton2 = 0x100;  // the second button is the default
inline constexpr unsigned kMbTaskModal = 0x2000;
inline constexpr unsigned kMbButtonMask = 0x0F;
inline constexpr unsigned kMbIconMask = 0xF0;

// Buttons a message box returns.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The window a busy box is centred over.
enum class BusyOwner { MainWindow, TestModeDialog, PortDialog };

// Everything the core shows to the operator goes through this interface; the
// desktop tool, the command-line tool and the tests each implement it.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Shows a message box with no owner, task-modal; returns the button pressed.
  virtual int ShowMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags) = 0;
  // Asks `question`, whose text is `text`, in a message box as ShowMessageBox
  // shows one (its buttons in `flags`); returns the button pressed. A front
  // end with an operator shows the text; one without answers by `question`.
  virtual int Ask(Question question, std::wstring_view text, std::wstring_view caption,
                  unsigned flags) {
    (void)question;
    return ShowMessageBox(text, caption, flags);
  }

  // The core handles pending messages itself after showing the busy box or
  // changing its text.
  virtual void ShowBusyBox(BusyOwner owner, std::wstring_view text) = 0;
  virtual void SetBusyText(std::wstring_view text) = 0;
  virtual void DestroyBusyBox() = 0;

  // Handles every pending window message; never waits for one.
  virtual void PumpMessages() = 0;

  // Runs one piece of blocking device work, a link call or a pause, and
  // returns when it is done. The command-line tool and the tests run it in
  // place. The desktop tool runs it on a worker thread and meanwhile keeps
  // its windows painted and answering the window system, holding user input
  // back for the next PumpMessages. `work` touches the link or the clock only.
  virtual void RunBlocking(const std::function<void()>& work) { work(); }

  // Hands `update` to the thread the front end runs on: at once when the work
  // runs in place, else as soon as that thread's wait takes it (and at the
  // latest before RunBlocking returns).
  virtual void Post(std::function<void()> update) { update(); }

  // How far a long transfer has gone (a file written, a long reply read):
  // `done` bytes of `total`, which is 0 when not known beforehand; called
  // once more with `finished` set when the transfer ends.
  virtual void TransferProgress(std::size_t done, std::size_t total, bool finished) {
    (void)done, (void)total, (void)finished;
  }

  // Result views, each modal; they return when the operator closes them.
  virtual void ShowConfigDialog(ConfigData& data) = 0;
  virtual void ShowLogDialog(const TextBuffer& logBuffer) = 0;
  virtual void ShowInfoDialog(const std::wstring& firmwareVersionText,
                              std::wstring& simNumberText) = 0;
  virtual void ShowTestModeDialog(TestMode& testMode) = 0;
  virtual void ShowFirmwareDialog(FirmwareUpdate& update) = 0;

  // Before a configuration is written over the device's: the fields that
  // will change (left: on the device, right: the value to be sent), possibly
  // none, and the name of the copy of the device's configuration kept first
  // (empty when none was kept). True to send. Front ends that do not review send.
  virtual bool ReviewChanges(std::span<const FieldDifference> differences,
                             std::wstring_view backupName) {
    (void)differences, (void)backupName;
    return true;
  }

  // Told when a device operation starts (true) and ends (false), so that the
  // commands that would start another one can be disabled meanwhile.
  virtual void DeviceOperationChanged(bool running) { (void)running; }
};

}  // namespace tavio
