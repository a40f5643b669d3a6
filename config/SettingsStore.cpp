#include "config/SettingsStore.h"

#include <charconv>
#include <system_error>

#include "config/SettingsBackEnd.h"

namespace tavio {
namespace {

SettingValue UsableValue(const SettingKey& key, const std::optional<SettingValue>& stored) {
  if (key.kind == SettingKey::Kind::Text) {
    const std::string* text = stored ? std::get_if<std::string>(&*stored) : nullptr;
    return text != nullptr ? *text : std::string();
  }
  std::optional<int> number;
  if (stored) {
    const int* kept = std::get_if<int>(&*stored);
    number = kept != nullptr ? std::optional<int>(*kept)
                             : ParseSettingNumber(std::get<std::string>(*stored));
  }
  return number && key.range.Contains(*number) ? *number : key.fallback;
}

}  // namespace

const SettingValue* SettingValues::Find(const SettingKey& key) const {
  for (const auto& [read, value] : values_) {
    if (read.name == key.name) {
      return &value;
    }
  }
  return nullptr;
}

int SettingValues::Number(const SettingKey& key) const {
  const SettingValue* value = Find(key);
  const int* number = value != nullptr ? std::get_if<int>(value) : nullptr;
  return number != nullptr ? *number : key.fallback;
}

std::string SettingValues::Text(const SettingKey& key) const {
  const SettingValue* value = Find(key);
  const std::string* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
  return text != nullptr ? *text : std::string();
}

SettingValues ReadSettings(std::span<const SettingKey> keys) {
  const std::vector<std::optional<SettingValue>> stored = settings_back_end::ReadStored(keys);
  std::vector<std::pair<SettingKey, SettingValue>> values;
  values.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    values.emplace_back(keys[i], UsableValue(keys[i], stored[i]));
  }
  return SettingValues(std::move(values));
}

int ReadNumberSetting(const SettingKey& key) {
  return ReadSettings(std::span(&key, 1)).Number(key);
}

std::string ReadTextSetting(const SettingKey& key) {
  return ReadSettings(std::span(&key, 1)).Text(key);
}

bool WriteSettings(std::span<const SettingWrite> values) {
  return settings_back_end::Store(values);
}

bool WriteSetting(const SettingKey& key, SettingValue value) {
  const SettingWrite write{key, std::move(value)};
  return WriteSettings(std::span(&write, 1));
}

std::optional<int> ParseSettingNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace tavio
