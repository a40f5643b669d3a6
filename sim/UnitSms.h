#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/DeviceState.h"
#include "sim/SmsNetwork.h"
#include "sms/SmsReassembly.h"

namespace tavio::sim {

// What a unit does with an SMS, as its configuration says (config.txt as
// the tool wrote it):
//   - only a caller of "numeri" is served, compared as numbers (a caller
//     written "3331234567" or "0039333..." is the sender "+39333...");
//   - the text is one of the four commands with $POD filled by the unit's
//     POD code, compared as a whole, capitals distinguished unless "case" is
//     "0";
//   - DISTACCO switches the relay on, RIPRISTINO off, RESET changes
//     nothing (its outcome is "ESEGUITO"), STATO I/O only reads;
//   - the reply is the command's "risposta" with $POD, $IN, $OUT and
//     $ESITO filled, the relay as the command left it.
struct UnitSmsAnswer {
  enum class Command { None, Disconnect, Restore, Status, Reset };
  Command command = Command::None;
  std::wstring reply;  // empty when nothing is sent back
  int relay = 0;       // the relay after the command
  std::string why;     // for the record when nothing is done: "caller not enabled", ...
};

UnitSmsAnswer AnswerUnitSms(std::string_view configText, std::wstring_view sender,
                            std::wstring_view text, int input, int relay);

// A configuration value by its key ("numeri =", ...): the rest of the first
// line that starts with it, blanks trimmed, in the code page of the file.
std::wstring ConfigValue(std::string_view configText, std::string_view key);

// The units of one tavio-sim process on the SMS network: each takes the
// parts sent to its SIM number, joins them, and answers into the sender's
// mailbox. A unit of --no-sms is not on the network.
class UnitsRadio {
 public:
  using Clock = std::chrono::steady_clock;
  struct Unit {
    DeviceState* state;
    bool onNetwork = true;
    std::string sender;  // of its answers; empty: its own number
  };

  UnitsRadio(std::filesystem::path networkFolder, std::vector<Unit> units);

  // Takes and answers what has come for every unit.
  void Poll();
  Clock::time_point NextPoll() const { return nextPoll_; }

 private:
  struct Receiver {
    Unit unit;
    SmsReassembler reassembler;
    std::uint8_t nextReference = 0;
  };
  void Serve(Receiver& receiver, const ReceivedSms& message);

  SmsMailboxes mailboxes_;
  std::vector<std::unique_ptr<Receiver>> receivers_;
  Clock::time_point nextPoll_ = Clock::now();
};

}  // namespace tavio::sim
