#pragma once

#include <sys/types.h>

#include <cstddef>

namespace tavio::test {

// What a process holds at one moment, from /proc.
struct ProcessUsage {
  std::size_t openFds = 0;
  std::size_t rssBytes = 0;
};

// Of this process (pid 0) or of another one.
ProcessUsage UsageOf(pid_t pid = 0);

// Bytes of heap in use in this process (mallinfo2), 0 where the allocator does
// not tell (a sanitizer's own allocator).
std::size_t HeapInUse();

}  // namespace tavio::test
