#pragma once

#include "config/ConfigData.h"
#include "config/ConfigText.h"
#include "operations/DeviceSession.h"

namespace tavio {

// Reads the configuration stored in the device into `data` (through `text`)
// and opens the configuration dialog on it. Text that does not parse leaves
// `data` as it was.
Outcome OnReadConfig(DeviceSession& session, ConfigData& data, ConfigText& text);

}  // namespace tavio
