/*
 * Plays the SMS side of the units: takes the parts waiting in their mailboxes, puts messages
 * together and answers those that match a command in the unit's configuration. Poll feeds each
 * receiver's reassembler and calls Serve for a completed message; Serve asks AnswerUnitSms what to
 * do, then logs, stores the relay, saves the state and posts the reply. AnswerUnitSms itself
 * changes nothing: it works from the configuration text and the values passed to it, and returns
 * the new relay value for Serve to store.
 */
#include "sim/UnitSms.h"

#include <fstream>

#include "base/CodePage.h"
#include "base/PhoneNumber.h"
#include "sms/SmsPdu.h"

namespace tavio::sim {

namespace {

std::wstring_view Trimmed(std::wstring_view text) {
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// Capitals of the Latin letters the code page has: the unit's own folding
// when "case" is off.
wchar_t Folded(wchar_t c) {
  // Small and capital letters lie 0x20 apart in both ranges, so 0xE8 (è) becomes 0xC8 (È). 0xF7 is
  // the division sign, which would otherwise turn into the multiplication sign.
  if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
    return static_cast<wchar_t>(c - 0x20);
  }
  return c;
}

bool SameText(std::wstring_view a, std::wstring_view b, bool caseSensitive) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (caseSensitive ? a[i] != b[i] : Folded(a[i]) != Folded(b[i])) {
      return false;
    }
  }
  return true;
}

// Fills $POD, $IN, $OUT and $ESITO; any other "$" stays as it is.
std::wstring Filled(std::wstring_view text, std::wstring_view pod, int input, int relay,
                    std::wstring_view outcome) {
  // No name here begins another, so their order does not matter. Case must match, so "$pod" stays
  // as text.
  const std::pair<std::wstring_view, std::wstring> values[] = {
      {L"$ESITO", std::wstring(outcome)},
      {L"$POD", std::wstring(pod)},
      {L"$OUT", std::to_wstring(relay)},
      {L"$IN", std::to_wstring(input)},
  };
  std::wstring filled;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    // A value put in is not searched again, as the scan goes on behind the name. With input 1,
    // "$IN/$INX" becomes "1/1X".
    for (const auto& [name, value] : values) {
      if (text.substr(at).starts_with(name)) {
        filled += value;
        at += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      filled += text[at++];
    }
  }
  return filled;
}

}  // namespace

// The first line that starts with the key wins, and the key has to bring its own " =". A missing
// line and an empty value both give an empty string. With CRLF line ends the scan sees an empty
// line between the two characters, which does no harm.
std::wstring ConfigValue(std::string_view configText, std::string_view key) {
  for (std::size_t at = 0; at < configText.size();) {
    const std::size_t end = std::min(configText.find_first_of("\r\n", at), configText.size());
    const std::string_view line = configText.substr(at, end - at);
    if (line.starts_with(key)) {
      // Trimmed returns a view into the temporary from AnsiToWide, so the copy has to be made in
      // this same expression.
      return std::wstring(Trimmed(AnsiToWide(line.substr(key.size()))));
    }
    at = end + 1;
  }
  return {};
}

UnitSmsAnswer AnswerUnitSms(std::string_view configText, std::wstring_view sender,
                            std::wstring_view text, int input, int relay) {
  UnitSmsAnswer answer;
  answer.relay = relay;
  const std::wstring callers = ConfigValue(configText, "numeri =");
  bool enabled = false;
  // The "<=" lets the loop run once on an empty list and once more after a trailing ";"; the empty
  // test below passes over the blank entry this gives.
  for (std::size_t at = 0; at <= callers.size();) {
    const std::size_t end = std::min(callers.find(L';', at), callers.size());
    const std::wstring_view caller = Trimmed(std::wstring_view(callers).substr(at, end - at));
    enabled = enabled || (!caller.empty() && SamePhoneNumber(caller, sender));
    at = end + 1;
  }
  if (!enabled) {
    answer.why = "caller not enabled";
    return answer;
  }
  const std::wstring pod = ConfigValue(configText, "codice POD =");
  // Nothing but the value 0 turns case off; a configuration without the line compares strictly.
  const bool caseSensitive = ConfigValue(configText, "case =") != L"0";
  const struct {
    UnitSmsAnswer::Command command;
    std::string_view commandKey;
    std::string_view replyKey;
  } commands[] = {
      {UnitSmsAnswer::Command::Disconnect, "comando distacco =", "risposta distacco ="},
      {UnitSmsAnswer::Command::Restore, "comando ripristino =", "risposta ripristino ="},
      {UnitSmsAnswer::Command::Status, "comando stato =", "risposta stato ="},
      {UnitSmsAnswer::Command::Reset, "comando reset =", "risposta reset ="},
  };
  for (const auto& c : commands) {
    // Filled with the relay as it stands before the command; $ESITO has no outcome to show yet and
    // becomes empty.
    const std::wstring expected =
        Filled(ConfigValue(configText, c.commandKey), pod, input, relay, L"");
    // A command with no text configured is off; otherwise an empty SMS would trigger it.
    if (expected.empty() || !SameText(text, expected, caseSensitive)) {
      continue;
    }
    answer.command = c.command;
    // Status and Reset fall through both tests and leave the relay as it was.
    if (c.command == UnitSmsAnswer::Command::Disconnect) {
      answer.relay = 1;
    } else if (c.command == UnitSmsAnswer::Command::Restore) {
      answer.relay = 0;
    }
    // Uses answer.relay, the value after the command, so "$OUT" in the reply to a disconnect reads
    // 1 even when relay came in as 0.
    answer.reply =
        Filled(ConfigValue(configText, c.replyKey), pod, input, answer.relay, L"ESEGUITO");
    return answer;
  }
  answer.why = "not a command";
  return answer;
}

