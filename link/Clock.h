#pragma once

#include <chrono>
#include <cstdint>

namespace tavio {

// The pacing pauses between device commands. A pause follows the monotonic
// clock, so changing the wall clock neither stretches nor shortens it.
class Clock {
 public:
  virtual ~Clock() = default;
  // Returns after `milliseconds` have passed; 0 returns at once.
  virtual void DelayMs(std::uint32_t milliseconds) = 0;
  // The wall-clock time, for stamping what the device reported.
  virtual std::chrono::system_clock::time_point Now() const {
    return std::chrono::system_clock::now();
  }
};

// The real clock: sleeps until a steady-clock deadline instead of spinning.
class SteadyClock final : public Clock {
 public:
  void DelayMs(std::uint32_t milliseconds) override;
};

}  // namespace tavio
