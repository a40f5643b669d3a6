#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/Link.h"

namespace tavio {

// The link as a slot's operations see it while a unit is served. After an
// exchange that got no answer or lost the line it asks whether the unit is
// still the one on the port: "vivo" within a second and, once the unit's SIM
// is known, "numero". When nothing answers, or a unit with another SIM
// does, the unit has gone: from then on nothing more goes out and every
// exchange ends at once unanswered, so what the operation has left to do
// (retries, the restore of script mode) costs no more time-outs and reaches
// no other unit. A unit in AT mode cannot say which it is: it is taken for
// the one served.
class ServedUnitLink final : public Link {
 public:
  explicit ServedUnitLink(Link& port);

  // A unit is served from now on; its SIM is not known yet.
  void Serve();
  void KnowSimNumber(std::wstring simNumber) { simNumber_ = std::move(simNumber); }
  // The unit's service has ended: exchanges pass unwatched.
  void EndService();
  bool UnitGone() const { return gone_; }

  int OpenCOM(std::uint8_t port, std::uint32_t baud) override { return port_.OpenCOM(port, baud); }
  void CloseCOM() override { port_.CloseCOM(); }
  int InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                   std::string_view expected) override;
  int LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout) override;
  int InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                std::string_view expected, std::string_view text) override;
  int InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                   std::string_view expected, std::span<const std::uint8_t> data) override;
  void SetProgressCallback(ProgressCallback callback) override {
    port_.SetProgressCallback(std::move(callback));
  }
  std::string LastError() const override { return port_.LastError(); }
  void SetTrace(LinkTrace* trace) override { port_.SetTrace(trace); }

 private:
  // `result` of an exchange just made; asks after the unit when it was lost.
  int Watched(int result);
  // Whether the unit served is still there.
  bool UnitStillThere();
  // One command on the probe's own buffer: the operation's reply stays in its own.
  int AskPort(std::string_view command, std::int32_t timeout);

  Link& port_;
  bool serving_ = false;
  bool gone_ = false;
  std::wstring simNumber_;
  std::vector<char> probeBuffer_;
};

}  // namespace tavio
