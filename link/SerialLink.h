#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "link/LineSpeed.h"
#include "link/Link.h"

namespace tavio {

class SerialPort;
class ReplyAssembler;
enum class PortIoStatus;

// The longest one wait for a reply may last however steadily bytes keep
// coming: the time-out plus three times the line time of a full exchange
// buffer (65,536 bytes take 5.7 s at 115,200 baud, so 17 s on top of the
// time-out). A device that never finishes its reply, a byte now and then or
// an unsolicited line every few seconds, is given up on there as a silent one
// is: result 1 when nothing arrived, 3 for a partial reply.
std::chrono::milliseconds ReplyTimeLimit(std::int32_t timeout, std::uint32_t baud);

// The link over a real serial port: 115200 baud, 8N1, no flow control.
// On return from an exchange `length` holds the reply's byte count. A port
// lost during an exchange (result 2) is closed and opened again, under the
// same COM number or path, by the next call.
class SerialLink final : public Link {
 public:
  SerialLink();
  ~SerialLink() override;

  int OpenCOM(std::uint8_t port, std::uint32_t baud) override;
  // The device behind a port, looked up each time it is opened; nothing
  // while there is none.
  using DeviceLookup = std::function<std::optional<std::string>()>;
  // Opens COM`port` on the device `lookup` gives, now and each time the port
  // is opened again (a station's port that follows its adapter to another
  // number); while it gives none nothing is opened. Non-zero when open.
  int OpenCOM(std::uint8_t port, std::uint32_t baud, DeviceLookup lookup);
  // Opens a device node directly (tavio-cli --device). Non-zero when open.
  int OpenDevice(const std::string& path, std::uint32_t baud = kLineSpeed);
  void CloseCOM() override;

  int InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                   std::string_view expected) override;
  int LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout) override;
  int InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                std::string_view expected, std::string_view text) override;
  int InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                   std::string_view expected, std::span<const std::uint8_t> data) override;

  void SetProgressCallback(ProgressCallback callback) override;

  std::string LastError() const override;
  void SetTrace(LinkTrace* trace) override { trace_ = trace; }

 private:
  // Opens the port named by the last OpenCOM / OpenDevice; a port lost
  // during an exchange is opened again this way by the next call.
  bool Reopen();
  bool EnsureOpen();
  // Closes the port after a failed write or a hang-up; returns 2.
  int PortLost();
  // Feeds `after` (bytes already read), then reads until the reply is
  // complete, the device stays silent for `timeout` seconds or the wait
  // reaches ReplyTimeLimit; `after` is left with what came after its end.
  PortIoStatus Await(ReplyAssembler& reply, std::int32_t timeout, std::string& after);
  // Exchange(), with its result traced.
  int TracedExchange(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                     std::string_view expected, bool untilFinalOk,
                     std::optional<std::span<const char>> body);
  // Writes a file body in pieces, telling the progress callback after each.
  PortIoStatus WriteBody(std::span<const char> body,
                         std::chrono::steady_clock::time_point deadline);
  // Reads and drops what still arrives until the line is quiet (at most
  // `timeout` seconds); the trace shows it as dropped.
  PortIoStatus DrainUntilQuiet(std::int32_t timeout);
  // Command, reply; with a body: command, prompt, body, final "OK".
  int Exchange(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
               std::string_view expected, bool untilFinalOk,
               std::optional<std::span<const char>> body);

  std::unique_ptr<SerialPort> port_;
  std::optional<int> comPort_;  // COMk of the last OpenCOM
  DeviceLookup deviceLookup_;   // where COMk's device is; empty: the port map's
  std::string devicePath_;      // the device of the last OpenDevice
  std::uint32_t baud_ = kLineSpeed;
  std::string lastError_;
  LinkTrace* trace_ = nullptr;  // null: not tracing (the usual case, one test a chunk)
  ProgressCallback progress_;
  bool reportReads_ = false;  // the reply being read is a LeggiFile reply
};

}  // namespace tavio
