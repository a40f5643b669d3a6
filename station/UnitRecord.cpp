/*
 * Condenses the test-mode passes of one unit into its signal figures: the least, mean and greatest
 * levels, and the operator, input and output of the last pass.
 */
#include "station/UnitRecord.h"

#include <algorithm>
#include <utility>

namespace tavio {
namespace {

// Least, mean and greatest of the values a reading gives.
struct Spread {
  std::optional<int> min;
  std::optional<double> mean;
  std::optional<int> max;
};

template <typename ValueOf>
Spread SpreadOf(const std::vector<StatusReading>& readings, ValueOf valueOf) {
  Spread spread;
  long long sum = 0;
  int count = 0;
  for (const StatusReading& reading : readings) {
    const std::optional<int> value = valueOf(reading);
    if (!value) {
      continue;
    }
    // value_or makes the first value its own least and greatest: 18, 12 and 21 give 12 and 21,
    // with a mean of 51 / 3 = 17.
    spread.min = std::min(spread.min.value_or(*value), *value);
    spread.max = std::max(spread.max.value_or(*value), *value);
    sum += *value;
    ++count;
  }
  // Without a value all three figures stay absent, and nothing is divided by zero.
  if (count > 0) {
    spread.mean = static_cast<double>(sum) / count;
  }
  return spread;
}

}  // namespace

SignalFigures FiguresOf(std::vector<StatusReading> readings) {
  SignalFigures figures;
  // 99 (and anything outside 0 to 31) means the module knows no level.
  const Spread csq = SpreadOf(readings, [](const StatusReading& reading) -> std::optional<int> {
    if (reading.rssi && *reading.rssi >= 0 && *reading.rssi <= 31) {
      return reading.rssi;
    }
    return std::nullopt;
  });
  const Spread dbm = SpreadOf(readings, [](const StatusReading& reading) { return reading.dbm; });
  figures.csqMin = csq.min;
  figures.csqMean = csq.mean;
  figures.csqMax = csq.max;
  figures.dbmMin = dbm.min;
  figures.dbmMean = dbm.mean;
  figures.dbmMax = dbm.max;
  if (!readings.empty()) {
    figures.operatorName = readings.back().operatorName;
    figures.input = readings.back().input;
    figures.output = readings.back().output;
  }
  // Moved last, since the lines above still read the passes.
  figures.readings = std::move(readings);
  return figures;
}

}  // namespace tavio
