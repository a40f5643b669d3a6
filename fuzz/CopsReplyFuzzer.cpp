// Replies to "cops\r" of any bytes, read as the test-mode dialog reads them.
// Property: the operator is "Nessuna rete" or a non-empty, trimmed piece of
// the reply without double quotes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/CodePage.h"
#include "base/UnicodeSpace.h"
#include "fuzz/FuzzCheck.h"
#include "operations/StatusReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::wstring reply =
      tavio::AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), size));
  const std::wstring name = tavio::ParseOperatorName(reply);
  if (reply.find(L"+COPS:") == std::wstring::npos) {
    FUZZ_CHECK(name == L"Nessuna rete");
  }
  if (name == L"Nessuna rete") {
    return 0;
  }
  FUZZ_CHECK(name.find(L'"') == std::wstring::npos);
  FUZZ_CHECK(reply.find(name) != std::wstring::npos);
  FUZZ_CHECK(tavio::TrimUnicodeSpace(name) == name);
  return 0;
}
