#include "link/Clock.h"

#include <chrono>
#include <thread>

namespace tavio {

void SteadyClock::DelayMs(std::uint32_t milliseconds) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // sleep_until may wake early on some platforms; keep sleeping until the deadline.
  while (steady_clock::now() < deadline) {
    std::this_thread::sleep_until(deadline);
  }
}

}  // namespace tavio
