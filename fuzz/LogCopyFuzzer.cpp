// The device's reply to "log\r", any bytes at all, as the copy kept before
// "Azzera log". Properties: the copy is the reply's beginning, byte for byte;
// what goes is the final "OK" line and only that, so a reply without one is
// kept whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Buffer.h"
#include "fuzz/FuzzCheck.h"
#include "operations/SafetyNet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(bytes), size);
  // The reply is the exchange buffer's text: it ends at its first NUL.
  reply = reply.substr(0, reply.find('\0'));
  if (reply.size() >= tavio::kBufferSize) {
    return 0;
  }
  const std::string copy = tavio::DeviceReplyAsLogText(reply);

  FUZZ_CHECK(reply.starts_with(copy));
  const std::string_view gone = reply.substr(copy.size());
  if (!gone.empty()) {
    FUZZ_CHECK(gone.starts_with("OK"));
    FUZZ_CHECK(gone.find_first_not_of("\r\n", 2) == std::string_view::npos);
    FUZZ_CHECK(copy.empty() || copy.back() == '\r' || copy.back() == '\n');
  }
  if (copy.empty() || copy.back() == '\r' || copy.back() == '\n') {
    FUZZ_CHECK(tavio::DeviceReplyAsLogText(copy + "OK\r\n") == copy);
  }
  return 0;
}
