#include "station/ServedUnitLink.h"

#include <algorithm>

#include "operations/DeviceExchange.h"
#include "station/PresenceProbe.h"

namespace tavio {
namespace {

// Room for the replies to "vivo" and "numero", and more.
constexpr std::size_t kProbeBufferSize = 4096;

// As the link leaves an exchange that got nothing.
int Unanswered(std::span<char> buffer, std::int32_t& length) {
  if (!buffer.empty()) {
    buffer[0] = '\0';
  }
  length = 0;
  return kLinkNoReply;
}

}  // namespace

ServedUnitLink::ServedUnitLink(Link& port) : port_(port), probeBuffer_(kProbeBufferSize) {}

void ServedUnitLink::Serve() {
  serving_ = true;
  gone_ = false;
  simNumber_.clear();
}

void ServedUnitLink::EndService() {
  serving_ = false;
  gone_ = false;
}

int ServedUnitLink::InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                                 std::string_view expected) {
  if (gone_) {
    return Unanswered(buffer, length);
  }
  return Watched(port_.InviaComando(buffer, length, timeout, expected));
}

int ServedUnitLink::LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout) {
  if (gone_) {
    return Unanswered(buffer, length);
  }
  return Watched(port_.LeggiFile(buffer, length, timeout));
}

int ServedUnitLink::InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                              std::string_view expected, std::string_view text) {
  if (gone_) {
    return Unanswered(buffer, length);
  }
  return Watched(port_.InviaFile(buffer, length, timeout, expected, text));
}

int ServedUnitLink::InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                                 std::string_view expected, std::span<const std::uint8_t> data) {
  if (gone_) {
    return Unanswered(buffer, length);
  }
  return Watched(port_.InviaFileBin(buffer, length, timeout, expected, data));
}

int ServedUnitLink::Watched(int result) {
  if (serving_ && (result == kLinkNoReply || result == kLinkFailed) && !UnitStillThere()) {
    gone_ = true;
  }
  return result;
}

bool ServedUnitLink::UnitStillThere() {
  const int vivo = AskPort("vivo\r", kVivoTimeout);
  const Presence presence = PresenceOfReply(vivo, probeBuffer_.data());
  if (presence != Presence::ScriptMode || simNumber_.empty()) {
    return presence != Presence::Absent;
  }
  const int numero = AskPort("numero\r", kCommandTimeout);
  const std::optional<std::wstring> sim = SimNumberOfReply(numero, probeBuffer_.data());
  return !sim || !AnotherSim(simNumber_, *sim);
}

int ServedUnitLink::AskPort(std::string_view command, std::int32_t timeout) {
  std::fill(probeBuffer_.begin(), probeBuffer_.end(), '\0');
  std::copy(command.begin(), command.end(), probeBuffer_.begin());
  std::int32_t length = static_cast<std::int32_t>(command.size());
  const int result = port_.InviaComando(probeBuffer_, length, timeout, kReplyOk);
  probeBuffer_.back() = '\0';
  return result;
}

}  // namespace tavio
