// An outbox of any bytes, as a station reads its pending registry writes.
// Properties: it never fails; every line is either a write, a written mark
// or unreadable, so pending writes are never more than the lines; and each
// pending write, written again, reads back as the same line, so that a
// write replayed from the file is the write that was kept.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "registry/RegistryOutbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const tavio::OutboxRead read = tavio::ReadOutbox(input);
  const auto lines = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
  FUZZ_CHECK(read.pending.size() + read.unreadable <= lines);

  std::string again;
  for (const tavio::PendingWrite& write : read.pending) {
    const std::string line = tavio::OutboxLine(write);
    const tavio::OutboxRead back = tavio::ReadOutbox(line);
    FUZZ_CHECK(back.unreadable == 0);
    FUZZ_CHECK(back.pending.size() == 1);
    FUZZ_CHECK(back.pending.front().id == write.id);
    FUZZ_CHECK(tavio::OutboxLine(back.pending.front()) == line);
    again += line;
  }
  // The pending writes alone, in their order, are all pending again.
  const tavio::OutboxRead whole = tavio::ReadOutbox(again);
  FUZZ_CHECK(whole.unreadable == 0);
  FUZZ_CHECK(whole.pending.size() == read.pending.size());
  return 0;
}
