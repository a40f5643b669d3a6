#pragma once

#include <stdexcept>
#include <string_view>

#include "config/ConfigFields.h"

namespace tavio::testing_support {

// The field whose key (with its " =") is `key`.
inline const ConfigField& FieldOfKey(std::string_view key) {
  for (const ConfigField& field : kConfigFields) {
    if (field.key == key) {
      return field;
    }
  }
  throw std::logic_error("no such key");
}

}  // namespace tavio::testing_support
