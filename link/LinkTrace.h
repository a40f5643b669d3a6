#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace tavio {

// Where the lines of a communication trace go. Called from whichever thread
// runs the exchange.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // One whole line, without its line end.
  virtual void TraceLine(std::string_view line) = 0;
};

// The communication trace: every chunk the link writes and reads, one line a
// chunk, and the result of each operation.
//
//   "   412.337 TX vivo\r"
//   "   412.901 RX \r\nOK\r\n"
//   "   412.902 RESULT 0"
//   "  1413.250 TX [481 bytes] codice POD =IT0 ... $OUT\r\n"
//
// Chunks read and thrown away, the rest of a reply too large for the buffer,
// are "DROP" lines; a wait given up at its overall limit while bytes kept
// coming is a "LIMIT" line before the result:
//
//   "  5702.114 DROP numeri =+3900\r\n"
//   " 20412.911 LIMIT overall limit reached after 20066 ms, 40 bytes received"
//
// The time is in milliseconds since the trace began, on the monotonic clock.
// Printable ASCII stands as is, CR and LF as \r and \n, a backslash as \\,
// every other byte as \xHH. A file body is one line with its size and its
// first and last 16 bytes, or its size and all of it when full bodies are
// asked for (or when it is no longer than 32 bytes).
class LinkTrace {
 public:
  static constexpr std::size_t kBodyEdge = 16;

  LinkTrace(TraceSink& sink, bool fullBodies);

  void Sent(std::span<const char> bytes);
  void SentBody(std::span<const char> bytes);
  void Received(std::span<const char> bytes);
  void Dropped(std::span<const char> bytes);
  void LimitReached(std::chrono::milliseconds waited, std::size_t bytesReceived);
  void Result(int result);
  // The port went away; `reason` (UTF-8) as the system gave it.
  void Lost(std::string_view reason);

  // Milliseconds since the trace began, as "%10.3f" would print them (the
  // decimal point is always ".", whatever the locale).
  std::string Stamp() const;

 private:
  void Line(std::string_view tag, std::string_view text);

  TraceSink& sink_;
  bool fullBodies_;
  std::chrono::steady_clock::time_point start_;
};

// `bytes` as the trace shows them (see LinkTrace).
std::string EscapeTraceBytes(std::span<const char> bytes);

// A trace written to a file as it goes, each line flushed, so that a crash or
// an interrupt leaves every line seen until then.
class TraceFile final : public TraceSink {
 public:
  // Creates or replaces the file; check IsOpen().
  explicit TraceFile(const std::filesystem::path& path);
  bool IsOpen() const { return out_.is_open() && out_.good(); }
  void TraceLine(std::string_view line) override;

 private:
  std::ofstream out_;
};

}  // namespace tavio
