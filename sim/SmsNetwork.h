#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "sim/SimOptions.h"
#include "sms/SmsPdu.h"

namespace tavio::sim {

// The cellular network between the modem simulator and the simulated units.
//
// The modem and the units run in separate processes (one tavio-sim a port),
// so they meet in a folder (--sms-net DIR) with a mailbox for each SIM
// number: a part of an SMS is a small file, written aside and renamed into
// the recipient's mailbox, so a reader never sees half of one; each process
// takes the files of its own numbers as they come, oldest first. A folder
// needs no process of its own, survives any of them being killed and lets a
// test read what is in flight.

// One SMS, or one part of a concatenated one, on its way.
struct NetworkPart {
  std::wstring from;  // the sender's number as the network gives it (international)
  std::wstring to;
  std::string pdu;  // the SMS-DELIVER its recipient lists, hex
};

// The mailbox folder's name for a number: its digits in international form
// ("393330000001" for "+39 333 0000001", "3330000001" or "00393330000001");
// a text that is no phone number keeps its letters and digits.
std::string MailboxName(std::wstring_view number);

class SmsMailboxes {
 public:
  // Creates the folder when missing. Throws std::runtime_error when it cannot.
  explicit SmsMailboxes(std::filesystem::path folder);

  // Drops `part` into its recipient's mailbox; false when the folder takes
  // nothing (gone, full): the part is lost, as a network loses one.
  bool Post(const NetworkPart& part);
  // The parts waiting for `number`, oldest first, taken out of the mailbox.
  std::vector<NetworkPart> Take(std::wstring_view number);

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::uint64_t sequence_ = 0;
};

// The centre every SMS of the network passes, as its recipient's list shows it.
inline constexpr std::wstring_view kNetworkServiceCentre = L"+393470000000";

// The centre's time stamp of an SMS handed over now: the local time and its
// offset from UTC.
SmsTimeStamp NetworkTimeStamp();

// How often a process looks into its mailboxes.
inline constexpr std::chrono::milliseconds kMailboxPollInterval{10};

// Which parts a network fault touches (--net-lose WHO[:N] and the others).
struct PartSelector {
  enum class Who { All, Sent, Received, Number };
  Who who = Who::All;
  std::wstring number;  // for Who::Number: parts from this number
  int partNumber = 0;   // the N-th part of a concatenated message; 0: every part

  friend bool operator==(const PartSelector&, const PartSelector&) = default;
};

// "all", "sent" (what the modem sends), "received" (what it is sent) or a
// phone number (what that number sends), then ":N" for one part number;
// nullopt when it is none of these.
std::optional<PartSelector> ParsePartSelector(std::string_view text);

// The faults the network applies to each part between the modem and a unit
// (every option here is the modem's: all traffic passes it). Pure: fed the
// parts and the time, it says what arrives when.
class FaultyNetwork {
 public:
  using Clock = std::chrono::steady_clock;
  // Told what happens to each part ("lost", "duplicated", ...), for network.log.
  using Recorder = std::function<void(std::string_view event)>;

  FaultyNetwork(const SimOptions& options, Recorder recorder = {});

  // A part enters the network at `now`; `sentByModem` tells its direction.
  void Put(NetworkPart part, bool sentByModem, Clock::time_point now);
  // The parts that arrive by `now`, in the order they arrive.
  std::vector<NetworkPart> TakeDue(Clock::time_point now);
  // When the next one arrives; none while the network is empty.
  std::optional<Clock::time_point> NextDue() const;

 private:
  struct InFlight {
    Clock::time_point due;
    std::uint64_t order = 0;
    NetworkPart part;
  };
  // A concatenated message held back to hand its parts over last first.
  using MessageKey = std::tuple<std::wstring, std::wstring, std::uint16_t, std::uint8_t>;
  struct HeldMessage {
    std::map<std::uint8_t, InFlight> parts;
    std::uint8_t total = 0;
  };

  bool Selects(const PartSelector& selector, const NetworkPart& part, int partNumber,
               bool sentByModem) const;
  bool SelectsAny(const std::vector<PartSelector>& selectors, const NetworkPart& part,
                  int partNumber, bool sentByModem) const;
  void Schedule(InFlight flight);
  void Record(std::string_view what, const NetworkPart& part, int partNumber, int total);

  int delayMs_ = 0;
  std::vector<std::pair<PartSelector, int>> delayOn_;
  std::vector<PartSelector> lose_;
  std::vector<PartSelector> duplicate_;
  std::vector<PartSelector> reorder_;
  Recorder recorder_;
  std::vector<InFlight> inFlight_;
  std::map<MessageKey, HeldMessage> held_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace tavio::sim
