#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/Buffer.h"
#include "link/Link.h"

namespace tavio::test {

// What one link call gave: its result, the reply left in the buffer, and how
// long it took.
struct CallOutcome {
  int result = -1;
  std::string reply;
  double seconds = 0;
};

// Calls a Link's operations the way the tool does: the command copied into a
// 65,536-byte exchange buffer, its length counted.
class LinkCalls {
 public:
  explicit LinkCalls(Link& link) : link_(link) {}

  CallOutcome Command(std::string_view command, std::int32_t timeout = 3,
                      std::string_view expected = "OK");
  CallOutcome ReadFile(std::string_view command, std::int32_t timeout = 3);
  CallOutcome SendText(std::string_view command, std::string_view text, std::int32_t timeout = 5);
  CallOutcome SendBytes(std::string_view command, std::span<const std::uint8_t> bytes,
                        std::int32_t timeout = 10);

  // The write command of a file: AT#wscript="NAME",N (with ",1" when asked) and CR.
  static std::string WriteCommand(std::string_view name, std::size_t size, bool withOption = false);

  const std::array<char, kBufferSize>& Buffer() const { return buffer_; }

 private:
  std::int32_t Load(std::string_view command);
  template <typename Call>
  CallOutcome Timed(Call call);

  Link& link_;
  std::array<char, kBufferSize> buffer_{};
};

}  // namespace tavio::test
