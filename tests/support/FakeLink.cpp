/*
 * Plays the device's side of a link from a queue of replies. The four operations pack their
 * arguments into a LinkCall and pass it to Exchange, which checks and records the command, takes
 * the next scripted reply and writes it over the command in the caller's buffer. Replies must be
 * queued with Answer before the exchange that uses them. Opening and closing the port only leave a
 * timeline line.
 */
#include "tests/support/FakeLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tavio::test {
namespace {

constexpr std::string_view kResidue = "<residue>";

}  // namespace

FakeLink& FakeLink::Answer(int result, std::string reply, std::function<void()> during) {
  return Answer(ScriptedReply{result, std::move(reply), std::move(during)});
}

FakeLink& FakeLink::Answer(ScriptedReply reply) {
  script_.push_back(std::move(reply));
  return *this;
}

int FakeLink::OpenCOM(std::uint8_t port, std::uint32_t baud) {
  timeline_.push_back("OpenCOM " + std::to_string(port) + " " + std::to_string(baud));
  return 1;
}

void FakeLink::CloseCOM() {
  timeline_.push_back("CloseCOM");
}

int FakeLink::Exchange(LinkCall call, std::span<char> buffer, std::int32_t length,
                       bool hasExpected) {
  // The search is bounded by the buffer, so a command without a terminator counts as filling it.
  const std::size_t commandLength = strnlen(buffer.data(), buffer.size());
  call.command.assign(buffer.data(), commandLength);
  EXPECT_EQ(length, static_cast<std::int32_t>(commandLength))
      << "length of " << Escaped(call.command);
  // The range starts at the terminator itself. Any byte left from an earlier reply, including the
  // marker, makes this false.
  call.cleared = std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(commandLength),
                             buffer.end(), [](char c) { return c == '\0'; });

  std::string line =
      call.operation + " " + Escaped(call.command) + " timeout=" + std::to_string(call.timeout);
  if (hasExpected) {
    line += " expected=" + call.expected;
  }
  line += call.cleared ? " cleared" : " kept";
  if (call.operation == "InviaFile" || call.operation == "InviaFileBin") {
    line += " body=" + std::to_string(call.body.size());
  }
  timeline_.push_back(line);
  // The call is moved away here, so the line has to be built from it first.
  calls_.push_back(std::move(call));

  // An exchange beyond the script fails the test, but it is already recorded and leaves the buffer
  // as it was.
  if (script_.empty()) {
    ADD_FAILURE() << "unscripted exchange: " << line;
    return kLinkNoReply;
  }
  // The reply leaves the queue before its callback runs, so a callback that queues or uses further
  // replies does not disturb this one.
  ScriptedReply next = std::move(script_.front());
  script_.pop_front();
  if (next.during) {
    next.during();
  }
  // The reply replaces the command, zero-terminated, with the marker behind
  // it and near the buffer's end (where a short reply followed by a longer
  // command cannot overwrite it).
  const std::string written = next.reply + '\0' + std::string(kResidue) + '\0';
  // For "OK" this writes 13 bytes: the reply, a zero, the nine-character marker and a zero. A
  // longer text is cut at the buffer's size.
  std::copy_n(written.begin(), std::min(written.size(), buffer.size()), buffer.begin());
  // The second marker is written only where it stays clear of the first; after "OK" the buffer
  // must exceed 24 bytes.
  if (written.size() + kResidue.size() + 2 < buffer.size()) {
    std::copy(kResidue.begin(), kResidue.end(), buffer.end() - kResidue.size() - 2);
  }
  // Keeps the buffer terminated even when the reply was cut.
  buffer.back() = '\0';
  return next.result;
}

int FakeLink::InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                           std::string_view expected) {
  return Exchange({"InviaComando", {}, timeout, std::string(expected), false, {}}, buffer, length,
                  true);
}

int FakeLink::LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout) {
  // There is no expected text here, so the timeline line leaves that part out.
  return Exchange({"LeggiFile", {}, timeout, {}, false, {}}, buffer, length, false);
}

int FakeLink::InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                        std::string_view expected, std::string_view text) {
  return Exchange({"InviaFile", {}, timeout, std::string(expected), false, std::string(text)},
                  buffer, length, true);
}

int FakeLink::InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                           std::string_view expected, std::span<const std::uint8_t> data) {
  return Exchange({"InviaFileBin",
                   {},
                   timeout,
                   std::string(expected),
                   false,
                   std::string(data.begin(), data.end())},
                  buffer, length, true);
}

}  // namespace tavio::test
