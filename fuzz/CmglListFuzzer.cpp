// Replies to AT+CMGL=4 of any bytes, read as the over-the-air check reads
// the modem's list of messages.
//
// Properties: every entry comes from a "+CMGL:" line of the reply, with a
// status of the four the list has and a PDU of hex digits only that the
// reply holds; the alpha field holds no line end; each PDU decodes to a
// message or an error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "sms/ModemReplies.h"
#include "sms/SmsPdu.h"

namespace {

std::size_t Occurrences(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(bytes), size);
  const std::vector<tavio::CmglEntry> entries = tavio::ParseCmglList(reply);
  FUZZ_CHECK(entries.size() <= Occurrences(reply, "+CMGL:"));
  for (const tavio::CmglEntry& entry : entries) {
    FUZZ_CHECK(entry.index >= 0 && entry.length >= 0);
    const int status = static_cast<int>(entry.status);
    FUZZ_CHECK(status >= 0 && status <= 3);
    FUZZ_CHECK(entry.alpha.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(!entry.pdu.empty() && reply.find(entry.pdu) != std::string_view::npos);
    FUZZ_CHECK(entry.pdu.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos);
    const tavio::DeliverDecoding decoding = tavio::DecodeDeliver(entry.pdu);
    FUZZ_CHECK((decoding.error == tavio::PduError::None) == decoding.message.has_value());
  }
  return 0;
}
