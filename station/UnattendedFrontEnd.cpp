#include "station/UnattendedFrontEnd.h"

#include <functional>
#include <utility>

#include "operations/FirmwareUpdate.h"
#include "operations/TestMode.h"

namespace tavio {
namespace {

// Shows the firmware update's log, line by line, as the slot's detail.
class FirmwareLogView final : public FirmwareView {
 public:
  explicit FirmwareLogView(std::function<void(std::wstring_view)> detail)
      : detail_(std::move(detail)) {}
  void RefreshLog(const std::wstring& log) override {
    std::wstring_view text = log;
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) {
      text.remove_suffix(1);
    }
    const std::size_t lineStart = text.find_last_of(L"\r\n");
    detail_(lineStart == std::wstring_view::npos ? text : text.substr(lineStart + 1));
  }
  void EnableButtons(bool, bool) override {}
  void EndDialog() override {}

 private:
  std::function<void(std::wstring_view)> detail_;
};

// What the firmware step failed of when the script would not start again after the files.
constexpr std::wstring_view kFirmwareRestartFailed = L"Errore nel ripristino del modo Script";

}  // namespace

std::optional<int> StationAnswer(Question question) {
  // No default: a new question does not compile until the station has its answer.
  switch (question) {
    case Question::FirmwareUpdate:
    case Question::BackupInAtMode:
      return kIdYes;
    case Question::BackupReadFailed:
    case Question::BackupWriteFailed:
    case Question::ReviewReadFailed:
    case Question::NotAConfiguration:
      return kIdNo;
    case Question::InputOutputReadFailed:
    case Question::CellReadFailed:
    case Question::SignalReadFailed:
      return kIdCancel;
    case Question::FactoryDefaults:
    case Question::LogBackupReadFailed:
    case Question::UseMovedAdapter:
    case Question::NoCallers:
      break;
  }
  return std::nullopt;
}

std::wstring_view RefusedQuestionReason(Question question) {
  // No default: a new question does not compile until the station words it.
  switch (question) {
    case Question::BackupReadFailed:
      return L"impossibile leggere la configurazione";
    case Question::BackupWriteFailed:
      return L"impossibile salvare la copia nella cartella delle copie di sicurezza";
    case Question::ReviewReadFailed:
      return L"impossibile leggere la configurazione per mostrare le modifiche";
    case Question::NotAConfiguration:
      return L"la risposta del Tavio non è una configurazione";
    case Question::InputOutputReadFailed:
      return L"lettura dei dati I/O non riuscita";
    case Question::CellReadFailed:
      return L"lettura dei dati cella non riuscita";
    case Question::SignalReadFailed:
      return L"lettura del livello di segnale non riuscita";
    case Question::FirmwareUpdate:
    case Question::BackupInAtMode:
    case Question::FactoryDefaults:
    case Question::LogBackupReadFailed:
    case Question::UseMovedAdapter:
    case Question::NoCallers:
      break;
  }
  return {};
}

