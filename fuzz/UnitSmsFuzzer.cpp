// A simulated unit's configuration and an SMS of any content: the input up
// to its first NUL is config.txt (bytes of the file's code page), the rest
// the SMS text as UTF-8, its sender the modem.
//
// Properties: nothing crashes; a reply comes exactly with a command; only
// DISTACCO and RIPRISTINO move the relay, to 1 and 0; a caller that is no
// number is never served.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "fuzz/FuzzCheck.h"
#include "sim/UnitSms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using Command = tavio::sim::UnitSmsAnswer::Command;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::size_t nul = input.find('\0');
  const std::string_view config = input.substr(0, nul);
  const std::wstring text =
      nul == std::string_view::npos ? std::wstring() : tavio::Utf8ToWide(input.substr(nul + 1));
  for (const int relay : {0, 1}) {
    const tavio::sim::UnitSmsAnswer answer =
        tavio::sim::AnswerUnitSms(config, L"+393409990000", text, 1, relay);
    FUZZ_CHECK((answer.command == Command::None) == !answer.why.empty());
    FUZZ_CHECK(answer.command != Command::None || answer.reply.empty());
    switch (answer.command) {
      case Command::Disconnect:
        FUZZ_CHECK(answer.relay == 1);
        break;
      case Command::Restore:
        FUZZ_CHECK(answer.relay == 0);
        break;
      default:
        FUZZ_CHECK(answer.relay == relay);
        break;
    }
    FUZZ_CHECK(tavio::sim::AnswerUnitSms(config, L"Gestore", text, 1, relay).command ==
               Command::None);
  }
  return 0;
}
