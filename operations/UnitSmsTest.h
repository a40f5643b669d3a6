#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "operations/DeviceSession.h"
#include "sms/SmsDefaults.h"
#include "sms/SmsStatusCheck.h"

namespace tavio {

// The over-the-air check of the unit on the session's port, as both front
// ends run it: the unit's SIM number as "Lettura informazioni Tavio" reads
// it, its configuration as "Lettura dati configurazione" reads it, its input
// and relay in one test-mode pass, then its status command by SMS and the
// wait for its answer. Nothing else is ever sent by SMS.

inline constexpr std::wstring_view kJournalSmsTest = L"Prova SMS";

// What a front end shows as the test goes on.
class UnitSmsTestObserver : public SmsCheckObserver {
 public:
  // The unit has been read: what the check asks of it. On the calling thread.
  virtual void UnitRead(const SmsStatusRequest& request) { (void)request; }
};

// Runs the check, whose wait may be long, and returns its outcome; a front
// end with a window runs it on a thread of its own so that the window is
// served and the operator can stop it. Empty: in place.
using SmsCheckRunner = std::function<SmsCheckOutcome(const std::function<SmsCheckOutcome()>&)>;

struct UnitSmsTestSettings {
  std::chrono::seconds timeout{kDefaultSmsTimeoutSeconds};
  std::chrono::milliseconds pollInterval = kSmsPollInterval;
};

struct UnitSmsTestResult {
  // How reading the unit ended; anything but Done: nothing was sent.
  Outcome reading = Outcome::Done;
  SmsCheckOutcome check;
  // "Prova SMS: OK" or what failed, as the journal line says it; empty when
  // the unit could not be read.
  std::wstring verdict;

  bool Ok() const { return reading == Outcome::Done && check.verdict == SmsCheckVerdict::Ok; }
};

// The modem must be ready (SmsModem::Prepare); `modemNumber` is its own
// number. The verdict is noted as the operation's outcome for its journal
// line. `stop`, when set, ends the wait; set before the send, nothing is sent.
UnitSmsTestResult RunUnitSmsTest(DeviceSession& session, SmsModem& modem,
                                 std::wstring_view modemNumber, const UnitSmsTestSettings& settings,
                                 UnitSmsTestObserver* observer = nullptr,
                                 const std::atomic<bool>* stop = nullptr,
                                 const SmsCheckRunner& runCheck = {});

// "12,3 s": the tenths with the comma an Italian reader expects.
std::wstring SmsSecondsText(double seconds);

}  // namespace tavio
