#pragma once

#include <array>
#include <string>
#include <string_view>

#include "config/ConfigData.h"

namespace tavio {

// One line of the configuration text: its key and the field it carries.
struct ConfigField {
  std::string_view key;
  std::wstring ConfigData::*member;
};

// The twelve lines in the order of the text. Fields 3 to 12 must not be empty;
// the error number of field i (counting from 1) is i - 2.
inline constexpr std::array<ConfigField, 12> kConfigFields{{
    {"codice POD =", &ConfigData::PodCode},
    {"numeri =", &ConfigData::Callers},
    {"stato =", &ConfigData::RestoreRelayState},
    {"case =", &ConfigData::CaseSensitive},
    {"comando distacco =", &ConfigData::DisconnectCommand},
    {"comando ripristino =", &ConfigData::RestoreCommand},
    {"comando stato =", &ConfigData::StatusCommand},
    {"comando reset =", &ConfigData::ResetCommand},
    {"risposta distacco =", &ConfigData::DisconnectReply},
    {"risposta ripristino =", &ConfigData::RestoreReply},
    {"risposta stato =", &ConfigData::StatusReply},
    {"risposta reset =", &ConfigData::ResetReply},
}};

// PodCode and Callers may be empty; the others carry error numbers from 1.
inline constexpr std::size_t kFirstRequiredField = 2;

}  // namespace tavio
