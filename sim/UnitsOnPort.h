#pragma once

#include <optional>

#include "sim/Server.h"
#include "sim/UnitSequence.h"
#include "sim/UnitSms.h"

namespace tavio::sim {

// The units of the port, and with --sms-net their SIMs on the network: the
// radio is looked after between the port's own events.
class UnitsOnPort : public PortPeer {
 public:
  UnitsOnPort(UnitSequence& units, UnitsRadio* radio) : units_(units), radio_(radio) {}

  std::vector<Output> Receive(std::string_view bytes) override { return units_.Receive(bytes); }
  std::vector<Output> Due() override {
    if (radio_ != nullptr && std::chrono::steady_clock::now() >= radio_->NextPoll()) {
      radio_->Poll();
    }
    return units_.Due();
  }
  std::optional<std::chrono::steady_clock::time_point> NextDue() const override {
    auto next = units_.NextDue();
    if (radio_ != nullptr && (!next || radio_->NextPoll() < *next)) {
      next = radio_->NextPoll();
    }
    return next;
  }
  bool InBody() const override { return units_.InBody(); }
  std::vector<Output> AbandonBody() override { return units_.AbandonBody(); }
  bool Disconnected() const override { return units_.Disconnected(); }

 private:
  UnitSequence& units_;
  UnitsRadio* radio_;
};

}  // namespace tavio::sim
