#include "cli/ConfigEdits.h"

#include "base/CodePage.h"
#include "base/UnicodeSpace.h"
#include "config/ConfigChecks.h"

namespace tavio::cli {
namespace {

std::string_view TrimmedRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

const ConfigField* FieldByKey(std::string_view key) {
  for (const ConfigField& field : kConfigFields) {
    if (BareKey(field) == key) {
      return &field;
    }
  }
  return nullptr;
}

}  // namespace

std::string_view BareKey(const ConfigField& field) {
  std::string_view key = field.key;
  // Needs a key of at least two characters: "stato =" gives "stato".
  key.remove_suffix(2);  // " ="
  return key;
}

ParsedSetting ParseFieldSetting(std::string_view text) {
  // The first "=" splits the text, so a value may hold further ones: "stato =a=b" gives the key
  // "stato" and the value "a=b".
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    return {std::nullopt, "'" + std::string(text) + "' is not KEY=VALUE"};
  }
  const std::string_view key = TrimmedRight(text.substr(0, equals));
  const ConfigField* field = FieldByKey(key);
  if (field == nullptr) {
    std::string known;
    for (const ConfigField& f : kConfigFields) {
      known += (known.empty() ? "\"" : ", \"") + std::string(BareKey(f)) + "\"";
    }
    return {std::nullopt, "unknown key \"" + std::string(key) + "\" (keys: " + known + ")"};
  }
  const std::wstring given = Utf8ToWide(text.substr(equals + 1));
  std::wstring value(TrimUnicodeSpace(given));
  if (const auto refused = CheckFieldValue(*field, value)) {
    return {std::nullopt, std::string(BareKey(*field)) + ": " + WideToUtf8(*refused)};
  }
  // Normalized only after the check, which therefore sees the list as it was given.
  if (field->member == &ConfigData::Callers) {
    value = NormalizeCallers(value);
  }
  return {FieldSetting{field, std::move(value)}, {}};
}

void ApplySettings(ConfigData& data, const std::vector<FieldSetting>& settings) {
  for (const FieldSetting& setting : settings) {
    data.*setting.field->member = setting.value;
  }
}

bool LeavesNoCaller(const ConfigData& data, const std::vector<FieldSetting>& settings) {
  bool setsCallers = false;
  for (const FieldSetting& setting : settings) {
    setsCallers = setsCallers || setting.field->member == &ConfigData::Callers;
  }
  // Call this after ApplySettings, as it reads the resulting list. A list that was already empty
  // does not count unless a setting touched it.
  return setsCallers && data.Callers.empty();
}

}  // namespace tavio::cli
