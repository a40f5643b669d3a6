// A modem that answers the over-the-air check with any bytes: the replies
// to the commands before use, to a send and to the list of received
// messages, each ended by a NUL in the input; the byte before each reply
// is the link's result (its value modulo 4: 0 done, 1 no reply, 2 the line
// lost, 3 an error reply).
//
// Properties: every fault is a line of Italian text; a modem with faults is
// not ready; a send tells its parts or why not; a poll takes only what the
// check asks for (messages from the unit's number) and deletes each one it
// took before it counts it; the answers it gives are from the unit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/PhoneNumber.h"
#include "fuzz/FuzzCheck.h"
#include "link/Link.h"
#include "sms/SmsModem.h"

namespace {

constexpr std::wstring_view kUnit = L"+393331234567";

// Each exchange takes the next reply of the input; none left: no reply.
class ScriptedLink final : public tavio::Link {
 public:
  explicit ScriptedLink(std::string_view script) : script_(script) {}

  int OpenCOM(std::uint8_t, std::uint32_t) override { return 1; }
  void CloseCOM() override {}
  int InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t,
                   std::string_view) override {
    return Exchange(buffer, length);
  }
  int LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t) override {
    return Exchange(buffer, length);
  }
  int InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t, std::string_view,
                std::string_view text) override {
    FUZZ_CHECK(!text.empty() && text.back() == '\x1A');
    return Exchange(buffer, length);
  }
  int InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t, std::string_view,
                   std::span<const std::uint8_t>) override {
    return Exchange(buffer, length);
  }

  int deletes = 0;

 private:
  int Exchange(std::span<char> buffer, std::int32_t& length) {
    const std::string_view command(buffer.data(), strnlen(buffer.data(), buffer.size()));
    FUZZ_CHECK(static_cast<std::size_t>(length) == command.size());
    if (command.starts_with("AT+CMGD=")) {
      ++deletes;
    }
    if (script_.empty()) {
      buffer[0] = '\0';
      return tavio::kLinkNoReply;
    }
    const int result = static_cast<unsigned char>(script_.front()) % 4;
    script_.remove_prefix(1);
    const std::size_t end = std::min(script_.find('\0'), script_.size());
    const std::string_view reply = script_.substr(0, std::min(end, buffer.size() - 1));
    std::memcpy(buffer.data(), reply.data(), reply.size());
    buffer[reply.size()] = '\0';
    length = static_cast<std::int32_t>(reply.size());
    script_.remove_prefix(std::min(end + 1, script_.size()));
    return result;
  }

  std::string_view script_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  ScriptedLink link({reinterpret_cast<const char*>(bytes), size});
  tavio::SmsModem modem(link, {.serviceCentre = L"+393359609600", .ownNumber = L"3401234567"});

  const tavio::SmsModemState state = modem.Prepare();
  FUZZ_CHECK(state.Ready() == state.faults.empty());
  for (const std::wstring& fault : state.faults) {
    FUZZ_CHECK(!fault.empty() && fault.find_first_of(L"\r\n") == std::wstring::npos);
  }
  if (state.Ready()) {
    FUZZ_CHECK(state.simReady && state.registered);
    FUZZ_CHECK(!state.serviceCentre.empty() && !state.ownNumber.empty());
  }

  const tavio::SmsSendResult sent = modem.Send(kUnit, L"utenza IT001E00012345 stato");
  FUZZ_CHECK(sent.sent == sent.failure.empty());
  if (sent.sent) {
    FUZZ_CHECK(sent.parts == 1 && sent.references.size() == 1);
  }

  for (int poll = 0; poll < 2; ++poll) {
    const int deletesBefore = link.deletes;
    std::size_t asked = 0;
    const tavio::SmsPollResult polled = modem.Poll([&asked](std::wstring_view sender) {
      ++asked;
      return tavio::SamePhoneNumber(sender, kUnit);
    });
    FUZZ_CHECK(polled.listed || !polled.failure.empty());
    FUZZ_CHECK(static_cast<std::size_t>(link.deletes - deletesBefore) <= asked);
    FUZZ_CHECK(polled.whole.size() <= static_cast<std::size_t>(link.deletes));
    for (const tavio::ReceivedSms& message : polled.whole) {
      FUZZ_CHECK(tavio::SamePhoneNumber(message.sender, kUnit));
    }
  }
  return 0;
}
