#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Server.h"
#include "sim/SimOptions.h"
#include "sim/SmsNetwork.h"

namespace tavio::sim {

// A GSM modem in PDU mode (TS 27.005, TS 27.007) on the SMS network: what
// tavio-sim --modem answers on its pseudo-terminal. Every reply ends in a
// final result code (OK, ERROR, +CMS ERROR: n, +CME ERROR: n), information
// lines framed by CR LF as with ATV1; ATE1 (the default) echoes each command.
// Sends go into the network through its faults; what the network brings is
// kept in the message store ("SM", indexes from 1) until deleted.
class Modem : public PortPeer {
 public:
  using Clock = std::chrono::steady_clock;
  // Told each command line as it arrives, and each network event.
  using Recorder = std::function<void(std::string_view line)>;

  // `mailboxes` may be null: a modem with no network (sends vanish).
  Modem(const SimOptions& options, SmsMailboxes* mailboxes, Recorder commands = {},
        Recorder network = {});

  std::vector<Output> Receive(std::string_view bytes) override;
  std::vector<Output> Due() override;
  std::optional<Clock::time_point> NextDue() const override;

  struct StoredMessage {
    int index = 0;
    int status = 0;  // <stat>: 0 received unread, 1 received read
    std::string pdu;
  };
  const std::vector<StoredMessage>& Store() const { return store_; }

  // The store's size, as +CPMS tells it.
  static constexpr int kStoreCapacity = 50;

 private:
  std::string Command(std::string_view command);
  std::string Basic(std::string_view command);
  std::string Extended(std::string_view name, std::string_view rest);
  std::string StartSend(std::string_view arguments);
  std::string FinishSend(std::string_view pdu);
  std::string List(std::string_view arguments);
  std::string Read(std::string_view arguments);
  std::string Delete(std::string_view arguments);
  std::string MessageStorage(std::string_view arguments);
  std::string CmsError(int code) const;
  std::string CmeError(int code) const;
  std::string Info(std::string_view line) const;
  bool SimReady() const { return simPin_ == "READY"; }
  bool Registered() const { return options_.registration == 1 || options_.registration == 5; }
  void Arrive(const NetworkPart& part, std::vector<Output>& out);
  void StrayAfterFirstSend();
  // The PDUs of `text` from `sender`, one not the device, as the network
  // delivers them (each message its own concatenation reference).
  std::vector<std::string> FromOtherSender(const std::wstring& sender, const std::string& text);

  const SimOptions& options_;
  SmsMailboxes* mailboxes_;
  Recorder commands_;
  Recorder network_;
  FaultyNetwork faults_;
  std::wstring ownNumber_;
  std::string serviceCentre_;
  std::string simPin_;
  bool echo_ = true;
  int cmee_ = 1;
  int cnmiMt_ = 0;
  int registrationReport_[3] = {0, 0, 0};  // <n> of +CREG, +CGREG, +CEREG
  std::string line_;
  bool skipLf_ = false;
  // While a PDU is typed after "> ": the <length> given.
  std::optional<int> sendLength_;
  std::string pdu_;
  int sends_ = 0;
  int messageReference_ = 0;
  std::uint8_t strayReference_ = 0;
  bool straySent_ = false;
  std::vector<StoredMessage> store_;
  std::vector<NetworkPart> waiting_;  // arrived while the store was full
  Clock::time_point nextPoll_ = Clock::now();
};

}  // namespace tavio::sim
