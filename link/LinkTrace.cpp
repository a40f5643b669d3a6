/*
 * Turns the traffic of a link into readable text lines and hands each one to a sink. The recording
 * methods differ in their tag and in how they prepare their text, and all end in Line, which puts
 * the time stamp in front. Bytes are escaped before that, so a chunk with line breaks in it still
 * takes a single line.
 */
#include "link/LinkTrace.h"

#include <array>
#include <cstdio>

namespace tavio {

std::string EscapeTraceBytes(std::span<const char> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // A quarter extra is only an estimate: bytes shown as \xHH take four characters each, and the
  // string then grows as needed.
  text.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    // Unsigned, so that the shift and the range test below see 0xE9 as 233 and not as a negative
    // number.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte == '\\') {
      // Doubled, so that a real backslash followed by "r" cannot be taken for a carriage return.
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0F];
    }
  }
  return text;
}

LinkTrace::LinkTrace(TraceSink& sink, bool fullBodies)
    : sink_(sink), fullBodies_(fullBodies), start_(std::chrono::steady_clock::now()) {}

std::string LinkTrace::Stamp() const {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start_)
                          .count();
  // Integers, not %f: a GUI sets the user's locale, which may print a comma.
  std::array<char, 32> text{};
  // 412337 microseconds split into 412 and 337 and print as "   412.337".
  std::snprintf(text.data(), text.size(), "%6lld.%03lld", static_cast<long long>(micros / 1000),
                static_cast<long long>(micros % 1000));
  return text.data();
}

void LinkTrace::Line(std::string_view tag, std::string_view text) {
  std::string line = Stamp();
  line += ' ';
  line += tag;
  line += ' ';
  line += text;
  sink_.TraceLine(line);
}

void LinkTrace::Sent(std::span<const char> bytes) {
  Line("TX", EscapeTraceBytes(bytes));
}

void LinkTrace::SentBody(std::span<const char> bytes) {
  const std::string size = "[" + std::to_string(bytes.size()) + " bytes] ";
  // Up to 32 bytes the two edges would meet or overlap, so the body is shown whole; at 33 only the
  // middle byte is left out.
  if (fullBodies_ || bytes.size() <= 2 * kBodyEdge) {
    Line("TX", size + EscapeTraceBytes(bytes));
    return;
  }
  Line("TX", size + EscapeTraceBytes(bytes.first(kBodyEdge)) + " ... " +
                 EscapeTraceBytes(bytes.last(kBodyEdge)));
}

void LinkTrace::Received(std::span<const char> bytes) {
  Line("RX", EscapeTraceBytes(bytes));
}

void LinkTrace::Dropped(std::span<const char> bytes) {
  Line("DROP", EscapeTraceBytes(bytes));
}

void LinkTrace::LimitReached(std::chrono::milliseconds waited, std::size_t bytesReceived) {
  Line("LIMIT", "overall limit reached after " + std::to_string(waited.count()) + " ms, " +
                    std::to_string(bytesReceived) + " bytes received");
}

void LinkTrace::Result(int result) {
  Line("RESULT", std::to_string(result));
}

void LinkTrace::Lost(std::string_view reason) {
  // Escaping keeps the reason on one line, at the price of showing its non-ASCII letters as \xHH.
  Line("LOST", EscapeTraceBytes(std::span<const char>(reason.data(), reason.size())));
}

TraceFile::TraceFile(const std::filesystem::path& path)
    : out_(path, std::ios::binary | std::ios::trunc) {}

void TraceFile::TraceLine(std::string_view line) {
  // The file is open in binary mode, so the line end stays a single LF on Windows too.
  out_ << line << '\n';
  out_.flush();
}

}  // namespace tavio
