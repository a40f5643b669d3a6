// Replies to "csq\r" of any bytes, read as the test-mode dialog reads them.
// Property: the signal field is " N/A" or the text of one of the 32 values.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/CodePage.h"
#include "fuzz/FuzzCheck.h"
#include "operations/StatusReplies.h"

namespace {

bool IsSignalText(const std::wstring& text) {
  for (int n = 0; n <= 31; ++n) {
    if (text == tavio::SignalText(n)) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::wstring reply = tavio::AnsiToWide(input);
  const std::wstring signal = tavio::ParseSignalLevel(reply);
  FUZZ_CHECK(signal == L" N/A" || IsSignalText(signal));
  if (reply.find(L"+CSQ:") == std::wstring::npos) {
    FUZZ_CHECK(signal == L" N/A");
  }
  // Any token's integer reading stays defined, however many digits it has
  // (the sanitizers watch for overflow).
  const int value = tavio::TokenValue(reply);
  FUZZ_CHECK((tavio::SignalText(value) != L" N/A") == (value >= 0 && value <= 31));
  return 0;
}
