// The link's reply assembly fed with any byte stream, split at any points.
//
// Input layout: byte 0 picks what the exchange waits for, byte 1 the command
// sent, byte 2 the capacity, byte 3 the number k of split points (at most 16),
// then k split points of two bytes each (little endian, taken modulo the
// stream's length + 1), then the stream the device sends.
//
// Properties: the outcome, and how much of the stream the reply took, do not
// depend on how the stream is split; the
// reply is the stream less an echo at its start, never longer than the
// capacity; a reply that is complete takes no more bytes; the result agrees
// with the state.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "link/Link.h"
#include "link/ReplyAssembler.h"

namespace {

constexpr std::array<std::string_view, 7> kCommands = {
    "vivo\r", "stop\r", "AT#execscr\r", "config\r", "AT#wscript=\"config.txt\",481\r", "OK\r", "",
};

// What the callers wait for; an empty text means the final "OK" of a file read.
constexpr std::array<std::string_view, 6> kExpected = {"OK",  "--->stop", "--->start",
                                                       ">>>", "",         "ERROR"};

constexpr std::array<std::size_t, 4> kCapacities = {65535, 0, 5, 64};

struct Outcome {
  tavio::ReplyState state;
  std::string reply;
  int result;
  std::size_t taken;  // bytes of the stream taken; the rest belongs to what follows
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

tavio::ReplyAssembler Make(std::size_t expected, std::string_view command, std::size_t capacity) {
  if (kExpected[expected].empty()) {
    return tavio::ReplyAssembler::UntilFinalOk(command, capacity);
  }
  return tavio::ReplyAssembler::UntilText(command, kExpected[expected], capacity);
}

Outcome Feed(tavio::ReplyAssembler assembler, std::string_view stream,
             const std::vector<std::size_t>& cuts) {
  std::size_t from = 0;
  std::size_t taken = 0;
  auto feed = [&](std::string_view chunk) {
    assembler.Feed(chunk);
    FUZZ_CHECK(assembler.Taken() <= chunk.size());
    taken += assembler.Taken();
  };
  for (const std::size_t cut : cuts) {
    feed(stream.substr(from, cut - from));
    from = cut;
  }
  feed(stream.substr(from));
  return {assembler.State(), std::string(assembler.Reply()), assembler.Result(), taken};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 4) {
    return 0;
  }
  const std::size_t expected = bytes[0] % kExpected.size();
  const std::string_view command = kCommands[bytes[1] % kCommands.size()];
  const std::size_t capacity = kCapacities[bytes[2] % kCapacities.size()];
  const std::size_t splitCount = std::min<std::size_t>(bytes[3] % 17, (size - 4) / 2);
  const std::uint8_t* splitBytes = bytes + 4;
  const std::string_view stream(reinterpret_cast<const char*>(splitBytes + 2 * splitCount),
                                size - 4 - 2 * splitCount);

  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < splitCount; ++i) {
    const std::size_t point = splitBytes[2 * i] | (std::size_t{splitBytes[2 * i + 1]} << 8);
    cuts.push_back(point % (stream.size() + 1));
  }
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::size_t> everyByte(stream.size());
  for (std::size_t i = 0; i < everyByte.size(); ++i) {
    everyByte[i] = i;
  }

  const tavio::ReplyAssembler fresh = Make(expected, command, capacity);
  const Outcome whole = Feed(fresh, stream, {});
  FUZZ_CHECK(Feed(fresh, stream, cuts) == whole);
  FUZZ_CHECK(Feed(fresh, stream, everyByte) == whole);

  FUZZ_CHECK(whole.reply.size() <= capacity);
  FUZZ_CHECK(whole.state != tavio::ReplyState::kPending ? whole.taken <= stream.size()
                                                        : whole.taken == stream.size());
  switch (whole.state) {
    case tavio::ReplyState::kDone:
      FUZZ_CHECK(whole.result == tavio::kLinkDone);
      break;
    case tavio::ReplyState::kError:
    case tavio::ReplyState::kOverflow:
      FUZZ_CHECK(whole.result == tavio::kLinkBadReply);
      break;
    case tavio::ReplyState::kPending:
      FUZZ_CHECK(whole.result == tavio::kLinkNoReply || whole.result == tavio::kLinkBadReply);
      if (whole.result == tavio::kLinkNoReply) {
        FUZZ_CHECK(whole.reply.empty());
      }
      break;
  }
  // A finished reply ends at a line end or, waiting for a prompt, at it.
  if (whole.state == tavio::ReplyState::kDone || whole.state == tavio::ReplyState::kError) {
    FUZZ_CHECK(!whole.reply.empty());
    const char last = whole.reply.back();
    FUZZ_CHECK(last == '\r' || last == '\n' || (kExpected[expected] == ">>>" && last == '>'));
  }

  // The reply is the stream itself, from its start or after the echo of the
  // command and the echo's line end.
  std::string_view echo = command;
  while (!echo.empty() && (echo.back() == '\r' || echo.back() == '\n')) {
    echo.remove_suffix(1);
  }
  bool found = false;
  for (const std::size_t skip : {std::size_t{0}, echo.size(), echo.size() + 1, echo.size() + 2}) {
    if (skip <= stream.size() && stream.substr(skip).starts_with(whole.reply)) {
      found = true;
    }
  }
  FUZZ_CHECK(found);

  // A complete reply takes no more bytes.
  if (whole.state != tavio::ReplyState::kPending) {
    tavio::ReplyAssembler more = Make(expected, command, capacity);
    more.Feed(stream);
    more.Feed("OK\r\nERROR\r\n>>>");
    FUZZ_CHECK(more.State() == whole.state && more.Reply() == whole.reply);
  }
  return 0;
}
