#pragma once

#include <array>

#include "app/CommandIds.h"

namespace tavio {

class CMainFrame;

// The commands that talk to the device, or reopen its port: while a device
// operation runs they are disabled, so that no second one starts.
inline constexpr std::array<unsigned, 10> kDeviceCommands{
    kCmdReadConfiguration, kCmdReadLog,         kCmdDeviceInfo, kCmdTestMode,
    kCmdSendConfiguration, kCmdFactoryDefaults, kCmdClearLog,   kCmdFirmwareUpdate,
    kCmdSelectSerialPort,  kCmdSmsTest,
};

// Enables or disables the device commands' menu items and toolbar buttons.
void EnableDeviceCommands(const CMainFrame& mainFrame, bool enabled);

}  // namespace tavio
