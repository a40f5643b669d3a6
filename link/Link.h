#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tavio {

class LinkTrace;

// Results of the exchanges.
inline constexpr int kLinkDone = 0;      // the expected text (or the whole file) arrived
inline constexpr int kLinkNoReply = 1;   // nothing at all arrived within the time-out
inline constexpr int kLinkFailed = 2;    // port not open, write failed, port lost
inline constexpr int kLinkBadReply = 3;  // "ERROR", partial reply, reply too large

// The six operations of the serial link. `buffer` is the exchange buffer: on
// entry it holds the command, zero-terminated, at its start and `length` its
// byte count; on return it holds the device's reply, zero-terminated.
// Time-out values are seconds of silence: a reply that keeps arriving is
// waited for whole, up to an overall limit well beyond the line time of a
// full buffer (ReplyTimeLimit in SerialLink.h); past it the call ends as if
// the device had fallen silent.
class Link {
 public:
  // How far a long transfer has gone: bytes so far and the total, which is 0
  // when it is not known beforehand (a reply being read). Called after each
  // piece, on whichever thread runs the exchange.
  using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

  virtual ~Link() = default;

  // Non-zero when the port COM`port` is open.
  virtual int OpenCOM(std::uint8_t port, std::uint32_t baud) = 0;
  virtual void CloseCOM() = 0;

  // Sends the command and waits for `expected`.
  virtual int InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                           std::string_view expected) = 0;
  // Sends the command and reads a multi-line reply up to its final "OK" or "ERROR" line.
  virtual int LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout) = 0;
  // Sends a file-write command, waits for `expected` (">>>"), sends `text`,
  // then waits for the final "OK". 0 when written.
  virtual int InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                        std::string_view expected, std::string_view text) = 0;
  // As InviaFile, with raw bytes.
  virtual int InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                           std::string_view expected, std::span<const std::uint8_t> data) = 0;

  // Reports the progress of file bodies written and of LeggiFile replies
  // read; an empty callback reports nothing.
  virtual void SetProgressCallback(ProgressCallback callback) { (void)callback; }

  // The last error a person must act on (permission denied, port busy), in
  // plain words; empty when there is none.
  virtual std::string LastError() const { return {}; }

  // Records every chunk written and read, and each operation's result, into
  // `trace` (not owned; it must outlive its use), or stops when null. A link
  // that has no wire records nothing.
  virtual void SetTrace(LinkTrace* trace) { (void)trace; }
};

}  // namespace tavio
