#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "operations/FrontEnd.h"
#include "operations/StatusCsv.h"

namespace tavio {

// `text` on one line, as a slot's detail and a unit's verdict show it: each
// run of line ends is one blank, none at the end.
std::wstring OneLine(std::wstring_view text);

// The station's front end: no operator at the unit. Questions are answered
// No (the operation then stops, nothing more sent) except those the station
// itself asked for; Retry/Cancel is Cancel. The last message shown is what a
// failed step reports. The result views run the station's part: the test
// mode measures for the signal time (or until the station is asked to stop:
// test mode's own stop ends it safely at any time), the firmware dialog
// uploads at once.
class UnattendedFrontEnd final : public FrontEnd {
 public:
  // `detail` is told what the running operation says it does.
  UnattendedFrontEnd(std::function<void(std::wstring_view)> detail,
                     const std::atomic<bool>& stopRequested);
  ~UnattendedFrontEnd() override;
  UnattendedFrontEnd(const UnattendedFrontEnd&) = delete;
  UnattendedFrontEnd& operator=(const UnattendedFrontEnd&) = delete;

  void SetSignalTime(std::chrono::seconds time) { signalTime_ = time; }
  void ForgetMessage() { lastMessage_.clear(); }
  const std::wstring& LastMessage() const { return lastMessage_; }
  std::vector<StatusReading> TakeReadings() { return std::move(readings_); }
  // True when the last measurement was stopped before its time.
  bool MeasurementCut() const { return measurementCut_; }

  int ShowMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags) override;
  void ShowBusyBox(BusyOwner owner, std::wstring_view text) override;
  void SetBusyText(std::wstring_view text) override;
  void DestroyBusyBox() override {}
  void PumpMessages() override;
  void ShowConfigDialog(ConfigData&) override {}
  void ShowLogDialog(const TextBuffer&) override {}
  void ShowInfoDialog(const std::wstring&, std::wstring&) override {}
  void ShowTestModeDialog(TestMode& testMode) override;
  void ShowFirmwareDialog(FirmwareUpdate& update) override;

 private:
  class ReadingCollector;

  std::function<void(std::wstring_view)> detail_;
  const std::atomic<bool>& stop_;
  std::wstring lastMessage_;
  std::chrono::seconds signalTime_{0};
  TestMode* measuring_ = nullptr;
  ReadingCollector* collector_ = nullptr;
  bool measurementCut_ = false;
  std::chrono::steady_clock::time_point measureEnd_;
  std::vector<StatusReading> readings_;
};

}  // namespace tavio
