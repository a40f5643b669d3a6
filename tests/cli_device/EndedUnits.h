// A station observer that keeps the record of every unit that ended, told
// from the slots' threads, for the station tests against tavio-sim.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "station/StationProgress.h"

namespace tavio::test {

class EndedUnits final : public StationObserver {
 public:
  void SlotChanged(const SlotProgress&) override {}
  void UnitEnded(const UnitRecord& record, bool) override {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
  }
  std::vector<UnitRecord> Records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  // Whether `count` units have ended within `limit` (looking every 50 ms).
  bool WaitFor(std::size_t count, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Records().size() >= count) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<UnitRecord> records_;
};

}  // namespace tavio::test
