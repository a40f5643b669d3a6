#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/SettingRange.h"

namespace tavio {

// One value of the tool's per-user settings section (where it is kept:
// ToolSettings.h). A number reads as its fallback when it is missing, cannot
// be read or lies outside its range; a text reads as empty when missing.
struct SettingKey {
  enum class Kind { Number, Text };
  std::string_view name;
  Kind kind = Kind::Text;
  int fallback = 0;
  SettingRange range = kAnyNumber;
};

constexpr SettingKey NumberKey(std::string_view name, int fallback,
                               SettingRange range = kAnyNumber) {
  return SettingKey{name, SettingKey::Kind::Number, fallback, range};
}

constexpr SettingKey TextKey(std::string_view name) {
  return SettingKey{name, SettingKey::Kind::Text};
}

// A number or a text (UTF-8), as its key's kind says.
using SettingValue = std::variant<int, std::string>;

// The values of the keys read together, each its key's fallback where nothing
// usable is stored.
class SettingValues {
 public:
  explicit SettingValues(std::vector<std::pair<SettingKey, SettingValue>> values)
      : values_(std::move(values)) {}

  int Number(const SettingKey& key) const;
  std::string Text(const SettingKey& key) const;

 private:
  const SettingValue* Find(const SettingKey& key) const;

  std::vector<std::pair<SettingKey, SettingValue>> values_;
};

// Reads the keys together: on Linux from one reading of the settings file.
SettingValues ReadSettings(std::span<const SettingKey> keys);
int ReadNumberSetting(const SettingKey& key);
std::string ReadTextSetting(const SettingKey& key);

struct SettingWrite {
  SettingKey key;
  SettingValue value;
};
// Stores the values together (on Linux in one rewrite of the settings file);
// false when any of them could not be stored.
bool WriteSettings(std::span<const SettingWrite> values);
bool WriteSetting(const SettingKey& key, SettingValue value);

// A whole decimal number as a setting holds it, blanks around it allowed;
// nothing when the text is not one.
std::optional<int> ParseSettingNumber(std::string_view text);

}  // namespace tavio
