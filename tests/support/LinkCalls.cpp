/*
 * Drives a link through one buffer shared by all calls. Each operation loads its command, then
 * runs the link call inside Timed, which collects result, duration and reply. A new call
 * overwrites the previous reply, so the outcome holds its own copy.
 */
#include "tests/support/LinkCalls.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tavio::test {

std::int32_t LinkCalls::Load(std::string_view command) {
  // One byte stays free for the terminator, so an oversized command is cut. Bytes behind the
  // terminator keep what the last exchange left.
  const std::size_t size = std::min(command.size(), buffer_.size() - 1);
  std::copy_n(command.data(), size, buffer_.data());
  buffer_[size] = '\0';
  return static_cast<std::int32_t>(size);
}

// Load must run before this, because the reply is read from the same buffer; loading is thus not
// part of the measured time.
template <typename Call>
CallOutcome LinkCalls::Timed(Call call) {
  const auto start = std::chrono::steady_clock::now();
  CallOutcome outcome;
  outcome.result = call();
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.reply.assign(buffer_.data(), ::strnlen(buffer_.data(), buffer_.size()));
  return outcome;
}

CallOutcome LinkCalls::Command(std::string_view command, std::int32_t timeout,
                               std::string_view expected) {
  std::int32_t length = Load(command);
  return Timed([&] { return link_.InviaComando(buffer_, length, timeout, expected); });
}

CallOutcome LinkCalls::ReadFile(std::string_view command, std::int32_t timeout) {
  std::int32_t length = Load(command);
  return Timed([&] { return link_.LeggiFile(buffer_, length, timeout); });
}

CallOutcome LinkCalls::SendText(std::string_view command, std::string_view text,
                                std::int32_t timeout) {
  std::int32_t length = Load(command);
  return Timed([&] { return link_.InviaFile(buffer_, length, timeout, ">>>", text); });
}

CallOutcome LinkCalls::SendBytes(std::string_view command, std::span<const std::uint8_t> bytes,
                                 std::int32_t timeout) {
  std::int32_t length = Load(command);
  return Timed([&] { return link_.InviaFileBin(buffer_, length, timeout, ">>>", bytes); });
}

std::string LinkCalls::WriteCommand(std::string_view name, std::size_t size, bool withOption) {
  // For "a.txt", 12 and the option this gives AT#wscript="a.txt",12,1 and a CR.
  return "AT#wscript=\"" + std::string(name) + "\"," + std::to_string(size) +
         (withOption ? ",1" : "") + "\r";
}

}  // namespace tavio::test
