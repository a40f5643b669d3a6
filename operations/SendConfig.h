#pragma once

#include <string_view>

#include "config/ConfigData.h"
#include "config/ConfigText.h"
#include "operations/DeviceSession.h"

namespace tavio {

// Writes `data` into the device as its file "config.txt" (built in `text`)
// and starts the device's script again.
Outcome OnSendConfig(DeviceSession& session, const ConfigData& data, ConfigText& text);

// What the send shows when the file write itself failed.
inline constexpr std::wstring_view kSendConfigFailed = L"Invio configurazione non riuscito";

}  // namespace tavio
