/*
 * Wraps the real serial link: the exchange methods first copy the outgoing command into a list and
 * then pass the call on. The order matters, because the link gets the buffer and its length in
 * writable form and may replace the command. Opening and closing are passed on too and keep the
 * open flag up to date; a mutex guards the list.
 */
#include "tests/app_operations/RecordingLink.h"

#include <algorithm>

namespace tavio::test {

void RecordingLink::Record(std::span<const char> buffer, std::int32_t length) {
  // Negative lengths are raised to 0 before the cast, which would turn -1 into a huge number. The
  // clamp then keeps the copy inside the buffer: 2000 for a buffer of 1024 gives 1024.
  const auto count =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), 0, buffer.size());
  const std::lock_guard lock(mutex_);
  commands_.emplace_back(buffer.data(), count);
}

std::vector<std::string> RecordingLink::Commands() const {
  const std::lock_guard lock(mutex_);
  return commands_;
}

int RecordingLink::OpenCOM(std::uint8_t port, std::uint32_t baud) {
  const int opened = link_.OpenCOM(port, baud);
  open_ = opened != 0;
  return opened;
}

void RecordingLink::CloseCOM() {
  link_.CloseCOM();
  open_ = false;
}

int RecordingLink::InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                                std::string_view expected) {
  Record(buffer, length);
  return link_.InviaComando(buffer, length, timeout, expected);
}

int RecordingLink::LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout) {
  Record(buffer, length);
  return link_.LeggiFile(buffer, length, timeout);
}

int RecordingLink::InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                             std::string_view expected, std::string_view text) {
  Record(buffer, length);
  return link_.InviaFile(buffer, length, timeout, expected, text);
}

int RecordingLink::InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                                std::string_view expected, std::span<const std::uint8_t> data) {
  Record(buffer, length);
  return link_.InviaFileBin(buffer, length, timeout, expected, data);
}

}  // namespace tavio::test
