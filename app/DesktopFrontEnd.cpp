#include "app/DesktopFrontEnd.h"

#include <QCoreApplication>

#include "app/AggiornaFW.h"
#include "app/DatiGenerali.h"
#include "app/Info.h"
#include "app/LogCmd.h"
#include "app/MessageBox.h"
#include "app/Stato.h"

namespace tavio {

DesktopFrontEnd::DesktopFrontEnd() = default;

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
  CStato dialog(testMode);
  // The relay commands' busy box stands over the test-mode dialog.
  SetOwner(BusyOwner::TestModeDialog, &dialog);
  dialog.exec();
  DestroyBusyBox();
  SetOwner(BusyOwner::TestModeDialog, nullptr);
}

void DesktopFrontEnd::ShowFirmwareDialog(FirmwareUpdate& update) {
  CAggiornaFW dialog(update, programFolder_);
  dialog.exec();
}

void DesktopFrontEnd::DeviceOperationChanged(bool running) {
  if (deviceOperationHandler_) {
    deviceOperationHandler_(running);
  }
}

}  // namespace tavio
