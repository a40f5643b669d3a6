#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigData.h"

namespace tavio {

// One field that differs between two configurations.
struct FieldDifference {
  std::string_view key;  // "codice POD" (the file's key without " =")
  std::wstring left;
  std::wstring right;
};

// The fields of `left` and `right` that differ, in the order of the text.
std::vector<FieldDifference> Differences(const ConfigData& left, const ConfigData& right);

// `data` as the device keeps it once sent: written as configuration text and
// read back (outer blanks go, characters outside the code page become "?").
ConfigData AsStored(const ConfigData& data);

}  // namespace tavio
