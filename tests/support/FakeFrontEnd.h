#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "operations/FrontEnd.h"
#include "tests/support/Timeline.h"

namespace tavio::test {

// An in-process front end that records what the core shows into the timeline:
//   "busy <owner>: <text>", "busy text: <text>", "busy destroyed",
//   "message 0x<flags> [<caption>] <text>", "<name> dialog"
// and, when recordPumps is set, "pump". Message boxes return the queued
// answers in order, then OK.
class FakeFrontEnd final : public FrontEnd {
 public:
  explicit FakeFrontEnd(Timeline& timeline) : timeline_(timeline) {}

  std::deque<int> answers;
  bool recordPumps = false;
  // Runs on every PumpMessages, e.g. to press a button meanwhile.
  std::function<void()> onPump;

  // What the result views do while they are shown.
  std::function<void(ConfigData&)> onConfigDialog;
  std::function<void(const TextBuffer&)> onLogDialog;
  std::function<void(const std::wstring&, std::wstring&)> onInfoDialog;
  std::function<void(TestMode&)> onTestModeDialog;
  std::function<void(FirmwareUpdate&)> onFirmwareDialog;

  // Every question asked through Ask, in order.
  std::vector<tavio::Question> questions;
  // Every DeviceOperationChanged value, in order.
  std::vector<bool> operationChanges;
  bool BusyShown() const { return busyShown_; }

  int ShowMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags) override;
  // Recorded and answered as ShowMessageBox; the identity goes to `questions`.
  int Ask(tavio::Question question, std::wstring_view text, std::wstring_view caption,
          unsigned flags) override;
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
  void DeviceOperationChanged(bool running) override { operationChanges.push_back(running); }

 private:
  Timeline& timeline_;
  bool busyShown_ = false;
};

// The timeline line of a message box, for expected sequences.
std::string MessageLine(unsigned flags, std::wstring_view caption, std::wstring_view text);

}  // namespace tavio::test
