#pragma once

#include <string>
#include <string_view>

#include "operations/DeviceSession.h"

namespace tavio {

// Reads the device's command log into the log buffer and shows the log dialog.
Outcome OnReadLog(DeviceSession& session);
// Tells the device to clear its command log; with the session's backup folder set,
// keeps a copy of the log there first (KeepDeviceLogBackup).
Outcome OnClearLog(DeviceSession& session);

// The text the log dialog shows for the log bytes: every line that is not
// exactly "OK", each followed by CR LF; no empty lines.
std::wstring LogDialogText(std::string_view logBytes);

// The bytes of the file in which the log dialog's "Salva ..." keeps the text
// it shows: every line ended by CR LF, as the device ends its log lines (a
// line ends at CR LF, or at a CR or an LF alone), the characters in the code
// page of the configuration files and the device's log, so that the file
// reads as a copy of the log kept before "Azzera log".
std::string LogFileBytes(std::wstring_view shownText);

}  // namespace tavio
