#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/DeviceSession.h"
#include "operations/FrontEnd.h"
#include "operations/StatusCsv.h"

namespace tavio {

// `text` on one line, as a slot's detail and a unit's verdict show it: each
// run of line ends is one blank, none at the end.
std::wstring OneLine(std::wstring_view text);

// The detail of the signal step: the seconds left and, once a pass has
// completed, the level it read ("Lettura segnale: ancora 12 s · CSQ 18 (-77 dBm)").
std::wstring SignalCountdown(std::chrono::seconds left, const StatusReading* last);

// The station's answer to `question`: Yes to the firmware update it was
// asked for and to going on without a copy of a unit in AT mode (its script
// cannot be read before the update), No to the other questions of the copy
// before a write (the operation then stops, nothing more sent), Cancel to a
// failed test-mode query; none to a question of an operation the station
// does not run.
std::optional<int> StationAnswer(Question question);

// What a step failed of when the station answered `question` No or Cancel:
// a statement of what could not be done, not the question; empty for a
// question it answers Yes or has no answer for.
std::wstring_view RefusedQuestionReason(Question question);

// What a step's reason says of a question the station has no answer for.
inline constexpr std::wstring_view kUnansweredQuestion = L"domanda senza risposta della stazione: ";

// The station's front end: no operator at the unit. Questions are answered
// by their identity (StationAnswer); one the station has no answer for, or
// a message box with a question's buttons but no identity, gets the safe
// answer (No, Cancel) and fails the step with the question as its reason.
// Otherwise the last message shown, or the statement of a question answered
// No or Cancel (RefusedQuestionReason), is what a failed step reports. The
// result views run the station's part: the test mode measures whole passes
// until the signal time is up (or until the station is asked to stop: test
// mode's own stop ends it safely at any time), the firmware dialog uploads
// at once.
class UnattendedFrontEnd final : public FrontEnd {
 public:
  // `detail` is told what the running operation says it does.
  UnattendedFrontEnd(std::function<void(std::wstring_view)> detail,
                     const std::atomic<bool>& stopRequested);
  ~UnattendedFrontEnd() override;
  UnattendedFrontEnd(const UnattendedFrontEnd&) = delete;
  UnattendedFrontEnd& operator=(const UnattendedFrontEnd&) = delete;

  void SetSignalTime(std::chrono::seconds time) { signalTime_ = time; }
  // Forgets what the step before showed and asked.
  void ForgetStep() {
    lastMessage_.clear();
    unanswered_.reset();
  }
  // Why the step that ran since ForgetStep failed, its operation having
  // ended `outcome`: the question the station had no answer for, whatever
  // the outcome; else, unless it is Done, the last message shown, or
  // `otherwise` when none was. None: the step passed.
  std::optional<std::wstring> StepFault(Outcome outcome, std::wstring_view otherwise) const;
  std::vector<StatusReading> TakeReadings() { return std::move(readings_); }
  // True when the last measurement was stopped by the operator before its time.
  bool MeasurementCut() const { return measurementCut_; }

  int ShowMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags) override;
  int Ask(Question question, std::wstring_view text, std::wstring_view caption,
          unsigned flags) override;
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

  // The safe answer to a question the station has no answer for; the step then fails.
  int LeaveUnanswered(std::wstring_view text, unsigned flags);

  std::function<void(std::wstring_view)> detail_;
  const std::atomic<bool>& stop_;
  std::wstring lastMessage_;
  std::optional<std::wstring> unanswered_;  // the first such question of the step, on one line
  std::chrono::seconds signalTime_{0};
  TestMode* measuring_ = nullptr;
  bool measurementCut_ = false;
  std::vector<StatusReading> readings_;
};

}  // namespace tavio
