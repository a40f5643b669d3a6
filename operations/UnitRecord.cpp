/*
 * Condenses a list of status readings into one set of figures. Operator, input and output come
 * from the last reading, while minimum, maximum and mean cover just the readings with a usable
 * level.
 */
#include "operations/UnitRecord.h"

#include <algorithm>

namespace tavio {

SignalFigures FiguresOf(std::vector<StatusReading> readings) {
  SignalFigures figures;
  if (!readings.empty()) {
    figures.operatorName = readings.back().operatorName;
    figures.input = readings.back().input;
    figures.output = readings.back().output;
  }
  int csqSum = 0;
  int dbmSum = 0;
  int levels = 0;
  for (const StatusReading& reading : readings) {
    // 99 and anything else outside 0..31 is "not known", not a level.
    if (!reading.rssi || *reading.rssi < 0 || *reading.rssi > 31 || !reading.dbm) {
      continue;
    }
    const int csq = *reading.rssi;
    const int dbm = *reading.dbm;
    // value_or lets the first counted reading set both ends: levels 14 then 9 give csqMin 14, then
    // 9, while csqMax stays 14.
    figures.csqMin = std::min(figures.csqMin.value_or(csq), csq);
    figures.csqMax = std::max(figures.csqMax.value_or(csq), csq);
    figures.dbmMin = std::min(figures.dbmMin.value_or(dbm), dbm);
    figures.dbmMax = std::max(figures.dbmMax.value_or(dbm), dbm);
    csqSum += csq;
    dbmSum += dbm;
    ++levels;
  }
  if (levels > 0) {
    figures.csqMean = static_cast<double>(csqSum) / levels;
    figures.dbmMean = static_cast<double>(dbmSum) / levels;
  }
  // Moved last, because the loop above still reads the vector.
  figures.readings = std::move(readings);
  return figures;
}

}  // namespace tavio
