#pragma once

namespace tavio {

// Numbers of the commands of the main window's menu and toolbar. The tool's
// own commands share their number with the string of their status-bar prompt.
enum CommandId : unsigned {
  kCmdFileNew = 32771,
  kCmdFileOpen = 32772,
  kCmdFileSave = 32773,
  kCmdFileSaveAs = 32774,
  kCmdSelectSerialPort = 32775,
  kCmdReadConfiguration = 32776,
  kCmdSendConfiguration = 32777,
  kCmdTestMode = 32779,
  kCmdReadLog = 32780,
  kCmdEditConfiguration = 32781,
  kCmdClearLog = 32786,
  kCmdFactoryDefaults = 32787,
  kCmdDeviceInfo = 32789,
  kCmdFirmwareUpdate = 32791,
  // Added on top of the original commands, numbered past them.
  kCmdViewTrace = 32800,
  kCmdBackupBeforeWrite = 32810,
  kCmdOpenBackup = 32811,
  kCmdReviewBeforeSend = 32812,
  kCmdProvisioningStation = 32820,
  kCmdRegistryWindow = 32840,
  kCmdRegistrySettings = 32841,
  kCmdIdentifyModuleOnSend = 32842,
  kCmdSmsTest = 32843,
  kCmdAppAbout = 57664,
  kCmdAppExit = 57665,
  kCmdViewToolbar = 59392,
  kCmdViewStatusBar = 59393,
};

// Status-bar panes of the lock-key indicators (numbered as their texts).
enum IndicatorId : unsigned {
  kIndicatorCaps = 59137,
  kIndicatorNum = 59138,
  kIndicatorScroll = 59139,
};

}  // namespace tavio