std::wstring OneLine(std::wstring_view text) {
  std::wstring line;
  for (const wchar_t c : text) {
    if (c == L'\r' || c == L'\n') {
      if (!line.empty() && line.back() != L' ') {
        line += L' ';
      }
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == L' ') {
    line.pop_back();
  }
  return line;
}

// Collects the passes of the signal measurement, and ends it once a pass
// completes after `end`: the time ends it only between two passes, so that a
// pass the unit did not complete is a failure, never a normal stop.
class UnattendedFrontEnd::ReadingCollector final : public TestModeView {
 public:
  // `added` is told of each pass, before the time may end the measurement.
  ReadingCollector(TestMode& testMode, std::chrono::steady_clock::time_point end,
                   std::function<void(const StatusReading&)> added)
      : testMode_(testMode), end_(end), added_(std::move(added)) {}
  void Refresh(const TestModeFields&) override {}
  void ShowState(TestModeState) override {}
  void Close() override {}
  void AddReading(const StatusReading& reading) override {
    readings.push_back(reading);
    added_(reading);
    // A time shorter than one pass still gives a reading.
    if (std::chrono::steady_clock::now() >= end_) {
      testMode_.OnStopReading();
    }
  }
  std::vector<StatusReading> readings;

 private:
  TestMode& testMode_;
  std::chrono::steady_clock::time_point end_;
  std::function<void(const StatusReading&)> added_;
};

std::wstring SignalCountdown(std::chrono::seconds left, const StatusReading* last) {
  std::wstring text = L"Lettura segnale: ancora " + std::to_wstring(left.count()) + L" s";
  if (last == nullptr) {
    return text;
  }
  // 99 is the module's "not known", no level.
  if (last->rssi && *last->rssi != 99) {
    text += L" · CSQ " + std::to_wstring(*last->rssi);
    if (last->dbm) {
      text += L" (" + std::to_wstring(*last->dbm) + L" dBm)";
    }
  } else {
    text += L" · segnale non noto";
  }
  return text;
}

UnattendedFrontEnd::UnattendedFrontEnd(std::function<void(std::wstring_view)> detail,
                                       const std::atomic<bool>& stopRequested)
    : detail_(std::move(detail)), stop_(stopRequested) {}

UnattendedFrontEnd::~UnattendedFrontEnd() = default;

std::optional<std::wstring> UnattendedFrontEnd::StepFault(Outcome outcome,
                                                          std::wstring_view otherwise) const {
  if (unanswered_) {
    return std::wstring(kUnansweredQuestion) + *unanswered_;
  }
  if (outcome == Outcome::Done) {
    return std::nullopt;
  }
  return lastMessage_.empty() ? std::wstring(otherwise) : lastMessage_;
}

int UnattendedFrontEnd::ShowMessageBox(std::wstring_view text, std::wstring_view, unsigned flags) {
  lastMessage_ = OneLine(text);
  switch (flags & kMbButtonMask) {
    case kMbYesNo:
    case kMbRetryCancel:
      return LeaveUnanswered(text, flags);
    default:
      return kIdOk;
  }
}

int UnattendedFrontEnd::Ask(Question question, std::wstring_view text, std::wstring_view,
                            unsigned flags) {
  const std::optional<int> answer = StationAnswer(question);
  if (!answer) {
    return LeaveUnanswered(text, flags);
  }
  // A question answered Yes lets the operation go on: it is no reason.
  if (const std::wstring_view reason = RefusedQuestionReason(question); !reason.empty()) {
    lastMessage_ = reason;
  }
  return *answer;
}

int UnattendedFrontEnd::LeaveUnanswered(std::wstring_view text, unsigned flags) {
  if (!unanswered_) {
    unanswered_ = OneLine(text);
  }
  return (flags & kMbButtonMask) == kMbRetryCancel ? kIdCancel : kIdNo;
}

void UnattendedFrontEnd::ShowBusyBox(BusyOwner, std::wstring_view text) {
  detail_(OneLine(text));
}

void UnattendedFrontEnd::SetBusyText(std::wstring_view text) {
  detail_(OneLine(text));
}

void UnattendedFrontEnd::PumpMessages() {
  // The operator's stop ends the measurement at once; the time ends it in
  // the collector, between passes.
  if (measuring_ != nullptr && stop_) {
    measurementCut_ = true;
    measuring_->OnStopReading();
  }
}

void UnattendedFrontEnd::ShowTestModeDialog(TestMode& testMode) {
  // Each pass shows the time left and the level it read, so that an antenna
  // can be placed while the unit is measured.
  const auto end = std::chrono::steady_clock::now() + signalTime_;
  ReadingCollector collector(testMode, end, [this, end](const StatusReading& reading) {
    const auto left = std::chrono::ceil<std::chrono::seconds>(std::max(
        end - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
    detail_(SignalCountdown(left, &reading));
  });
  testMode.AttachView(collector);
  testMode.OnInitDialog();
  measuring_ = &testMode;
  measurementCut_ = false;
  detail_(SignalCountdown(signalTime_, nullptr));
  testMode.OnStartReading();
  measuring_ = nullptr;
  readings_ = std::move(collector.readings);
}

void UnattendedFrontEnd::ShowFirmwareDialog(FirmwareUpdate& update) {
  FirmwareLogView view(detail_);
  update.AttachView(view);
  update.OnInitDialog();
  update.OnUpdateFirmware();
  if (update.State() == FirmwareState::RestartFailed && !update.OnCancel()) {
    // The close's second try at starting the script failed too; the log says so, no box.
    lastMessage_ = kFirmwareRestartFailed;
  }
}

}  // namespace tavio
