#pragma once

#include <optional>
#include <string>
#include <utility>

#include "station/UnitsFile.h"

namespace tavio::test {

// A units file's row as the file would give it: its spreadsheet row, its
// POD code over an empty configuration and, when the row names one, its SIM.
inline UnitsFileRow UnitsRow(int row, std::wstring pod,
                             std::optional<std::wstring> sim = std::nullopt) {
  UnitsFileRow unit;
  unit.row = row;
  unit.config.PodCode = std::move(pod);
  unit.simNumber = std::move(sim);
  return unit;
}

}  // namespace tavio::test
