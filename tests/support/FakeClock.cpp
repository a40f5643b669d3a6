/*
 * Records each pause instead of waiting, then runs onPause with the total already advanced.
 */
#include "tests/support/FakeClock.h"

#include <string>

namespace tavio::test {

void FakeClock::DelayMs(std::uint32_t milliseconds) {
  timeline_.push_back("pause " + std::to_string(milliseconds));
  totalMs_ += milliseconds;
  if (onPause) {
    onPause();
  }
}

}  // namespace tavio::test
