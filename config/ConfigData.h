#pragma once

#include <string>

namespace tavio {

// The one configuration the tool holds: twelve texts, switches included.
struct ConfigData {
  std::wstring PodCode;
  std::wstring Callers;
  std::wstring RestoreRelayState;
  std::wstring CaseSensitive;
  std::wstring DisconnectCommand;
  std::wstring RestoreCommand;
  std::wstring StatusCommand;
  std::wstring ResetCommand;
  std::wstring DisconnectReply;
  std::wstring RestoreReply;
  std::wstring StatusReply;
  std::wstring ResetReply;

  friend bool operator==(const ConfigData&, const ConfigData&) = default;
};

// Gives every field its factory default.
void SetDefaults(ConfigData& data);

}  // namespace tavio
