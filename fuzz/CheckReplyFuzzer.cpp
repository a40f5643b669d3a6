// Replies to "check\r" of any bytes, read as the test-mode dialog reads them.
// Properties: the fields only ever show their five texts, and the output is
// read only after an input was.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/CodePage.h"
#include "fuzz/FuzzCheck.h"
#include "operations/StatusReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::wstring reply =
      tavio::AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), size));
  const tavio::IoStatus status = tavio::ParseIoStatus(reply);
  FUZZ_CHECK(status.input == L"ALTO" || status.input == L"BASSO" || status.input == L"N/A");
  FUZZ_CHECK(status.output == L"PRESENTE" || status.output == L"ASSENTE" ||
             status.output == L"N/A");
  if (status.input == L"N/A") {
    FUZZ_CHECK(status.output == L"N/A");
  }
  const bool marked =
      reply.find(L"Input") != std::wstring::npos && reply.find(L"Output") != std::wstring::npos;
  if (!marked) {
    FUZZ_CHECK(status.input == L"N/A");
  }
  return 0;
}
