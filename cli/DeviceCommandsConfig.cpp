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
#include "operations/ModuleIdentityQuery.h"
#include "operations/ReadConfig.h"
#include "operations/SendConfig.h"

namespace tavio::cli {
namespace {

struct ReadConfigOptions {
  DeviceArgs device;
  std::optional<std::string> output;  // -o FILE
};

void DeclareReadConfig(CommandLine& line, ReadConfigOptions& options) {
  DeclareDeviceOptions(line, options.device);
  line.Refusing(line.App()
                    .add_option("-o", options.output)
                    ->multi_option_policy(CLI::MultiOptionPolicy::Throw),
                "unexpected argument '-o'");
}

struct SendConfigOptions {
  DeviceArgs device;
  std::string file;
  std::vector<FieldSetting> settings;  // --set, in the order given
  bool verify = false;
  bool review = false;
  bool imei = false;  // --imei: the module asked its IMEI and IMSI during the send
};

void DeclareSendConfig(CommandLine& line, SendConfigOptions& options) {
  DeclareDeviceOptions(line, options.device, {.yes = true, .backup = true});
  CLI::App& app = line.App();
  const auto takeSettings = [&options](const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
      ParsedSetting setting = ParseFieldSetting(text);
      if (!setting.setting) {
        throw UsageRefusal("--set " + setting.error + "; nothing was sent");
      }
      options.settings.push_back(std::move(*setting.setting));
    }
  };
  line.Refusing(app.add_option_function<std::vector<std::string>>("--set", takeSettings)
                    ->allow_extra_args(false)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll),
                "--set needs KEY=VALUE");
  app.add_flag("--verify", options.verify);
  app.add_flag("--review", options.review);
  app.add_flag("--imei", options.imei);
  DeclareFileArgument(line, options.file);
}

struct DiffOptions {
  DeviceArgs device;
  std::string file;
};

void DeclareDiff(CommandLine& line, DiffOptions& options) {
  DeclareDeviceOptions(line, options.device);
  DeclareFileArgument(line, options.file);
}

int RunReadConfig(const ReadConfigOptions& options);
int RunSendConfig(const SendConfigOptions& options);
int RunDiff(const DiffOptions& options);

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
    .declare = Declare<ReadConfigOptions, DeclareReadConfig, RunReadConfig>,
};
// Objects at namespace scope in one file are initialized in the order of their definitions, so the
// command has to stay above its registration.
const CommandRegistration kReadConfigRegistration(kReadConfigCommand);

const Command kSendConfigCommand{
    .name = "send-config",
    .synopsis =
        "send-config [DEVICE OPTIONS] FILE [--set KEY=VALUE]... [--verify] [--backup DIR] "
        "[--review] [--imei]",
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
        "  --imei           also ask the module its IMEI and the SIM's IMSI (AT+CGSN, AT+CIMI)\n"
        "                   in AT mode before the write, and print \"IMEI: ... IMSI: ...\" (or\n"
        "                   \"IMEI non letto\") after the send; a module that cannot tell\n"
        "                   them does not stop the send\n"
        "A command or reply text (with the --set values) that takes more than one SMS or goes\n"
        "as UCS-2 is told on stderr (\"tavio-cli send-config: avviso: ...\") before the send,\n"
        "which goes on.\n"
        "Exit codes: 0 sent (and verified), 1 FILE refused, the send or the check failed\n"
        "(message on stderr), 2 usage error." TAVIO_DEVICE_OPTIONS_HELP,
    .declare = Declare<SendConfigOptions, DeclareSendConfig, RunSendConfig>,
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
    .declare = Declare<DiffOptions, DeclareDiff, RunDiff>,
};
const CommandRegistration kDiffRegistration(kDiffCommand);

// The device's configuration into `data`; nothing opens on the command line.
Outcome ReadDeviceConfig(DeviceRun& run, ConfigData& data) {
  // The operation needs somewhere to put the raw text, but callers here compare fields only, so
  // the text is dropped on return.
  auto text = std::make_unique<ConfigText>();
  return OnReadConfig(run.Session(), data, *text);
}

int RunReadConfig(const ReadConfigOptions& options) {
  DeviceRun run(kReadConfigCommand, options.device, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  auto document = std::make_unique<ConfigDocument>();
  document->New();
  const Outcome outcome = OnReadConfig(run.Session(), document->Data, document->Text);
  if (outcome != Outcome::Done) {
    return run.Finish(outcome);
  }
  if (options.output) {
    if (const auto failure = document->SaveAs(PathFromUtf8(*options.output))) {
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

int RunSendConfig(const SendConfigOptions& options) {
  const OpenedFileArgument opened = OpenFileArgument(options.file);
  if (!opened.document) {
    return opened.exitCode;
  }
  ConfigDocument& document = *opened.document;
  ApplySettings(document.Data, options.settings);
  if (LeavesNoCaller(document.Data, options.settings) && !options.device.yes) {
    PrintToolMessage(kNoCallersQuestion);
    return UsageError(kSendConfigCommand, "\"numeri\" left empty without --yes; nothing was sent");
  }
  // Told, not refused: the unit takes such texts all the same.
  PrintSmsLengthWarnings(kSendConfigCommand, document.Data);

  DeviceRun run(kSendConfigCommand, options.device, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  // Whenever the device is read before the send, the changes are printed.
  run.Session().ReviewBeforeSend = options.review || options.device.backup.has_value();
  const SendConfigResult sent =
      OnSendConfig(run.Session(), document.Data, document.Text, {.identifyModule = options.imei});
  // Told after the send's own messages.
  const auto tellModule = [&sent](int exitCode) {
    if (sent.module) {
      PrintText(std::cout, ModuleIdentityLine(*sent.module));
      std::cout.flush();
    }
    return exitCode;
  };
  if (sent.outcome != Outcome::Done || !options.verify) {
    return tellModule(run.Finish(sent.outcome));
  }
  ConfigData stored;
  const Outcome read = ReadDeviceConfig(run, stored);
  if (read != Outcome::Done) {
    return tellModule(run.Finish(read));
  }
  const auto differences = Differences(AsStored(document.Data), stored);
  if (differences.empty()) {
    return tellModule(run.Finish(read));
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
  return tellModule(kExitFailed);
}

int RunDiff(const DiffOptions& options) {
  const OpenedFileArgument opened = OpenFileArgument(options.file);
  if (!opened.document) {
    return opened.exitCode;
  }
  DeviceRun run(kDiffCommand, options.device, ExecutableFolder());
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
