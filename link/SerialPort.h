#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tavio {

using Deadline = std::chrono::steady_clock::time_point;

// How opening a device went.
enum class OpenStatus {
  kOpened,
  kAbsent,  // no such device
  kBusy,    // held by another program (or by this one)
  kDenied,  // no permission
  kFailed,  // any other error
};

struct OpenResult {
  OpenStatus status = OpenStatus::kFailed;
  std::string message;  // for a person: what went wrong and what to do
};

// How a transfer went.
enum class PortIoStatus {
  kDone,      // all written / some bytes read
  kTimedOut,  // the deadline passed first
  kLost,      // the device went away (hang-up, I/O error, port closed)
};

// A serial port: 8N1, no flow control, raw bytes. One backend per platform
// (POSIX termios, Win32), both behind this interface.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  virtual OpenResult Open(const std::string& device, std::uint32_t baud) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Writes every byte before the deadline.
  virtual PortIoStatus WriteAll(std::span<const char> bytes, Deadline deadline) = 0;
  // Waits until some bytes arrive or the deadline passes; `got` is how many
  // were put at the start of `into` (0 unless kDone).
  virtual PortIoStatus ReadSome(std::span<char> into, Deadline deadline, std::size_t& got) = 0;
  // Drops every byte that arrived and was not read yet.
  virtual void DiscardInput() = 0;
  // Why the last kLost happened, for a person; empty when not known.
  virtual std::string LostReason() const { return {}; }
};

// The backend of this platform.
std::unique_ptr<SerialPort> MakeSerialPort();

// Opens the device as the backend does and closes it at once, sending
// nothing: the status says whether it exists and whether it is busy.
OpenStatus TryOpenSerialDevice(const std::string& device);

}  // namespace tavio
