#pragma once

#include <array>
#include <string>
#include <string_view>

#include "config/ConfigData.h"

namespace tavio {

// One line of the configuration text: its key, the field it carries and
// the field's name as the configuration dialog shows it, which is how the
// operator knows it (the review, the unit's report, the station's messages).
struct ConfigField {
  std::string_view key;
  std::wstring ConfigData::*member;
  std::wstring_view label;
};

// The twelve lines in the order of the text. Fields 3 to 12 must not be empty;
// the error number of field i (counting from 1) is i - 2.
inline constexpr std::array<ConfigField, 12> kConfigFields{{
    {"codice POD =", &ConfigData::PodCode, L"Codice POD"},
    {"numeri =", &ConfigData::Callers, L"Chiamanti abilitati (CLI)"},
    {"stato =", &ConfigData::RestoreRelayState,
     L"Ripristino relè alla condizione precedente allo spegnimento"},
    {"case =", &ConfigData::CaseSensitive, L"Messaggi elaborati in modalità case sensitive"},
    {"comando distacco =", &ConfigData::DisconnectCommand, L"Comando DISTACCO"},
    {"comando ripristino =", &ConfigData::RestoreCommand, L"Comando RIPRISTINO"},
    {"comando stato =", &ConfigData::StatusCommand, L"Comando STATO I/O"},
    {"comando reset =", &ConfigData::ResetCommand, L"Comando RESET"},
    {"risposta distacco =", &ConfigData::DisconnectReply, L"Risposta DISTACCO"},
    {"risposta ripristino =", &ConfigData::RestoreReply, L"Risposta RIPRISTINO"},
    {"risposta stato =", &ConfigData::StatusReply, L"Risposta STATO I/O"},
    {"risposta reset =", &ConfigData::ResetReply, L"Risposta RESET"},
}};

// The dialog's name of the field whose key (with or without " =") is `key`;
// the key itself when no field has it.
std::wstring FieldLabel(std::string_view key);

// PodCode and Callers may be empty; the others carry error numbers from 1.
inline constexpr std::size_t kFirstRequiredField = 2;

}  // namespace tavio
