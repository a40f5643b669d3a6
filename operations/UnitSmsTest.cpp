/*
 * Reads the unit through the session, then checks that it answers its status command by SMS. For
 * the reading, the session's results go to an object that captures them instead of showing
 * dialogs, and each of the three operations runs only if the one before ended Done. The captured
 * values and the configuration become the SMS request. Whether the check ran or was held back, its
 * text becomes the verdict noted for the journal.
 */
#include "operations/UnitSmsTest.h"

#include <cstdio>
#include <optional>

#include "config/ConfigText.h"
#include "link/Clock.h"
#include "operations/DeviceInfo.h"
#include "operations/ReadConfig.h"
#include "operations/TestMode.h"

namespace tavio {
namespace {

// Takes what the three readings give instead of showing it: the SIM number
// text, the configuration (already in the caller's data) and one pass of
// test mode.
class ReadingsTaken final : public ResultViews {
 public:
  void ShowConfigDialog(ConfigData&) override {}
  void ShowInfoDialog(const std::wstring&, std::wstring& simNumberText) override {
    simNumberText_ = simNumberText;
  }
  // Runs a single pass instead of the dialog's loop. Input and output stay unset unless the pass
  // completed without a cancel, so a partial reading never reaches the request.
  void ShowTestModeDialog(TestMode& testMode) override {
    testMode.OnInitDialog();
    if (testMode.PollDevice() == PollResult::Completed && !testMode.Cancelled()) {
      input_ = StateDigit(testMode.Fields().m_input);
      output_ = StateDigit(testMode.Fields().m_output);
    }
  }

  const std::wstring& SimNumberText() const { return simNumberText_; }
  const std::optional<std::wstring>& Input() const { return input_; }
  const std::optional<std::wstring>& Output() const { return output_; }

 private:
  std::wstring simNumberText_;
  std::optional<std::wstring> input_;
  std::optional<std::wstring> output_;
};

// Gives the front end's results back when the readings end, however they end.
class ResultsTaken {
 public:
  ResultsTaken(DeviceSession& session, ResultViews& views) : session_(session) {
    // The session is given a bare pointer, so the views must outlive this object; in
    // RunUnitSmsTest they are declared first and so destroyed later.
    session_.TakeResults(&views);
  }
  ~ResultsTaken() { session_.TakeResults(nullptr); }
  ResultsTaken(const ResultsTaken&) = delete;
  ResultsTaken& operator=(const ResultsTaken&) = delete;

 private:
  DeviceSession& session_;
};

}  // namespace

UnitSmsTestResult RunUnitSmsTest(DeviceSession& session, SmsModem& modem,
                                 std::wstring_view modemNumber, const UnitSmsTestSettings& settings,
                                 UnitSmsTestObserver* observer, const std::atomic<bool>* stop,
                                 const SmsCheckRunner& runCheck) {
  UnitSmsTestResult result;
  ReadingsTaken readings;
  ConfigData config;
  ConfigText configText;
  {
    // The inner scope hands the results back before the possibly long SMS wait, and also when a
    // reading fails and the function returns early.
    ResultsTaken taken(session, readings);
    result.reading = OnDeviceInfo(session);
    if (result.reading == Outcome::Done) {
      result.reading = OnReadConfig(session, config, configText);
    }
    if (result.reading == Outcome::Done) {
      result.reading = OnTestMode(session);
    }
  }
  if (result.reading != Outcome::Done) {
    return result;
  }

  // Only the exact text "0" turns case sensitivity off; an empty or different value leaves it on.
  const SmsStatusRequest request{
      .simNumber = ParseSimNumber(readings.SimNumberText()).simNumber,
      .podCode = config.PodCode,
      .statusCommand = config.StatusCommand,
      .statusReply = config.StatusReply,
      .caseSensitive = config.CaseSensitive != L"0",
      .input = readings.Input(),
      .output = readings.Output(),
      .timeout = settings.timeout,
  };
  if (observer != nullptr) {
    observer->UnitRead(request);
  }

  // A stop asked while the unit was read: nothing goes out. The unit
  // ignores commands from callers it does not know: the tool never adds the
  // modem's number by itself.
  if (stop != nullptr && *stop) {
    result.check.text = L"fermato dall'operatore prima dell'invio";
  } else if (!CallersInclude(config.Callers, modemNumber)) {
    result.check.text = L"non inviato: il numero del modem " + std::wstring(modemNumber) +
                        L" non è tra i chiamanti abilitati del Tavio (numeri), che ignorerebbe "
                        L"il comando";
  } else {
    // The lambda refers to this function's locals, so a runner that uses another thread must wait
    // for it to finish before returning. The clock and modem wrapper live inside it and last
    // exactly as long as the check.
    const auto check = [&] {
      SteadyClock clock;
      SharedSmsModem shared(modem, clock, settings.pollInterval);
      return RunSmsStatusCheck(shared, request, observer, stop);
    };
    result.check = runCheck ? runCheck(check) : check();
  }
  result.verdict = std::wstring(kJournalSmsTest) + L": " + result.check.text;
  session.Exchange().NoteOutcome(result.verdict);
  return result;
}

// For 12.34 snprintf gives "12.3", and the loop turns the point into a comma: "12,3 s". A locale
// that already prints a comma passes through unchanged.
std::wstring SmsSecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  std::wstring shown;
  for (const char c : std::string_view(text)) {
    shown += c == '.' ? L',' : static_cast<wchar_t>(c);
  }
  return shown + L" s";
}

}  // namespace tavio
