#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "operations/DeviceSession.h"
#include "operations/StatusCsv.h"

namespace tavio {

// The questions asked when a pass's query failed twice, Retry or Cancel:
// Question::InputOutputReadFailed, CellReadFailed and SignalReadFailed.
inline constexpr std::wstring_view kInputOutputReadFailed = L"Errore nella lettura dei dati I/O";
inline constexpr std::wstring_view kCellReadFailed = L"Errore nella lettura dei dati cella";
inline constexpr std::wstring_view kSignalReadFailed = L"Errore nella lettura del livello segnale";

// What one reading pass ended with.
enum class PollResult { Completed = 0, Stopped = 1, Cancelled = 2 };

// Which of the test-mode dialog's buttons are enabled:
// Idle: "Avvio lettura", both relay buttons and "Chiudi"; Reading: only "Stop lettura";
// RelayCommand: none, while a relay command runs.
enum class TestModeState { Idle, Reading, RelayCommand };

// The five texts the test-mode dialog shows, and the pass counter.
struct TestModeFields {
  std::wstring m_input;
  std::wstring m_output;
  std::wstring m_operator;
  std::wstring m_signal;
  std::wstring m_status;
  int m_cycleCount = 0;
};

// The test-mode dialog as the core sees it.
class TestModeView {
 public:
  virtual ~TestModeView() = default;
  // Copies all five texts into their controls at once.
  virtual void Refresh(const TestModeFields& fields) = 0;
  virtual void ShowState(TestModeState state) = 0;
  // Closes the dialog as "Chiudi" does.
  virtual void Close() = 0;
  // Told after each completed pass, once its fields have been refreshed.
  virtual void AddReading(const StatusReading& reading) { (void)reading; }
};

// The test-mode dialog's logic: the reading loop, its stop request, and the
// local relay commands. The dialog forwards its buttons here.
class TestMode {
 public:
  explicit TestMode(DeviceSession& session);
  TestMode(const TestMode&) = delete;
  TestMode& operator=(const TestMode&) = delete;

  void AttachView(TestModeView& view) { view_ = &view; }

  // On opening: empty fields, "Selezionare azione ...", Idle.
  void OnInitDialog();
  // "Avvio lettura": reads pass after pass until stopped or cancelled.
  void OnStartReading();
  // "Stop lettura": seen after the running link call or pause. A press made
  // during a query's link call is handled at the drain right after the call.
  void OnStopReading() { m_stopRequested = true; }
  // One pass: "check\r", "cops\r", "csq\r".
  PollResult PollDevice();

  // Relay buttons; true when the device confirmed the command.
  bool OnDisconnectRelay();
  bool OnRestoreRelay();

  // "Salva CSV ...": writes `readings` to `file` as CSV for a spreadsheet set
  // to Italian (SpreadsheetCsv.h), replacing it whole;
  // a failure is told to the operator. True when written.
  bool SaveReadings(const std::filesystem::path& file, std::span<const StatusReading> readings);

  const TestModeFields& Fields() const { return fields_; }
  TestModeState State() const { return state_; }
  // True once an error box was answered with anything but Retry.
  bool Cancelled() const { return cancelled_; }

 private:
  enum class QueryResult { Answered, Stopped, Retry, Cancel };
  // One query, tried at most twice, then `failed` (whose text is
  // `failedText`) is asked; the reply is converted to wide text into `reply`.
  QueryResult Query(std::string_view command, Question failed, std::wstring_view failedText,
                    std::wstring& reply);
  bool RelayCommand(std::string_view command, std::wstring_view busyText,
                    std::wstring_view successText, std::wstring_view journalName);
  void SetState(TestModeState state);
  void Refresh();

  DeviceSession& session_;
  TestModeView* view_;  // not owned; the dialog outlives every call into it
  TestModeFields fields_;
  bool m_stopRequested = false;
  TestModeState state_ = TestModeState::Idle;
  bool cancelled_ = false;
};

// Brings the device into script mode and opens the test-mode dialog.
Outcome OnTestMode(DeviceSession& session);

}  // namespace tavio
