#include "app/DesktopFrontEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "app/AggiornaFW.h"
#include "app/DatiGenerali.h"
#include "app/Differenze.h"
#include "app/Info.h"
#include "app/LogCmd.h"
#include "app/MessageBox.h"
#include "app/Stato.h"

namespace tavio {

namespace {

// Serves the window system, without user input, until `done` holds. Each
// round waits for an event, so nothing spins.
template <class Condition>
void ServeWindowsUntil(Condition done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace

DesktopFrontEnd::DesktopFrontEnd() : postTarget_(std::make_unique<QObject>()) {}

DesktopFrontEnd::~DesktopFrontEnd() {
  DestroyBusyBox();
}

void DesktopFrontEnd::SetMessageBoxHook(MessageBoxHook hook) {
  messageBoxHook_ = std::move(hook);
}

void DesktopFrontEnd::SetOwner(BusyOwner owner, QWidget* window) {
  owners_.at(static_cast<std::size_t>(owner)) = window;
}

int DesktopFrontEnd::ShowMessageBox(std::wstring_view text, std::wstring_view caption,
                                    unsigned flags) {
  if (messageBoxHook_) {
    return messageBoxHook_(MessageBoxRequest{std::wstring(text), std::wstring(caption), flags});
  }
  return RunMessageBox(text, caption, flags);
}

void DesktopFrontEnd::ShowBusyBox(BusyOwner owner, std::wstring_view text) {
  DestroyBusyBox();
  busyBox_ = new CPopup(owners_.at(static_cast<std::size_t>(owner)).data());
  busyBox_->SetText(text);
  busyBox_->ShowCentred();
  if (busyTextWatcher_) {
    busyTextWatcher_(text);
  }
}

void DesktopFrontEnd::SetBusyText(std::wstring_view text) {
  if (busyBox_) {
    busyBox_->SetText(text);
    if (busyTextWatcher_) {
      busyTextWatcher_(text);
    }
  }
}

void DesktopFrontEnd::DestroyBusyBox() {
  // At once, not later: the operation goes on without returning to the loop.
  delete busyBox_.data();
}

void DesktopFrontEnd::PumpMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DesktopFrontEnd::RunBlocking(const std::function<void()>& work) {
  // One piece of device work at a time, and only from this thread: work
  // started during another one's wait would share the exchange buffer with it.
  Q_ASSERT_X(!working_, "DesktopFrontEnd::RunBlocking",
             "device work started while other device work runs");
  if (working_) {
    qCritical("tavio: device work started while other device work runs; refused");
    return;
  }
  working_ = true;
  std::atomic<bool> done{false};
  std::string failure;
  QObject* wakeTarget = postTarget_.get();
  const auto runWork = [&] {
    try {
      work();
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = "unknown exception";
    }
    done.store(true);
    // An empty call wakes this thread's wait.
    QMetaObject::invokeMethod(
        wakeTarget, [] {}, Qt::QueuedConnection);
  };
  // Nothing is thrown through Qt's event dispatch: a worker that cannot start
  // or work that throws leaves the call's result as a failed exchange, which
  // the operation reports as it reports a lost port.
  try {
    std::thread worker(runWork);
    ServeWindowsUntil([&] { return done.load(); });
    worker.join();
  } catch (const std::system_error& error) {
    failure = std::string("cannot start the worker thread: ") + error.what();
  }
  working_ = false;
  // Whatever the worker posted and the wait did not take yet, in order.
  QCoreApplication::sendPostedEvents(postTarget_.get(), QEvent::MetaCall);
  if (!failure.empty()) {
    qCritical("tavio: device work failed: %s", failure.c_str());
  }
}

void DesktopFrontEnd::Post(std::function<void()> update) {
  QMetaObject::invokeMethod(postTarget_.get(), std::move(update), Qt::QueuedConnection);
}

void DesktopFrontEnd::TransferProgress(std::size_t done, std::size_t total, bool finished) {
  if (firmwareDialog_ != nullptr && !finished) {
    firmwareDialog_->FileProgress(done, total);
  }
}

void DesktopFrontEnd::ShowConfigDialog(ConfigData& data) {
  CDatiGenerali dialog(data, *this, programName_);
  dialog.exec();
}

void DesktopFrontEnd::ShowLogDialog(const TextBuffer& logBuffer) {
  CLogCmd dialog(logBuffer, fileDialogs_, this, programName_);
  dialog.exec();
}

void DesktopFrontEnd::ShowInfoDialog(const std::wstring& firmwareVersionText,
                                     std::wstring& simNumberText) {
  CInfo dialog(firmwareVersionText, simNumberText);
  dialog.exec();
}

void DesktopFrontEnd::ShowTestModeDialog(TestMode& testMode) {
  CStato dialog(testMode, fileDialogs_);
  // The relay commands' busy box stands over the test-mode dialog.
  SetOwner(BusyOwner::TestModeDialog, &dialog);
  dialog.exec();
  DestroyBusyBox();
  SetOwner(BusyOwner::TestModeDialog, nullptr);
}

void DesktopFrontEnd::ShowFirmwareDialog(FirmwareUpdate& update) {
  CAggiornaFW dialog(update, update.Folder());
  firmwareDialog_ = &dialog;
  dialog.exec();
  firmwareDialog_ = nullptr;
}

bool DesktopFrontEnd::ReviewChanges(std::span<const FieldDifference> differences,
                                    std::wstring_view backupName) {
  CDifferenze dialog(differences, backupName);
  return dialog.exec() == QDialog::Accepted;
}

void DesktopFrontEnd::DeviceOperationChanged(bool running) {
  if (deviceOperationHandler_) {
    deviceOperationHandler_(running);
  }
}

}  // namespace tavio
