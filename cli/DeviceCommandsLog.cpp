// tavio-cli read-log, clear-log and factory-reset.
#include <iostream>

#include "cli/DeviceCommands.h"
#include "operations/CommandLog.h"
#include "operations/FactoryDefaults.h"

namespace tavio::cli {
namespace {

// Adds three commands that work on the device's log and factory settings, and sends them all down
// the same path. A Declare function tells the parser which device options the command takes. The
// matching Run function then builds a DeviceRun from the parsed arguments, opens it, hands its
// session to one operation and lets Finish turn the operation's outcome into the exit code. When
// Open fails, the run ends with kExitFailed before any operation is called.
void DeclareReadLog(CommandLine& line, DeviceArgs& args) {
  DeclareDeviceOptions(line, args);
}

// --backup keeps the log before it is cleared.
void DeclareClearLog(CommandLine& line, DeviceArgs& args) {
  DeclareDeviceOptions(line, args, {.backup = true});
}

void DeclareFactoryReset(CommandLine& line, DeviceArgs& args) {
  // RunFactoryReset does not look at --yes or --backup itself: both reach the operation only
  // through the arguments it gives to DeviceRun.
  DeclareDeviceOptions(line, args, {.yes = true, .backup = true});
}

// Declared ahead of the Command constants because the two need each other: each constant names its
// Run function as a template argument, and each Run function passes its constant to DeviceRun.
int RunReadLog(const DeviceArgs& args);
int RunClearLog(const DeviceArgs& args);
int RunFactoryReset(const DeviceArgs& args);

const Command kReadLogCommand{
    .name = "read-log",
    .synopsis = "read-log [DEVICE OPTIONS]",
    .summary = "Print the device's log of received commands.",
    .help =
        "Reads the log as \"Lettura log\" does and prints it as the log dialog shows it:\n"
        "the device's lines, without the closing \"OK\" line and without empty lines.\n"
        "Exit codes: 0 read, 1 failed (message on stderr), 2 usage "
        "error." TAVIO_DEVICE_OPTIONS_HELP,
    .declare = Declare<DeviceArgs, DeclareReadLog, RunReadLog>,
};
// Must stay below kReadLogCommand: objects at namespace scope in one file are initialized from top
// to bottom, and this one takes the command in its constructor.
const CommandRegistration kReadLogRegistration(kReadLogCommand);

const Command kClearLogCommand{
    .name = "clear-log",
    .synopsis = "clear-log [DEVICE OPTIONS] [--backup DIR]",
    .summary = "Clear the device's log of received commands.",
    .help =
        "  --backup DIR     first read the log as read-log does and keep it in DIR as\n"
        "                   the device sent it (senza-POD_log_<date>-<time>.txt); when\n"
        "                   it cannot be read or written the log is not cleared (exit\n"
        "                   1). Off unless given: the device then sees only the\n"
        "                   command's own sequence.\n"
        "Exit codes: 0 cleared, 1 failed (message on stderr), 2 usage "
        "error." TAVIO_DEVICE_OPTIONS_HELP,
    .declare = Declare<DeviceArgs, DeclareClearLog, RunClearLog>,
};
const CommandRegistration kClearLogRegistration(kClearLogCommand);

const Command kFactoryResetCommand{
    .name = "factory-reset",
    .synopsis = "factory-reset [DEVICE OPTIONS] [--backup DIR] --yes",
    .summary = "Restore the device's factory configuration.",
    .help =
        "Without --yes the question is printed on stderr and nothing is "
        "sent.\n" TAVIO_BACKUP_OPTION_HELP
        "Exit codes: 0 restored, 1 failed or not confirmed, 2 usage "
        "error." TAVIO_DEVICE_OPTIONS_HELP,
    .declare = Declare<DeviceArgs, DeclareFactoryReset, RunFactoryReset>,
};
const CommandRegistration kFactoryResetRegistration(kFactoryResetCommand);

int RunReadLog(const DeviceArgs& args) {
  DeviceRun run(kReadLogCommand, args, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  // Set before OnReadLog starts, so that the handler is in place when the operation has a log to
  // show. The log goes to stdout, apart from messages on stderr.
  run.Front().onLogDialog = [](const TextBuffer& log) {
    PrintText(std::cout, LogDialogText(log.Text()));
  };
  return run.Finish(OnReadLog(run.Session()));
}

int RunClearLog(const DeviceArgs& args) {
  DeviceRun run(kClearLogCommand, args, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  return run.Finish(OnClearLog(run.Session()));
}

int RunFactoryReset(const DeviceArgs& args) {
  DeviceRun run(kFactoryResetCommand, args, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  return run.Finish(OnFactoryDefaults(run.Session()));
}

}  // namespace
}  // namespace tavio::cli
