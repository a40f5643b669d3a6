/*
 * Measures a process from /proc and this process's heap from the allocator.
 */
#include "tests/soak/ProcessUsage.h"

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tavio::test {

ProcessUsage UsageOf(pid_t pid) {
  const std::filesystem::path proc = pid == 0
                                         ? std::filesystem::path("/proc/self")
                                         : std::filesystem::path("/proc") / std::to_string(pid);
  ProcessUsage usage;
  // For pid 0 the count includes the descriptor this iteration itself holds open, so compare
  // counts with each other.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(proc / "fd")) {
    ++usage.openFds;
  }
  // statm: size resident shared ... in pages.
  std::ifstream statm(proc / "statm");
  std::size_t sizePages = 0;
  std::size_t residentPages = 0;
  statm >> sizePages >> residentPages;
  usage.rssBytes = residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return usage;
}

std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  // Large blocks are mapped outside the arenas and counted only in hblkhd, hence the sum.
  return info.uordblks + info.hblkhd;
}

}  // namespace tavio::test