UnitsRadio::UnitsRadio(std::filesystem::path networkFolder, std::vector<Unit> units)
    : mailboxes_(std::move(networkFolder)) {
  for (const Unit& unit : units) {
    auto receiver = std::make_unique<Receiver>();
    receiver->unit = unit;
    receivers_.push_back(std::move(receiver));
  }
}

void UnitsRadio::Poll() {
  nextPoll_ = Clock::now() + kMailboxPollInterval;
  for (const std::unique_ptr<Receiver>& receiver : receivers_) {
    // Read anew at each poll, so a number changed in the state moves the unit to the other
    // mailbox.
    const std::wstring number = AnsiToWide(receiver->unit.state->number);
    for (const NetworkPart& part : mailboxes_.Take(number)) {
      // Checked after Take, so the parts are already out of the mailbox and do not wait there for
      // the SIM to return.
      if (!receiver->unit.onNetwork) {
        continue;  // its SIM is off the network: lost
      }
      const DeliverDecoding decoding = DecodeDeliver(part.pdu);
      if (!decoding.message) {
        continue;
      }
      // Add gives a message once its parts are complete. Each receiver has its own reassembler, so
      // parts meant for two units do not mix.
      if (const auto whole = receiver->reassembler.Add(*decoding.message)) {
        Serve(*receiver, *whole);
      }
    }
  }
}

void UnitsRadio::Serve(Receiver& receiver, const ReceivedSms& message) {
  DeviceState& state = *receiver.unit.state;
  const UnitSmsAnswer answer =
      AnswerUnitSms(state.Config(), message.sender, message.text, state.input, state.relay);
  // Written for ignored messages too, with the reason; the state and its own log change for a
  // recognised command alone.
  std::ofstream record(state.Folder() / "sms.log", std::ios::app | std::ios::binary);
  record << "from " << WideToUtf8(message.sender) << ": " << WideToUtf8(message.text) << " -> "
         << (answer.reply.empty() ? "ignored (" + answer.why + ")"
                                  : "answered: " + WideToUtf8(answer.reply))
         << "\n";
  if (answer.command == UnitSmsAnswer::Command::None) {
    return;
  }
  // Indexed by the numeric value of Command, so the names must keep the order of its enumerators.
  constexpr const char* kNames[] = {"", "DISTACCO", "RIPRISTINO", "STATO I/O", "RESET"};
  state.relay = answer.relay;
  state.Save();
  state.AppendLog("SMS da " + WideToAnsi(message.sender) + ": " + WideToAnsi(message.text));
  state.AppendLog(std::string(kNames[static_cast<int>(answer.command)]) + " eseguito - Input=" +
                  std::to_string(state.input) + " - Output=" + std::to_string(state.relay));
  // The reply comes from the unit's sender number when it has one, else from the SIM's own, in
  // international form where the number can be read as one.
  const std::wstring number =
      AnsiToWide(receiver.unit.sender.empty() ? state.number : receiver.unit.sender);
  const std::wstring self = InternationalPhoneNumber(number).value_or(number);
  // A long reply becomes several PDUs under one reference; counting it up for each reply lets the
  // recipient keep the parts of two replies apart.
  const DeliverEncoding reply = EncodeDeliver(self, answer.reply,
                                              {.serviceCentre = std::wstring(kNetworkServiceCentre),
                                               .timeStamp = NetworkTimeStamp(),
                                               .concatenationReference = receiver.nextReference++});
  for (const std::string& pdu : reply.pdus) {
    mailboxes_.Post({self, message.sender, pdu});
  }
}

}  // namespace tavio::sim
