/*
 * Checks a unit by SMS: sends its status command, waits for a message from its SIM and compares
 * that with the expected reply. RunSmsStatusCheck opens an AnswerWatch, drops older messages,
 * sends, then alternates between looking in the mailbox and sleeping. The watches share one modem;
 * a single mutex guards the mailboxes, the last poll's time and its failure, and a poll made
 * through one watch fills the mailboxes of the others too. The comparison cuts the configured
 * reply into literals and placeholders and searches for a way to lay them over the answer.
 */
#include "sms/SmsStatusCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/PhoneNumber.h"

namespace tavio {
namespace {

// The mailbox of a sender: its number in international form, so that a
// unit's SIM read as "333..." meets its messages from "+39333...".
std::wstring SenderKey(std::wstring_view sender) {
  // Text that does not convert to an international number is its own key, so this never fails.
  return InternationalPhoneNumber(sender).value_or(std::wstring(sender));
}

std::wstring ReplaceAll(std::wstring text, std::wstring_view from, std::wstring_view to) {
  // The search goes on after the inserted text, so a value that itself contains `from` is not
  // replaced again and the loop ends.
  for (std::size_t at = text.find(from); at != std::wstring::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The placeholders the unit fills in its replies; the longer name first
// where one starts another.
constexpr std::array<std::wstring_view, 4> kPlaceholders = {L"$ESITO", L"$POD", L"$OUT", L"$IN"};

struct Segment {
  std::wstring text;
  bool placeholder = false;
};

// Cuts the reply at its placeholders: "$POD IN=$IN" gives "$POD", the literal " IN=" and "$IN". A
// "$" that starts none of the known names stays in the literal around it.
std::vector<Segment> SegmentsOf(std::wstring_view replyText) {
  std::vector<Segment> segments;
  std::wstring literal;
  for (std::size_t i = 0; i < replyText.size();) {
    const auto* name =
        std::find_if(kPlaceholders.begin(), kPlaceholders.end(),
                     [&](std::wstring_view p) { return replyText.substr(i).starts_with(p); });
    if (name == kPlaceholders.end()) {
      literal += replyText[i++];
      continue;
    }
    if (!literal.empty()) {
      segments.push_back({std::move(literal), false});
      // A moved-from string has no guaranteed content, so it is emptied before the next literal is
      // gathered.
      literal.clear();
    }
    segments.push_back({std::wstring(*name), true});
    i += name->size();
  }
  if (!literal.empty()) {
    segments.push_back({std::move(literal), false});
  }
  return segments;
}

// Reads `text` as the segments with each placeholder standing for some
// text: the values in `values` (by placeholder), tried first where the
// expected value of a placeholder fits. False when the text has another
// shape, or when the search takes too long for a person to care (a reply
// of one or two SMS never does).
class ReplyReader {
 public:
  ReplyReader(const std::vector<Segment>& segments, std::wstring_view text,
              const std::map<std::wstring, std::wstring>& expected, bool strict)
      : segments_(segments), text_(text), expected_(expected), strict_(strict) {}

  bool Read(std::map<std::wstring, std::wstring>& values) {
    // One slot per segment; a retry in Match overwrites the slot, so after a success the slots
    // hold the values of the path that matched.
    captured_.assign(segments_.size(), {});
    if (!Match(0, 0)) {
      return false;
    }
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      if (segments_[i].placeholder) {
        values.try_emplace(segments_[i].text, captured_[i]);
      }
    }
    return true;
  }

 private:
  // Backtracking search: lays the segments from `segment` on over the text from `at`, and returns
  // to try a longer value when the rest does not fit. For "$ESITO OK" and the answer "AB OK", the
  // value "A" fails because "B OK" does not start with " OK"; then "AB" fits and the text ends
  // with the last segment.
  bool Match(std::size_t segment, std::size_t at) {
    // The count covers the whole search, not one branch: past the limit each further call fails at
    // once and the recursion unwinds. It is not reset, so a reader serves for one Read.
    if (++steps_ > kMostSteps) {
      return false;
    }
    // All segments are used up; text left over after the last one means another shape.
    if (segment == segments_.size()) {
      return at == text_.size();
    }
    const Segment& s = segments_[segment];
    const std::wstring_view rest = text_.substr(at);
    if (!s.placeholder) {
      return rest.starts_with(s.text) && Match(segment + 1, at + s.text.size());
    }
    const auto known = expected_.find(s.text);
    if (known != expected_.end() && rest.starts_with(known->second)) {
      captured_[segment] = known->second;
      if (Match(segment + 1, at + known->second.size())) {
        return true;
      }
    }
    // In strict mode a placeholder with an expected value takes that value or nothing. One
    // without, such as $ESITO, still goes on to the free search below.
    if (strict_ && known != expected_.end()) {
      return false;
    }
    // Any other text of one character or more, the shortest first.
    for (std::size_t length = 1; length <= rest.size(); ++length) {
      captured_[segment] = std::wstring(rest.substr(0, length));
      if (Match(segment + 1, at + length)) {
        return true;
      }
    }
    return false;
  }

  static constexpr int kMostSteps = 200000;
  const std::vector<Segment>& segments_;
  std::wstring_view text_;
  const std::map<std::wstring, std::wstring>& expected_;
  bool strict_;
  std::vector<std::wstring> captured_;
  int steps_ = 0;
};

// A state that was not read gets no entry, and a missing entry is what lets ReplyReader and
// StatusReplyDifference accept any value for it.
std::map<std::wstring, std::wstring> ExpectedValues(const SmsStatusRequest& request) {
  std::map<std::wstring, std::wstring> values{{L"$POD", request.podCode}};
  if (request.input) {
    values.emplace(L"$IN", *request.input);
  }
  if (request.output) {
    values.emplace(L"$OUT", *request.output);
  }
  return values;
}

std::wstring Quoted(std::wstring_view text) {
  return L"\"" + std::wstring(text) + L"\"";
}

double SecondsBetween(std::chrono::system_clock::time_point from,
                      std::chrono::system_clock::time_point to) {
  const double seconds = std::chrono::duration<double>(to - from).count();
  // The system clock can be set back between the two readings, hence the floor at zero. 3.27 s
  // becomes 32.7, then 33, then 3.3.
  return std::round(std::max(seconds, 0.0) * 10) / 10;  // tenths: what a report shows
}

}  // namespace

SharedSmsModem::SharedSmsModem(SmsModem& modem, Clock& clock,
                               std::chrono::milliseconds pollInterval)
    : modem_(modem), clock_(clock), pollInterval_(pollInterval) {}

SharedSmsModem::AnswerWatch::AnswerWatch(SharedSmsModem& owner, std::wstring sender)
    : owner_(owner), key_(SenderKey(sender)) {
  const std::lock_guard lock(owner_.mutex_);
  // The empty mailbox marks the sender as awaited: the filter in PollLocked looks for its key in
  // this map.
  owner_.mailboxes_[key_];
}

SharedSmsModem::AnswerWatch::~AnswerWatch() {
  const std::lock_guard lock(owner_.mutex_);
  // Ends the waiting for this sender and discards messages not yet fetched.
  owner_.mailboxes_.erase(key_);
}

void SharedSmsModem::AnswerWatch::DropEarlierMessages() {
  const std::lock_guard lock(owner_.mutex_);
  // Polls whatever the interval says, so that messages still in the modem reach the mailbox and
  // are cleared with the rest.
  owner_.PollLocked();
  owner_.mailboxes_[key_].clear();
}

std::optional<ReceivedSms> SharedSmsModem::AnswerWatch::NextMessage() {
  const std::lock_guard lock(owner_.mutex_);
  // The last poll time is shared, so a poll just made through another watch counts here and the
  // modem is not asked again.
  if (!owner_.lastPoll_ || owner_.clock_.Now() - *owner_.lastPoll_ >= owner_.pollInterval_) {
    owner_.PollLocked();
  }
  std::deque<ReceivedSms>& mailbox = owner_.mailboxes_[key_];
  if (mailbox.empty()) {
    return std::nullopt;
  }
  ReceivedSms message = std::move(mailbox.front());
  mailbox.pop_front();
  return message;
}

std::wstring SharedSmsModem::AnswerWatch::LastPollFailure() const {
  const std::lock_guard lock(owner_.mutex_);
  return owner_.lastPollFailure_;
}

SmsSendResult SharedSmsModem::Send(std::wstring_view destination, std::wstring_view text) {
  // Held for the whole send, so no poll or other send through this object can come in between.
  const std::lock_guard lock(mutex_);
  return modem_.Send(destination, text);
}

std::chrono::milliseconds SharedSmsModem::UntilNextPoll() {
  const std::lock_guard lock(mutex_);
  if (!lastPoll_) {
    return std::chrono::milliseconds(0);
  }
  const auto due = *lastPoll_ + pollInterval_;
  const auto now = clock_.Now();
  // Rounded up, so that a waiter does not wake just before the poll is due: 0.4 ms left gives 1
  // ms, not 0.
  return due > now ? std::chrono::ceil<std::chrono::milliseconds>(due - now)
                   : std::chrono::milliseconds(0);
}

void SharedSmsModem::PollLocked() {
  // Set before the modem is asked, so a poll that reports a failure also waits a full interval
  // before the next try.
  lastPoll_ = clock_.Now();
  SmsPollResult polled = modem_.Poll([this](std::wstring_view sender) {
    // Only numbers are awaited: a sender's name is never a unit.
    return InternationalPhoneNumber(sender) && mailboxes_.contains(SenderKey(sender));
  });
  lastPollFailure_ = polled.failure;
  for (ReceivedSms& message : polled.whole) {
    // Added at the back while NextMessage takes from the front, so messages are handed out in the
    // order they were taken.
    mailboxes_[SenderKey(message.sender)].push_back(std::move(message));
  }
}

std::optional<std::wstring> StateDigit(std::wstring_view testModeText) {
  if (testModeText == L"ALTO" || testModeText == L"PRESENTE") {
    return L"1";
  }
  if (testModeText == L"BASSO" || testModeText == L"ASSENTE") {
    return L"0";
  }
  return std::nullopt;
}

std::wstring StatusCommandText(const SmsStatusRequest& request) {
  return ReplaceAll(request.statusCommand, L"$POD", request.podCode);
}

std::wstring ExpectedStatusReply(const SmsStatusRequest& request) {
  std::wstring text;
  const std::map<std::wstring, std::wstring> values = ExpectedValues(request);
  for (const Segment& segment : SegmentsOf(request.statusReply)) {
    const auto value = values.find(segment.text);
    // The flag is tested too, so that literal text is never looked up as a name.
    text += segment.placeholder && value != values.end() ? value->second : segment.text;
  }
  return text;
}

std::wstring StatusReplyDifference(const SmsStatusRequest& request, std::wstring_view answer) {
  const std::vector<Segment> segments = SegmentsOf(request.statusReply);
  const std::map<std::wstring, std::wstring> expected = ExpectedValues(request);
  std::map<std::wstring, std::wstring> values;
  // The strict pass decides whether the answer is right; the loose pass after it only finds out
  // what to report. For the reply "$POD IN=$IN" with "A1" and "1", the answer "A1 IN=0" fails the
  // first, and the second reads $IN as "0", giving: $IN "0" invece di "1".
  if (ReplyReader(segments, answer, expected, true).Read(values)) {
    return {};
  }
  values.clear();
  if (!ReplyReader(segments, answer, expected, false).Read(values)) {
    return L"testo diverso da quello atteso (" + Quoted(ExpectedStatusReply(request)) + L")";
  }
  std::wstring difference;
  for (const auto& [name, value] : values) {
    const auto wanted = expected.find(name);
    if (wanted == expected.end() || wanted->second == value) {
      continue;
    }
    difference += (difference.empty() ? L"" : L", ") + name + L" " + Quoted(value) +
                  L" invece di " + Quoted(wanted->second);
  }
  return difference;
}

SmsCheckOutcome RunSmsStatusCheck(SharedSmsModem& modem, const SmsStatusRequest& request,
                                  SmsCheckObserver* observer, const std::atomic<bool>* stop) {
  SmsCheckObserver silent;
  SmsCheckObserver& show = observer != nullptr ? *observer : silent;
  SmsCheckOutcome outcome;
  outcome.sent = StatusCommandText(request);
  // This return and the one after a failed send leave the verdict at its default, NotSent.
  if (!InternationalPhoneNumber(request.simNumber)) {
    outcome.text =
        L"non inviato: numero SIM del Tavio non valido (" + Quoted(request.simNumber) + L")";
    return outcome;
  }

  Clock& clock = modem.TheClock();
  SharedSmsModem::AnswerWatch watch(modem, request.simNumber);
  // Must come before the send: done later, it could drop the very answer being waited for.
  watch.DropEarlierMessages();
  const auto start = clock.Now();
  const SmsSendResult sent = modem.Send(request.simNumber, outcome.sent);
  if (!sent.sent) {
    outcome.text = L"non inviato: " + sent.failure;
    outcome.seconds = SecondsBetween(start, clock.Now());
    return outcome;
  }
  show.Sent(request.simNumber, outcome.sent, sent.parts);

  // Counted from before the send, so the time the modem takes to send uses up part of the
  // time-out.
  const auto deadline = start + request.timeout;
  // A countdown a person can follow, and a stop seen within a second.
  const auto step =
      std::min<std::chrono::milliseconds>(modem.PollInterval(), std::chrono::seconds(1));
  for (;;) {
    // Looked at before the deadline and the stop, so an answer found on the last round still
    // counts. The first message settles the verdict, even when it differs.
    if (auto message = watch.NextMessage()) {
      outcome.seconds = SecondsBetween(start, clock.Now());
      outcome.answer = message->text;
      const std::wstring difference = StatusReplyDifference(request, message->text);
      show.Answered(message->text, difference);
      outcome.verdict = difference.empty() ? SmsCheckVerdict::Ok : SmsCheckVerdict::Differs;
      outcome.text = difference.empty() ? L"OK" : L"risposta diversa: " + difference;
      return outcome;
    }
    const auto now = clock.Now();
    if (now >= deadline || (stop != nullptr && *stop)) {
      outcome.verdict = SmsCheckVerdict::NoAnswer;
      outcome.seconds = SecondsBetween(start, now);
      // When the time has run out and a stop is set as well, the time-out is what gets reported.
      outcome.text = now >= deadline ? L"nessuna risposta entro " +
                                           std::to_wstring(request.timeout.count()) + L" s"
                                     : L"fermato dall'operatore in attesa della risposta";
      if (const std::wstring failure = watch.LastPollFailure(); !failure.empty()) {
        outcome.text += L" (" + failure + L")";
      }
      return outcome;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    show.Waiting(std::chrono::ceil<std::chrono::seconds>(left));
    // Until the next poll is due, whichever port polls; a poll just due
    // is made by the next look.
    const auto untilPoll = std::max(modem.UntilNextPoll(), std::chrono::milliseconds(1));
    // The nearest event wins: with 5000 ms left, a step of 1000 and a poll due in 300, it sleeps
    // 300 ms.
    clock.DelayMs(static_cast<std::uint32_t>(std::min({left, step, untilPoll}).count()));
  }
}

bool CallersInclude(std::wstring_view callers, std::wstring_view number) {
  while (!callers.empty()) {
    // Without a further ";" find gives npos, which min turns into the length, so the last number
    // needs no separator after it.
    const std::size_t end = std::min(callers.find(L';'), callers.size());
    if (SamePhoneNumber(callers.substr(0, end), number)) {
      return true;
    }
    // Takes the separator along, but no more than is there: "12;34" loses 3 characters, then the
    // remaining "34" loses 2 and the loop ends.
    callers.remove_prefix(std::min(end + 1, callers.size()));
  }
  return false;
}

}  // namespace tavio
