#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigData.h"
#include "config/ConfigDifferences.h"
#include "config/ConfigFields.h"

namespace tavio::cli {

// One --set "KEY=VALUE": the field named by KEY (the configuration file's key
// without " =", with or without the blank before "=") and its value, white
// space around it removed as reading the file would.
struct FieldSetting {
  const ConfigField* field = nullptr;
  std::wstring value;
};

// The setting in `text` (UTF-8), or the reason it is refused: an unknown key,
// or a value the configuration dialog would refuse (its own message), a
// control character inside it among them. An empty caller list is accepted
// here; see LeavesNoCaller.
struct ParsedSetting {
  std::optional<FieldSetting> setting;
  std::string error;  // UTF-8
};
ParsedSetting ParseFieldSetting(std::string_view text);

// Applies the settings in order (a later one for the same key wins).
void ApplySettings(ConfigData& data, const std::vector<FieldSetting>& settings);

// True when the settings leave no enabled caller, which the dialog asks about.
bool LeavesNoCaller(const ConfigData& data, const std::vector<FieldSetting>& settings);

// The comparison lives in the core, shared with the desktop tool's review.
using tavio::AsStored;
using tavio::Differences;
using tavio::FieldDifference;

// The key of `field` without its " =".
std::string_view BareKey(const ConfigField& field);

}  // namespace tavio::cli
