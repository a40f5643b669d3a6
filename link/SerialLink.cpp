#include "link/SerialLink.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "base/Buffer.h"
#include "link/LinkTrace.h"
#include "link/PortMap.h"
#include "link/ReplyAssembler.h"
#include "link/SerialPort.h"
#include "link/SystemErrorText.h"

namespace tavio {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kMaxTimeoutSeconds = 3600;
constexpr std::size_t kReadChunk = 4096;
// About 90 ms of line time: small enough for a smooth progress bar.
constexpr std::size_t kBodyPiece = 1024;
// How many times its line time a full buffer's reply may take.
constexpr int kReplyLineTimes = 3;

std::chrono::seconds TimeoutSeconds(std::int32_t seconds) {
  return std::chrono::seconds(std::clamp(seconds, 1, kMaxTimeoutSeconds));
}

Deadline After(std::int32_t seconds) {
  return Clock::now() + TimeoutSeconds(seconds);
}

// Time to send `bytes` at `baud`, 10 bits a byte.
std::chrono::milliseconds LineTime(std::size_t bytes, std::uint32_t baud) {
  return std::chrono::milliseconds(static_cast<long long>(bytes) * 10 * 1000 /
                                   std::max<std::uint32_t>(baud, 300));
}

// Time to send the body, plus the time-out: a large file body is not cut off
// by a time-out meant for the reply.
Deadline BodyDeadline(std::size_t bytes, std::uint32_t baud, std::int32_t timeout) {
  return After(timeout) + LineTime(bytes, baud);
}

// The command at the start of the buffer: its text up to the NUL, no longer
// than `length` says.
std::string CommandIn(std::span<const char> buffer, std::int32_t length) {
  std::size_t size = ::strnlen(buffer.data(), buffer.size());
  if (length >= 0 && static_cast<std::size_t>(length) < size) {
    size = static_cast<std::size_t>(length);
  }
  return std::string(buffer.data(), size);
}

// Leaves the reply in the buffer, zero-terminated, and its size in `length`.
void PutReply(std::span<char> buffer, std::int32_t& length, std::string_view reply) {
  if (buffer.empty()) {
    return;
  }
  const std::size_t size = std::min(reply.size(), buffer.size() - 1);
  std::copy_n(reply.data(), size, buffer.data());
  buffer[size] = '\0';
  length = static_cast<std::int32_t>(size);
}

}  // namespace

std::chrono::milliseconds ReplyTimeLimit(std::int32_t timeout, std::uint32_t baud) {
  return TimeoutSeconds(timeout) + kReplyLineTimes * LineTime(kBufferSize, baud);
}

SerialLink::SerialLink() : port_(MakeSerialPort()) {}

SerialLink::~SerialLink() = default;

int SerialLink::OpenCOM(std::uint8_t port, std::uint32_t baud) {
  CloseCOM();
  comPort_ = port;
  baud_ = baud;
  return Reopen() ? 1 : 0;
}

int SerialLink::OpenCOM(std::uint8_t port, std::uint32_t baud, DeviceLookup lookup) {
  CloseCOM();
  comPort_ = port;
  deviceLookup_ = std::move(lookup);
  baud_ = baud;
  return Reopen() ? 1 : 0;
}

int SerialLink::OpenDevice(const std::string& path, std::uint32_t baud) {
  CloseCOM();
  devicePath_ = path;
  baud_ = baud;
  return Reopen() ? 1 : 0;
}

void SerialLink::CloseCOM() {
  port_->Close();
  comPort_.reset();
  deviceLookup_ = {};
  devicePath_.clear();
}

std::string SerialLink::LastError() const {
  return lastError_;
}

bool SerialLink::Reopen() {
  std::optional<std::string> device;
  if (!devicePath_.empty()) {
    device = devicePath_;
  } else if (comPort_) {
    // Looked up again each time: the device behind COMk may have come back
    // under another name.
    device = deviceLookup_ ? deviceLookup_() : DeviceForComPort(*comPort_);
    if (!device) {
      lastError_ = "COM" + std::to_string(*comPort_) +
                   (deviceLookup_ ? ": l'adattatore di questa porta non è collegato"
                                  : ": nessun dispositivo seriale collegato a questa porta");
      return false;
    }
  } else {
    return false;
  }
  const OpenResult opened = port_->Open(*device, baud_);
  if (opened.status != OpenStatus::kOpened) {
    lastError_ = opened.message;
    return false;
  }
  lastError_.clear();
  return true;
}

bool SerialLink::EnsureOpen() {
  return port_->IsOpen() || Reopen();
}

int SerialLink::PortLost() {
  // Kept for the next message and the trace: the operations' own texts say
  // only that the exchange failed.
  const std::string reason = port_->LostReason();
  const std::string name =
      comPort_ ? "COM" + std::to_string(*comPort_) : PortDisplayName(devicePath_);
  lastError_ = name + ": collegamento perso" + (reason.empty() ? "" : " (" + reason + ")");
  if (trace_ != nullptr) {
    trace_->Lost(reason.empty() ? "collegamento perso" : reason);
  }
  port_->Close();
  return kLinkFailed;
}

