// Bytes of any content on the modem simulator's line, as a tool (or noise)
// may send them: commands, a PDU after the prompt, control characters.
//
// Properties: nothing crashes; every reply that ends a command line ends in a
// final result code or the prompt; whatever came before, a CR (ending a
// command line left open, which may open the prompt), Esc (leaving the
// prompt) and a plain AT bring it back to commands and an OK; the store never holds more than its
// capacity.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "sim/Modem.h"

namespace {

bool EndsAsAReply(std::string_view bytes) {
  return bytes.ends_with("OK\r\n") || bytes.ends_with("ERROR\r\n") || bytes.ends_with("> ") ||
         (bytes.find("ERROR: ") != std::string_view::npos && bytes.ends_with("\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  tavio::sim::SimOptions options;
  tavio::sim::Modem modem(options, nullptr);
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  for (const tavio::sim::Output& output : modem.Receive(input)) {
    if (output.isReply) {
      FUZZ_CHECK(EndsAsAReply(output.bytes));
    }
  }
  modem.Due();
  std::string last;
  for (const tavio::sim::Output& output : modem.Receive("\r\x1B\rATE0\rAT\r")) {
    last = output.bytes;
  }
  FUZZ_CHECK(last == "\r\nOK\r\n");
  FUZZ_CHECK(modem.Store().size() <= static_cast<std::size_t>(tavio::sim::Modem::kStoreCapacity));
  return 0;
}
