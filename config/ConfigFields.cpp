#include "config/ConfigFields.h"

#include "base/CodePage.h"

namespace tavio {

std::wstring FieldLabel(std::string_view key) {
  for (const ConfigField& field : kConfigFields) {
    std::string_view bare = field.key;
    bare.remove_suffix(2);  // " ="
    if (key == field.key || key == bare) {
      return std::wstring(field.label);
    }
  }
  return Utf8ToWide(key);
}

}  // namespace tavio
