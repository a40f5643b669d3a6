// tavio-cli read-config and send-config: the configuration to and from the device.
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "cli/ConfigEdits.h"
#include "cli/DeviceCommands.h"
#include "cli/FileArgument.h"
#include "config/ConfigChecks.h"
#include "config/ConfigDocument.h"
#include "config/ConfigFields.h"
#include "operations/ReadConfig.h"
#include "operations/SendConfig.h"

namespace tavio::cli {
namespace {

int RunReadConfig(std::span<const std::string> args);
int RunSendConfig(std::span<const std::string> args);
int RunDiff(std::span<const std::string> args);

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
    .synopsis =
        "send-config [DEVICE OPTIONS] FILE [--set KEY=VALUE]... [--verify] [--backup DIR] "
        "[--review]",
    .summary = "Send the configuration in FILE to the device as its config.txt.",
    .help =
        "Reads FILE as Open does, then sends it as \"Invio dati configurazione\" does and\n"
        "starts the device's script again.\n"
        "  --set KEY=VALUE  replace one field before sending; KEY is the file's key without\n"
        "                   \" =\" (\"codice POD\", \"numeri\", \"stato\", \"case\", \"comando "
        "distacco\",\n"
        "                   ...). White space around the value (blanks, TAB, CR, LF) is\n"
        "                   removed as reading the file removes it. Values are checked as\n"
        "                   the configuration dialog checks them, and no value may hold a\n"
        "                   control character inside (CR, LF, TAB, ESC, DEL, U+0080 to\n"
        "                   U+009F): a value is one line of the file. An unknown key or a\n"
        "                   refused value sends nothing (exit 2).\n"
        "                   Setting \"numeri\" empty needs --yes, as the dialog asks about it.\n"
        "  --verify         read the configuration back and compare it field by field; the\n"
        "                   fields that differ (key, sent, read) go to stderr, the journal\n"
        "                   notes the send as not confirmed, and exit 1\n" TAVIO_BACKUP_OPTION_HELP
        "  --review         first read the device's configuration, keeping no copy, to show\n"
        "                   what the send changes; when it cannot be read nothing more is\n"
        "                   sent (exit 1).\n"
        "                   With --backup or --review the fields that the send changes (key,\n"
        "                   on the device, new value) go to stderr before anything is written.\n"
        "Exit codes: 0 sent (and verified), 1 FILE refused, the send or the check failed\n"
        "(message on stderr), 2 usage error." TAVIO_DEVICE_OPTIONS_HELP,
    .run = RunSendConfig,
};
const CommandRegistration kSendConfigRegistration(kSendConfigCommand);

const Command kDiffCommand{
    .name = "diff",
    .synopsis = "diff [DEVICE OPTIONS] FILE",
    .summary = "Show the fields of the device's configuration that differ from FILE.",
    .help =
        "Reads FILE as Open does and the device's configuration as read-config does, and\n"
        "prints one line for each field that differs: the key (without \" =\"), the value\n"
        "in FILE and the value in the device, separated by tabs, in UTF-8.\n"
        "Exit codes: 0 the same, 1 they differ, FILE was refused or the read failed\n"
        "(message on stderr), 2 usage error." TAVIO_DEVICE_OPTIONS_HELP,
    .run = RunDiff,
};
const CommandRegistration kDiffRegistration(kDiffCommand);

// The device's configuration into `data`; nothing opens on the command line.
Outcome ReadDeviceConfig(DeviceRun& run, ConfigData& data) {
  auto text = std::make_unique<ConfigText>();
  return OnReadConfig(run.Session(), data, *text);
}

int RunReadConfig(std::span<const std::string> args) {
  const auto parsed = ParseDeviceArgs(kReadConfigCommand, args, false);
  if (!parsed) {
    return kExitUsage;
  }
  std::optional<std::filesystem::path> output;
  for (std::size_t i = 0; i < parsed->rest.size(); ++i) {
    if (parsed->rest[i] == "-o" && i + 1 < parsed->rest.size() && !output) {
      output = PathFromUtf8(parsed->rest[++i]);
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
  const auto parsed = ParseDeviceArgs(kSendConfigCommand, args, true);
  if (!parsed) {
    return kExitUsage;
  }
  std::vector<FieldSetting> settings;
  bool verify = false;
  bool review = false;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < parsed->rest.size(); ++i) {
    const std::string& arg = parsed->rest[i];
    if (arg == "--") {
      rest.insert(rest.end(), parsed->rest.begin() + static_cast<std::ptrdiff_t>(i),
                  parsed->rest.end());
      break;
    }
    if (arg == "--verify") {
      verify = true;
    } else if (arg == "--review") {
      review = true;
    } else if (arg == "--set" || arg.starts_with("--set=")) {
      if (arg == "--set" && i + 1 >= parsed->rest.size()) {
        return UsageError(kSendConfigCommand, "--set needs KEY=VALUE");
      }
      const std::string text = arg == "--set" ? parsed->rest[++i] : arg.substr(6);
      ParsedSetting setting = ParseFieldSetting(text);
      if (!setting.setting) {
        return UsageError(kSendConfigCommand, "--set " + setting.error + "; nothing was sent");
      }
      settings.push_back(std::move(*setting.setting));
    } else {
      rest.push_back(arg);
    }
  }
  const auto file = SingleFileArgument(kSendConfigCommand, rest);
  if (!file) {
    return kExitUsage;
  }
  auto document = std::make_unique<ConfigDocument>();
  if (const auto failure = document->Open(*file)) {
    PrintToolMessage(*failure);
    return kExitFailed;
  }
  ApplySettings(document->Data, settings);
  if (LeavesNoCaller(document->Data, settings) && !parsed->yes) {
    PrintToolMessage(kNoCallersQuestion);
    return UsageError(kSendConfigCommand, "\"numeri\" left empty without --yes; nothing was sent");
  }

  DeviceRun run(kSendConfigCommand, *parsed, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  // Whenever the device is read before the send, the changes are printed.
  run.Session().ReviewBeforeSend = review || parsed->backup.has_value();
  const Outcome sent = OnSendConfig(run.Session(), document->Data, document->Text);
  if (sent != Outcome::Done || !verify) {
    return run.Finish(sent);
  }
  ConfigData stored;
  const Outcome read = ReadDeviceConfig(run, stored);
  if (read != Outcome::Done) {
    return run.Finish(read);
  }
  const auto differences = Differences(AsStored(document->Data), stored);
  if (differences.empty()) {
    return run.Finish(read);
  }
  // Written, but not what was sent: the journal must not call it done.
  std::wstring fields;
  for (const FieldDifference& difference : differences) {
    std::cerr << "tavio-cli send-config: verify: " << difference.key << ": sent \""
              << WideToUtf8(difference.left) << "\", read \"" << WideToUtf8(difference.right)
              << "\"\n";
    fields += (fields.empty() ? L"" : L", ") + Utf8ToWide(difference.key);
  }
  run.Session().Exchange().NoteOutcome(L"Non confermato: la rilettura differisce in " + fields);
  run.Finish(read, Outcome::NotConfirmed);
  return kExitFailed;
}

int RunDiff(std::span<const std::string> args) {
  const auto parsed = ParseDeviceArgs(kDiffCommand, args, false);
  if (!parsed) {
    return kExitUsage;
  }
  OpenedFileArgument opened = OpenFileArgument(kDiffCommand, parsed->rest);
  if (!opened.document) {
    return opened.exitCode;
  }
  DeviceRun run(kDiffCommand, *parsed, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  ConfigData device;
  const Outcome read = ReadDeviceConfig(run, device);
  if (read != Outcome::Done) {
    return run.Finish(read);
  }
  const auto differences = Differences(opened.document->Data, device);
  for (const FieldDifference& difference : differences) {
    std::cout << difference.key << '\t' << WideToUtf8(difference.left) << '\t'
              << WideToUtf8(difference.right) << '\n';
  }
  const int exitCode = run.Finish(read);
  return differences.empty() ? exitCode : kExitFailed;
}

}  // namespace
}  // namespace tavio::cli