PortIoStatus SerialLink::Await(ReplyAssembler& reply, std::int32_t timeout, std::string& after) {
  const Deadline start = Clock::now();
  const Deadline limit = start + ReplyTimeLimit(timeout, baud_);
  std::size_t received = after.size();
  const auto giveUp = [&] {
    if (trace_ != nullptr) {
      trace_->LimitReached(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start), received);
    }
    return PortIoStatus::kTimedOut;
  };
  std::array<char, kReadChunk> chunk{};
  reply.Feed(after);
  after.erase(0, reply.Taken());
  while (reply.State() == ReplyState::kPending) {
    // The time-out measures the device's silence: a long reply that keeps
    // coming is waited for, as long as it would take on the line and more,
    // but not for ever.
    if (Clock::now() >= limit) {
      return giveUp();
    }
    const Deadline silence = After(timeout);
    std::size_t got = 0;
    if (const PortIoStatus status = port_->ReadSome(chunk, std::min(silence, limit), got);
        status != PortIoStatus::kDone) {
      return status == PortIoStatus::kTimedOut && limit < silence ? giveUp() : status;
    }
    received += got;
    if (trace_ != nullptr) {
      trace_->Received({chunk.data(), got});
    }
    reply.Feed({chunk.data(), got});
    after.assign(chunk.data() + reply.Taken(), got - reply.Taken());
    if (reportReads_ && progress_) {
      progress_(reply.Reply().size(), 0);
    }
  }
  return PortIoStatus::kDone;
}

void SerialLink::SetProgressCallback(ProgressCallback callback) {
  progress_ = std::move(callback);
}

PortIoStatus SerialLink::WriteBody(std::span<const char> body, Deadline deadline) {
  std::size_t done = 0;
  while (done < body.size()) {
    const std::size_t piece = std::min(kBodyPiece, body.size() - done);
    if (const PortIoStatus status = port_->WriteAll(body.subspan(done, piece), deadline);
        status != PortIoStatus::kDone) {
      return status;
    }
    done += piece;
    if (progress_) {
      progress_(done, body.size());
    }
  }
  return PortIoStatus::kDone;
}

PortIoStatus SerialLink::DrainUntilQuiet(std::int32_t timeout) {
  // The rest of a reply too large for the buffer is still on the line: read
  // and dropped until the device falls silent, so it does not spill into the
  // next exchange.
  constexpr auto kQuiet = std::chrono::milliseconds(100);
  const Deadline limit = After(timeout);
  std::array<char, kReadChunk> chunk{};
  while (Clock::now() < limit) {
    std::size_t got = 0;
    const PortIoStatus status = port_->ReadSome(chunk, std::min(limit, Clock::now() + kQuiet), got);
    if (status != PortIoStatus::kDone) {
      return status == PortIoStatus::kLost ? status : PortIoStatus::kDone;
    }
    if (trace_ != nullptr) {
      trace_->Dropped({chunk.data(), got});
    }
  }
  return PortIoStatus::kDone;
}

int SerialLink::Exchange(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                         std::string_view expected, bool untilFinalOk,
                         std::optional<std::span<const char>> body) {
  if (buffer.empty()) {
    return kLinkFailed;
  }
  const std::string command = CommandIn(buffer, length);
  const std::size_t capacity = buffer.size() - 1;
  if (!EnsureOpen()) {
    PutReply(buffer, length, {});
    return kLinkFailed;
  }
  port_->DiscardInput();
  if (trace_ != nullptr) {
    trace_->Sent(command);
  }
  if (port_->WriteAll(command, After(timeout)) != PortIoStatus::kDone) {
    PutReply(buffer, length, {});
    return PortLost();
  }
  ReplyAssembler reply = untilFinalOk ? ReplyAssembler::UntilFinalOk(command, capacity)
                                      : ReplyAssembler::UntilText(command, expected, capacity);
  std::string after;  // bytes that came after the reply, in the same read
  reportReads_ = untilFinalOk && !body;
  const PortIoStatus status = Await(reply, timeout, after);
  reportReads_ = false;
  PutReply(buffer, length, reply.Reply());
  if (status == PortIoStatus::kLost) {
    return PortLost();
  }
  if (reply.State() == ReplyState::kOverflow && DrainUntilQuiet(timeout) == PortIoStatus::kLost) {
    return PortLost();
  }
  if (!body || reply.State() != ReplyState::kDone) {
    return reply.Result();
  }

  // The prompt came: the body, then the final "OK".
  if (trace_ != nullptr) {
    trace_->SentBody(*body);
  }
  if (WriteBody(*body, BodyDeadline(body->size(), baud_, timeout)) != PortIoStatus::kDone) {
    return PortLost();
  }
  ReplyAssembler final = ReplyAssembler::UntilFinalOk({}, capacity);
  const PortIoStatus finalStatus = Await(final, timeout, after);
  PutReply(buffer, length, final.Reply());
  if (finalStatus == PortIoStatus::kLost) {
    return PortLost();
  }
  return final.Result();
}

int SerialLink::TracedExchange(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                               std::string_view expected, bool untilFinalOk,
                               std::optional<std::span<const char>> body) {
  const int result = Exchange(buffer, length, timeout, expected, untilFinalOk, body);
  if (trace_ != nullptr) {
    trace_->Result(result);
  }
  return result;
}

int SerialLink::InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                             std::string_view expected) {
  return TracedExchange(buffer, length, timeout, expected, false, std::nullopt);
}

int SerialLink::LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout) {
  return TracedExchange(buffer, length, timeout, {}, true, std::nullopt);
}

int SerialLink::InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                          std::string_view expected, std::string_view text) {
  return TracedExchange(buffer, length, timeout, expected, false,
                        std::span<const char>(text.data(), text.size()));
}

int SerialLink::InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                             std::string_view expected, std::span<const std::uint8_t> data) {
  const std::span<const char> bytes(reinterpret_cast<const char*>(data.data()), data.size());
  return TracedExchange(buffer, length, timeout, expected, false, bytes);
}

}  // namespace tavio
