#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "link/Clock.h"
#include "sms/SmsModem.h"

namespace tavio {

// The over-the-air check of one unit: its status command goes by SMS to its
// SIM, and its status reply must come back from that SIM.

// One modem for the units of several ports. One lock rather than a thread
// of its own: each port already runs on its own thread and waits for its
// answer anyway, so the lock gives each send and each poll its turn, in
// order, and whichever waiter finds a poll due polls for all and puts each
// message taken in its sender's mailbox. There is no thread to start, to
// stop or to outlive an error, and a test drives it on one thread.
class SharedSmsModem {
 public:
  // `pollInterval`: how often the received messages are listed while some
  // answer is awaited (new-message indications are not relied on).
  SharedSmsModem(SmsModem& modem, Clock& clock, std::chrono::milliseconds pollInterval);
  SharedSmsModem(const SharedSmsModem&) = delete;
  SharedSmsModem& operator=(const SharedSmsModem&) = delete;

  // Messages from `sender` are taken (and deleted from the modem) while it
  // is awaited, from the construction to the end of its AnswerWatch; those
  // of other senders stay in the modem.
  class AnswerWatch {
   public:
    AnswerWatch(SharedSmsModem& owner, std::wstring sender);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // Polls now and drops what the sender sent before: an answer to an
    // earlier check is no answer to this one.
    void DropEarlierMessages();
    // Polls when the interval has passed since the last poll; the oldest
    // whole message of the sender taken so far.
    std::optional<ReceivedSms> NextMessage();
    // Why the last poll could not list or delete, in Italian; empty when it
    // could.
    std::wstring LastPollFailure() const;

   private:
    SharedSmsModem& owner_;
    std::wstring key_;
  };

  // Every part of `text` to `destination`, after the sends queued before it.
  SmsSendResult Send(std::wstring_view destination, std::wstring_view text);

  Clock& TheClock() { return clock_; }
  std::chrono::milliseconds PollInterval() const { return pollInterval_; }
  // How long until the next poll is due, whichever port makes it: a port
  // waiting for its answer wakes then, and finds in its mailbox what that
  // poll took for it rather than a whole interval later.
  std::chrono::milliseconds UntilNextPoll();

 private:
  // With the lock held.
  void PollLocked();

  SmsModem& modem_;
  Clock& clock_;
  std::chrono::milliseconds pollInterval_;
  std::mutex mutex_;
  std::map<std::wstring, std::deque<ReceivedSms>> mailboxes_;  // by sender, international form
  std::optional<std::chrono::system_clock::time_point> lastPoll_;
  std::wstring lastPollFailure_;
};

// What the check asks of one unit, from its configuration and test mode.
struct SmsStatusRequest {
  std::wstring simNumber;      // the unit's SIM, as "Lettura informazioni Tavio" reads it
  std::wstring podCode;        // "codice POD"
  std::wstring statusCommand;  // "comando stato"
  std::wstring statusReply;    // "risposta stato"
  bool caseSensitive = true;   // "case"
  // $IN and $OUT as the unit fills them (one digit, as test mode read the
  // input and the relay); none: any value passes.
  std::optional<std::wstring> input;
  std::optional<std::wstring> output;
  std::chrono::seconds timeout{120};
};

enum class SmsCheckVerdict { Ok, NotSent, NoAnswer, Differs };

struct SmsCheckOutcome {
  SmsCheckVerdict verdict = SmsCheckVerdict::NotSent;
  // "OK", or what failed, in Italian ("non inviato: ...", "nessuna risposta
  // entro 120 s", "risposta diversa: ...").
  std::wstring text;
  std::wstring sent;                   // the command text
  std::optional<std::wstring> answer;  // the answer's text, when one came
  double seconds = 0;                  // from the send to the answer, or to the end
};

// What a front end shows as the check goes on; every call on the thread
// that runs the check.
class SmsCheckObserver {
 public:
  virtual ~SmsCheckObserver() = default;
  virtual void Sent(std::wstring_view number, std::wstring_view text, int parts) {
    (void)number, (void)text, (void)parts;
  }
  // About once a second while waiting: the seconds left.
  virtual void Waiting(std::chrono::seconds left) { (void)left; }
  // `difference` is empty when the answer is right.
  virtual void Answered(std::wstring_view text, std::wstring_view difference) {
    (void)text, (void)difference;
  }
};

// $IN and $OUT of a test-mode reading: "1" for "ALTO" and "PRESENTE", "0"
// for "BASSO" and "ASSENTE", none for "N/A".
std::optional<std::wstring> StateDigit(std::wstring_view testModeText);

// The status command as the unit matches it: $POD replaced by the POD code.
// It goes as written, which the unit matches with "case" on and off alike.
std::wstring StatusCommandText(const SmsStatusRequest& request);

// The status reply the unit should send; a placeholder whose value is not
// known stays in it.
std::wstring ExpectedStatusReply(const SmsStatusRequest& request);

// How `answer` differs from the expected status reply, in Italian; empty
// when it is right: the reply's text with $POD the POD code and $IN, $OUT
// the expected states (any, where they are not known).
std::wstring StatusReplyDifference(const SmsStatusRequest& request, std::wstring_view answer);

// Sends the unit's status command and waits for its status reply from its
// SIM until the time-out, or until `stop` is set.
SmsCheckOutcome RunSmsStatusCheck(SharedSmsModem& modem, const SmsStatusRequest& request,
                                  SmsCheckObserver* observer = nullptr,
                                  const std::atomic<bool>* stop = nullptr);

// True when `callers` ("numeri": numbers joined by ";") holds `number`,
// compared as numbers: "3331234567", "00393331234567" and "+393331234567"
// are one number.
bool CallersInclude(std::wstring_view callers, std::wstring_view number);

}  // namespace tavio
