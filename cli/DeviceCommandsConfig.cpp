// tavio-cli read-config and send-config: the configuration to and from the device.
#include <iostream>
#include <memory>

#include "cli/DeviceCommands.h"
#include "cli/FileArgument.h"
#include "config/CodePage.h"
#include "config/ConfigDocument.h"
#include "config/ConfigFields.h"
#include "operations/ReadConfig.h"
#include "operations/SendConfig.h"

namespace tavio::cli {
namespace {

int RunReadConfig(std::span<const std::string> args);
int RunSendConfig(std::span<const std::string> args);

const Command kReadConfigCommand{
    .name = "read-config",
    .synopsis = "read-config [DEVICE OPTIONS] [-o FILE]",
    .summary = "Read the configuration stored in the device.",
    .help =
        "Reads the configuration as \"Lettura dati configurazione\" does and prints it, one\n"
        "\"key =value\" line per field in UTF-8 (as 'tavio-cli show'), or with -o FILE saves it\n"
        "to FILE as Save does. A configuration text with an error is reported, not printed.\n"
        "Exit codes: 0 read, 1 failed (message on stderr), 2 usage "
        "error." TAVIO_DEVICE_OPTIONS_HELP,
    .run = RunReadConfig,
};
const CommandRegistration kReadConfigRegistration(kReadConfigCommand);

const Command kSendConfigCommand{
    .name = "send-config",
    .synopsis = "send-config [DEVICE OPTIONS] FILE",
    .summary = "Send the configuration in FILE to the device as its config.txt.",
    .help =
        "Reads FILE as Open does, then sends it as \"Invio dati configurazione\" does and\n"
        "starts the device's script again.\n"
        "Exit codes: 0 sent, 1 FILE refused or the send failed (message on stderr), 2 usage "
        "error." TAVIO_DEVICE_OPTIONS_HELP,
    .run = RunSendConfig,
};
const CommandRegistration kSendConfigRegistration(kSendConfigCommand);

int RunReadConfig(std::span<const std::string> args) {
  const auto parsed = ParseDeviceArgs(kReadConfigCommand, args, false);
  if (!parsed) {
    return kExitUsage;
  }
  std::optional<std::filesystem::path> output;
  for (std::size_t i = 0; i < parsed->rest.size(); ++i) {
    if (parsed->rest[i] == "-o" && i + 1 < parsed->rest.size() && !output) {
      output = parsed->rest[++i];
    } else {
      return UsageError(kReadConfigCommand, "unexpected argument '" + parsed->rest[i] + "'");
    }
  }
  DeviceRun run(kReadConfigCommand, *parsed, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  auto document = std::make_unique<ConfigDocument>();
  document->New();
  const Outcome outcome = OnReadConfig(run.Session(), document->Data, document->Text);
  if (outcome != Outcome::Done) {
    return run.Finish(outcome);
  }
  if (output) {
    if (const auto failure = document->SaveAs(*output)) {
      PrintToolMessage(*failure);
      return kExitFailed;
    }
  } else {
    for (const ConfigField& field : kConfigFields) {
      std::cout << field.key << WideToUtf8(document->Data.*field.member) << '\n';
    }
  }
  return run.Finish(outcome);
}

int RunSendConfig(std::span<const std::string> args) {
  const auto parsed = ParseDeviceArgs(kSendConfigCommand, args, false);
  if (!parsed) {
    return kExitUsage;
  }
  const auto file = SingleFileArgument(kSendConfigCommand, parsed->rest);
  if (!file) {
    return kExitUsage;
  }
  auto document = std::make_unique<ConfigDocument>();
  if (const auto failure = document->Open(*file)) {
    PrintToolMessage(*failure);
    return kExitFailed;
  }
  DeviceRun run(kSendConfigCommand, *parsed, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  return run.Finish(OnSendConfig(run.Session(), document->Data, document->Text));
}

}  // namespace
}  // namespace tavio::cli
