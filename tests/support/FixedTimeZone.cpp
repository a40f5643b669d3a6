/*
 * Adds one hour and breaks the result down as UTC, so neither the machine's zone nor summer time
 * matters.
 */
#include "tests/support/FixedTimeZone.h"

namespace tavio::test {

std::tm RomeInWinter(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const std::time_t shifted = system_clock::to_time_t(floor<seconds>(time) + hours(1));
  std::tm broken{};
#ifdef _WIN32
  gmtime_s(&broken, &shifted);
#else
  gmtime_r(&shifted, &broken);
#endif
  return broken;
}

}  // namespace tavio::test
