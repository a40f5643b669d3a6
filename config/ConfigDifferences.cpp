/*
 * Compares two configurations field by field and shows what a configuration looks like after a
 * trip through its text form.
 */
#include "config/ConfigDifferences.h"

#include <memory>

#include "config/ConfigFields.h"
#include "config/ConfigText.h"

namespace tavio {

std::vector<FieldDifference> Differences(const ConfigData& left, const ConfigData& right) {
  std::vector<FieldDifference> differences;
  for (const ConfigField& field : kConfigFields) {
    if (left.*field.member != right.*field.member) {
      std::string_view key = field.key;
      // The view points into the constant key table, so it stays valid after the return.
      key.remove_suffix(2);  // " ="
      differences.push_back({key, left.*field.member, right.*field.member});
    }
  }
  return differences;
}

ConfigData AsStored(const ConfigData& data) {
  auto text = std::make_unique<ConfigText>();
  if (!FormatConfigText(data, *text)) {
    return data;
  }
  ConfigData stored;
  // The error number is ignored: empty required fields simply stay empty.
  ParseConfigText(*text, stored);
  return stored;
}

}  // namespace tavio
