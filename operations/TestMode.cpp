#include "operations/TestMode.h"

#include "base/AtomicFile.h"
#include "base/CodePage.h"
#include "base/PathText.h"
#include "operations/JournaledOperation.h"
#include "operations/SpreadsheetCsv.h"
#include "operations/StatusReplies.h"

namespace tavio {
namespace {

constexpr std::uint32_t kRetryPauseMs = 500;
constexpr std::uint32_t kAfterQueryPauseMs = 500;
constexpr std::uint32_t kPassPauseMs = 350;
// Three slices of 350 ms make 1050 ms between passes; the queue is drained after each slice, so a
// stop need not wait for the whole pause.
constexpr int kPassPauses = 3;
constexpr std::uint32_t kModePauseMs = 200;
constexpr std::uint32_t kRelayPauseMs = 200;

constexpr std::wstring_view kStatusIdle = L"Selezionare azione ...";

// Used until the dialog attaches itself.
class NoView final : public TestModeView {
 public:
  void Refresh(const TestModeFields&) override {}
  void ShowState(TestModeState) override {}
  void Close() override {}
};
// Holds no data, so one object can serve as the first view of any TestMode; view_ is never null
// and is called without a check.
NoView gNoView;

}  // namespace

TestMode::TestMode(DeviceSession& session) : session_(session), view_(&gNoView) {}

void TestMode::Refresh() {
  view_->Refresh(fields_);
}

void TestMode::SetState(TestModeState state) {
  // Stored before the view is told, so a view that asks State() gets the new value.
  state_ = state;
  view_->ShowState(state);
}

void TestMode::OnInitDialog() {
  Refresh();
  fields_.m_status = kStatusIdle;
  SetState(TestModeState::Idle);
  Refresh();
}

void TestMode::OnStartReading() {
  if (state_ != TestModeState::Idle) {
    return;  // a reading or a relay command already runs
  }
  // Set before the first call that pumps messages, so that a second press during the reading meets
  // the check above.
  SetState(TestModeState::Reading);
  fields_.m_cycleCount = 0;
  fields_.m_status = L"Lettura in corso ...";
  Refresh();
  // A stop requested before this reading began must not end it.
  m_stopRequested = false;

  DeviceExchange& exchange = session_.Exchange();
  PollResult result = PollDevice();
  while (result != PollResult::Stopped) {
    if (result == PollResult::Cancelled) {
      view_->Close();  // straight from Reading: the buttons stay as they are
      return;
    }
    bool stopped = false;
    for (int pause = 0; pause < kPassPauses && !stopped; ++pause) {
      exchange.DelayMs(kPassPauseMs);
      exchange.PumpMessages();
      stopped = m_stopRequested;
    }
    if (stopped) {
      break;
    }
    result = PollDevice();
  }
  SetState(TestModeState::Idle);
  fields_.m_status = kStatusIdle;
  Refresh();
}

TestMode::QueryResult TestMode::Query(std::string_view command, Question failed,
                                      std::wstring_view failedText, std::wstring& reply) {
  DeviceExchange& exchange = session_.Exchange();
  int failures = 0;
  for (;;) {
    const int result = exchange.SendCommand(command, kCommandTimeout, kReplyOk, Clear::Yes);
    // A press of "Stop lettura" made while the call ran is still waiting in
    // the queue: it takes effect now, before the reply is used.
    exchange.PumpMessages();
    if (m_stopRequested) {
      return QueryResult::Stopped;
    }
    if (result == kLinkDone) {
      reply = AnsiToWide(exchange.Reply());
      return QueryResult::Answered;
    }
    if (++failures == 2) {
      const int button = exchange.Ask(failed, kMbIconWarning | kMbRetryCancel, failedText);
      return button == kIdRetry ? QueryResult::Retry : QueryResult::Cancel;
    }
    exchange.DelayMs(kRetryPauseMs);
  }
}

PollResult TestMode::PollDevice() {
  DeviceExchange& exchange = session_.Exchange();
  std::wstring reply;
  const auto ended = [this](QueryResult result) {
    switch (result) {
      case QueryResult::Stopped:
        return PollResult::Stopped;
      case QueryResult::Retry:
        return PollResult::Completed;  // the rest of the pass is skipped
      case QueryResult::Cancel:
        cancelled_ = true;
        return PollResult::Cancelled;
      case QueryResult::Answered:
        break;
    }
    return PollResult::Completed;
  };

  QueryResult result =
      Query("check\r", Question::InputOutputReadFailed, kInputOutputReadFailed, reply);
  if (result != QueryResult::Answered) {
    return ended(result);
  }
  exchange.DelayMs(kAfterQueryPauseMs);
  exchange.PumpMessages();
  IoStatus io = ParseIoStatus(reply);
  fields_.m_input = std::move(io.input);
  fields_.m_output = std::move(io.output);
  Refresh();

  result = Query("cops\r", Question::CellReadFailed, kCellReadFailed, reply);
  if (result != QueryResult::Answered) {
    return ended(result);
  }
  exchange.DelayMs(kAfterQueryPauseMs);
  exchange.PumpMessages();
  fields_.m_operator = ParseOperatorName(reply);
  Refresh();

  result = Query("csq\r", Question::SignalReadFailed, kSignalReadFailed, reply);
  if (result != QueryResult::Answered) {
    return ended(result);
  }
  const SignalQuality quality = ParseSignalQuality(reply);
  fields_.m_signal = quality.rssi ? SignalText(*quality.rssi) : L" N/A";
  ++fields_.m_cycleCount;
  fields_.m_status = L"Cont = " + std::to_wstring(fields_.m_cycleCount);
  Refresh();
  view_->AddReading(StatusReading{
      .time = exchange.Now(),
      .input = fields_.m_input,
      .output = fields_.m_output,
      .operatorName = fields_.m_operator,
      .rssi = quality.rssi,
      .ber = quality.ber,
      .dbm = quality.rssi ? SignalDbm(*quality.rssi) : std::nullopt,
  });
  return PollResult::Completed;
}

bool TestMode::OnDisconnectRelay() {
  return RelayCommand("distacco\r", L"Invio comando \"Distacco\" in corso ...\nAttendere",
                      L"Comando \"Distacco\" eseguito con successo", kJournalDisconnectRelay);
}

bool TestMode::OnRestoreRelay() {
  return RelayCommand("ripristino\r", L"Invio comando \"Ripristino\" in corso ...\nAttendere",
                      L"Comando \"Ripristino\" eseguito con successo", kJournalRestoreRelay);
}

bool TestMode::RelayCommand(std::string_view command, std::wstring_view busyText,
                            std::wstring_view successText, std::wstring_view journalName) {
  if (state_ != TestModeState::Idle) {
    return false;  // a reading or another relay command already runs
  }
  // Every button stays disabled until the outcome has been shown.
  SetState(TestModeState::RelayCommand);
  DeviceExchange& exchange = session_.Exchange();
  bool confirmed = false;
  {
    // The block ends this box's life before the outcome box opens.
    BusyBox busy(exchange, BusyOwner::TestModeDialog, busyText);
    const int result = exchange.SendCommand(command, kRelayTimeout, kReplyOk, Clear::No);
    // Both the link result and an OK in the reply are needed; anything else is shown and journaled
    // as an error.
    confirmed = result == kLinkDone && exchange.ReplyContains(kReplyOk);
  }
  exchange.DelayMs(kRelayPauseMs);
  exchange.PumpMessages();
  const std::wstring_view outcome = confirmed ? successText : L"Errore nell'esecuzione del comando";
  exchange.ShowMessage(kMbOk, outcome);
  // Each switch is a line of its own; the test mode's own line then tells
  // how the test mode ended, not the last switch.
  JournalStep(session_, journalName, outcome);
  exchange.ForgetOutcome();
  SetState(TestModeState::Idle);
  return confirmed;
}

bool TestMode::SaveReadings(const std::filesystem::path& file,
                            std::span<const StatusReading> readings) {
  // For a spreadsheet: the desktop's file is opened there, not by scripts.
  if (WriteFileAtomically(file, FormatSpreadsheetCsv(readings))) {
    return true;
  }
  session_.Exchange().ShowMessage(kMbIconWarning,
                                  L"Errore nel salvataggio del file CSV\n" + PathToWide(file));
  return false;
}

Outcome OnTestMode(DeviceSession& session) {
  OperationGuard guard(session);
  if (!guard.Acquired()) {
    return Outcome::Refused;
  }
  DeviceExchange& exchange = session.Exchange();
  BusyBox busy(exchange, BusyOwner::MainWindow, kBusyCommunicating);
  // The script-mode step of test mode: no pause after the probe, one before starting the script.
  if (exchange.ProbeScriptMode(ProbePause::No)) {
    busy.SetText(kBusyScriptMode);
  } else {
    exchange.DelayMs(kModePauseMs);
    if (exchange.SendCommand("AT#execscr\r", kExecScriptTimeout, kReplyStart, Clear::No) !=
        kLinkDone) {
      busy.Destroy();
      exchange.ShowMessage(kMbIconWarning, L"Errore nel passaggio al modo Script");
      return Outcome::Failed;
    }
    busy.SetText(L"Impostazione Tavio in modalità Script");
  }
  exchange.DelayMs(kModePauseMs);
  busy.Destroy();

  TestMode testMode(session);
  session.ShowTestModeResult(testMode);
  return testMode.Cancelled() ? Outcome::Failed : Outcome::Done;
}

}  // namespace tavio
