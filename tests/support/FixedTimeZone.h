#pragma once

#include <chrono>
#include <ctime>

namespace tavio::test {

// The local time of Italy in winter, one hour ahead of UTC, whatever the
// machine's time zone: for the texts that show a local time.
std::tm RomeInWinter(std::chrono::system_clock::time_point time);

}  // namespace tavio::test
