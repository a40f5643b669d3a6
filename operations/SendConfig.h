#pragma once

#include <optional>
#include <string_view>

#include "base/ModuleIdentity.h"
#include "config/ConfigData.h"
#include "config/ConfigText.h"
#include "operations/DeviceSession.h"

namespace tavio {

// What a send does beside writing the configuration.
struct ConfigSendOptions {
  // Asks the module its IMEI and its SIM's IMSI ("AT+CGSN", "AT+CIMI") while
  // it is in AT mode, before the file is written; off, the device sees only
  // the send's own sequence.
  bool identifyModule = false;
};

struct SendConfigResult {
  Outcome outcome = Outcome::Failed;
  // Present once the module was asked, known or not; a send that stopped
  // before AT mode asked nothing.
  std::optional<ModuleIdentity> module;
};

// Writes `data` into the device as its file "config.txt" (built in `text`)
// and starts the device's script again.
SendConfigResult OnSendConfig(DeviceSession& session, const ConfigData& data, ConfigText& text,
                              const ConfigSendOptions& options);
inline Outcome OnSendConfig(DeviceSession& session, const ConfigData& data, ConfigText& text) {
  return OnSendConfig(session, data, text, ConfigSendOptions{}).outcome;
}

// What the send shows when the file write itself failed.
inline constexpr std::wstring_view kSendConfigFailed = L"Invio configurazione non riuscito";

}  // namespace tavio
