#pragma once

#include <optional>
#include <span>
#include <vector>

#include "config/SettingsStore.h"

// The platform's store of the settings section: the registry on Windows
// (ToolSettingsWin32.cpp), Qt's INI file elsewhere (ToolSettingsPosix.cpp).
// Fallbacks and ranges are applied above it, the same on every platform.
namespace tavio::settings_back_end {

// What the store holds for each key, in order: nothing for a value that is
// missing or cannot be read. A number comes as the store keeps it, a number
// or its text.
std::vector<std::optional<SettingValue>> ReadStored(std::span<const SettingKey> keys);

// Stores each value, a number as a number where the store tells them apart.
// False when any of them could not be stored.
bool Store(std::span<const SettingWrite> values);

}  // namespace tavio::settings_back_end
