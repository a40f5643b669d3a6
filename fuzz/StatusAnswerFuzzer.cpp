// An answer of any text to the status command, read against a status reply
// of any text: the input is the reply, a line feed, then the answer (UTF-8).
//
// Properties: the reading ends (its search is bounded); the reply filled
// with the expected values is right; when every placeholder of the reply
// has an expected value, an answer is right exactly when it is that text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "fuzz/FuzzCheck.h"
#include "sms/SmsStatusCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::size_t split = input.find('\n');
  if (split == std::string_view::npos || size > 2000) {
    return 0;
  }
  tavio::SmsStatusRequest request{.simNumber = L"+393331234567",
                                  .podCode = L"IT001E00012345",
                                  .statusCommand = L"utenza $POD stato",
                                  .statusReply = tavio::Utf8ToWide(input.substr(0, split)),
                                  .caseSensitive = true,
                                  .input = L"1",
                                  .output = L"0",
                                  .timeout = std::chrono::seconds(1)};
  const std::wstring answer = tavio::Utf8ToWide(input.substr(split + 1));
  const std::wstring difference = tavio::StatusReplyDifference(request, answer);

  const std::wstring expected = tavio::ExpectedStatusReply(request);
  if (request.statusReply.find(L"$ESITO") == std::wstring::npos) {
    FUZZ_CHECK(tavio::StatusReplyDifference(request, expected).empty());
    FUZZ_CHECK(difference.empty() == (answer == expected));
  }
  return 0;
}
