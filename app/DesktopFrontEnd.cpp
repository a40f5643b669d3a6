#include "app/DesktopFrontEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <exception>
#include <thread>

#include "app/AggiornaFW.h"
#include "app/DatiGenerali.h"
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
}

void DesktopFrontEnd::SetBusyText(std::wstring_view text) {
  if (busyBox_) {
    busyBox_->SetText(text);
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
  // One piece of device work at a time: work started from a timer during
  // another one's wait goes after it.
  ServeWindowsUntil([this] { return !working_.load(); });
  working_.store(true);
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  QObject* wakeTarget = postTarget_.get();
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    working_.store(false);
    done.store(true);
    // An empty call wakes this thread's wait.
    QMetaObject::invokeMethod(
        wakeTarget, [] {}, Qt::QueuedConnection);
  });
  ServeWindowsUntil([&] { return done.load(); });
  worker.join();
  // Whatever the worker posted and the wait did not take yet, in order.
  QCoreApplication::sendPostedEvents(postTarget_.get(), QEvent::MetaCall);
  if (failure) {
    std::rethrow_exception(failure);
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
  CLogCmd dialog(logBuffer);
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

void DesktopFrontEnd::DeviceOperationChanged(bool running) {
  if (deviceOperationHandler_) {
    deviceOperationHandler_(running);
  }
}

}  // namespace tavio
