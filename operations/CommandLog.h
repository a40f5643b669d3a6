#pragma once

#include <string>
#include <string_view>

#include "operations/DeviceSession.h"

namespace tavio {

// Reads the device's command log into the log buffer and shows the log dialog.
Outcome OnReadLog(DeviceSession& session);
// Tells the device to clear its command log.
Outcome OnClearLog(DeviceSession& session);

// The text the log dialog shows for the log bytes: every line that is not
// exactly "OK", each followed by CR LF; no empty lines.
std::wstring LogDialogText(std::string_view logBytes);

}  // namespace tavio
