/*
 * Measures how late a repeating timer fires on the thread that runs it. A blocked thread delivers
 * no timeouts, so the gap between two ticks grows by the time it was blocked.
 */
#include "app/StallProbe.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace tavio {
namespace {

constexpr int kTickMs = 10;

}  // namespace

StallProbe::StallProbe() {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &StallProbe::Tick);
  // Starts the clock before the timer, so that the first tick has a start to measure from.
  Restart();
  timer_.start();
}

void StallProbe::Restart() {
  longestMs_ = 0;
  sinceTick_.start();
}

void StallProbe::Tick() {
  // restart() returns the elapsed time and begins the next gap at once. Ticks at 10, 20 and 320 ms
  // give gaps of 10, 10 and 300, so 300 is kept.
  longestMs_ = std::max(longestMs_, sinceTick_.restart());
}

std::chrono::milliseconds StallProbe::Longest() const {
  // A stall still going on counts too.
  return std::chrono::milliseconds(std::max(longestMs_, sinceTick_.elapsed()));
}

std::unique_ptr<StallProbe> StallProbe::FromEnvironment(std::filesystem::path& reportFile) {
  const char* file = std::getenv("TAVIO_STALL_PROBE");
  if (file == nullptr || *file == '\0') {
    return nullptr;
  }
  reportFile = file;
  return std::make_unique<StallProbe>();
}

bool StallProbe::WriteReport(const std::filesystem::path& file) const {
  std::ofstream out(file);
  out << "longest-stall-ms " << Longest().count() << "\n";
  return static_cast<bool>(out);
}

}  // namespace tavio
