#pragma once

#include <limits>

namespace tavio {

// An inclusive range of whole numbers a setting may take.
struct SettingRange {
  int min;
  int max;
  constexpr bool Contains(int value) const { return value >= min && value <= max; }
};

// Every number an int holds: a setting that takes any stored number.
inline constexpr SettingRange kAnyNumber{std::numeric_limits<int>::min(),
                                         std::numeric_limits<int>::max()};

}  // namespace tavio
