#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "link/Clock.h"
#include "tests/support/Timeline.h"

namespace tavio::test {

// A clock that does not wait: each pause goes into the timeline as
// "pause <ms>" and into the running total.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(Timeline& timeline) : timeline_(timeline) {}

  void DelayMs(std::uint32_t milliseconds) override;
  // kStart plus the pauses so far: the time moves only with the pauses.
  std::chrono::system_clock::time_point Now() const override {
    return kStart + std::chrono::milliseconds(totalMs_);
  }
  // 2026-03-01T08:30:00Z.
  static constexpr std::chrono::system_clock::time_point kStart{std::chrono::seconds(1772353800)};

  std::uint64_t TotalMs() const { return totalMs_; }
  // Runs after every pause, e.g. to press a button meanwhile.
  std::function<void()> onPause;

 private:
  Timeline& timeline_;
  std::uint64_t totalMs_ = 0;
};

}  // namespace tavio::test
