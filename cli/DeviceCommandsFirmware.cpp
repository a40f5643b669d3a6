// tavio-cli firmware-update: the five script files into the device.
#include <iostream>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "cli/DeviceCommands.h"
#include "operations/FirmwareUpdate.h"

namespace tavio::cli {
namespace {

struct FirmwareUpdateOptions {
  DeviceArgs device;
  std::optional<std::string> folder;  // --dir DIR
};

void DeclareFirmwareUpdate(CommandLine& line, FirmwareUpdateOptions& options) {
  DeclareDeviceOptions(line, options.device, {.yes = true, .backup = true});
  // Only "--dir=" has a value refused: the empty one.
  line.Refusing(line.App().add_option("--dir", options.folder), "unexpected argument '--dir='",
                "unexpected argument '--dir'");
}

int RunFirmwareUpdate(const FirmwareUpdateOptions& options);

const Command kFirmwareUpdateCommand{
    .name = "firmware-update",
    .synopsis = "firmware-update [DEVICE OPTIONS] [--dir DIR] [--backup DIR] --yes",
    .summary = "Write the five script files into the device and start its script again.",
    .help =
        "Takes unit_f.pyo, unit_io.pyo, unit_sms.pyo, unit_gsm.pyo and unit_run.pyo from DIR\n"
        "(default: the folder of this executable); each must be readable and at most 65536\n"
        "bytes, or nothing is sent. Prints the log lines of the firmware dialog as the upload\n"
        "goes on, and at the end starts the script again as \"Chiudi\" would.\n"
        "Without --yes the question is printed on stderr and nothing is "
        "sent.\n" TAVIO_BACKUP_OPTION_HELP
        "Exit codes: 0 updated and the script runs, 1 failed or not confirmed, 2 usage "
        "error." TAVIO_DEVICE_OPTIONS_HELP,
    .declare = Declare<FirmwareUpdateOptions, DeclareFirmwareUpdate, RunFirmwareUpdate>,
};
const CommandRegistration kFirmwareUpdateRegistration(kFirmwareUpdateCommand);

// Prints the log lines as the dialog adds them, from the start of the upload.
class LogPrinter final : public FirmwareView {
 public:
  // Until this call refreshes are dropped and not remembered, so the first one after it prints the
  // whole log as it then stands.
  void StartPrinting() { printing_ = true; }

  void RefreshLog(const std::wstring& log) override {
    if (!printing_) {
      return;
    }
    // The log arrives complete each time, so the part already printed is skipped: after "A\r\n", a
    // log of "A\r\nB\r\n" prints only "B". A log that no longer starts with the printed text is
    // printed from its beginning.
    if (!log.starts_with(printed_)) {
      printed_.clear();  // the log was replaced
    }
    PrintText(std::cout, std::wstring_view(log).substr(printed_.size()));
    // Flushed at each refresh so that progress shows during the upload even when the output is
    // piped.
    std::cout.flush();
    printed_ = log;
  }
  void EnableButtons(bool, bool) override {}
  void EndDialog() override {}

 private:
  bool printing_ = false;
  std::wstring printed_;
};

int RunFirmwareUpdate(const FirmwareUpdateOptions& options) {
  DeviceRun run(kFirmwareUpdateCommand, options.device,
                options.folder ? PathFromUtf8(*options.folder) : ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  run.Front().onFirmwareDialog = [](FirmwareUpdate& update) {
    LogPrinter printer;
    update.AttachView(printer);
    update.OnInitDialog();
    printer.StartPrinting();
    update.OnUpdateFirmware();
    if (update.State() != FirmwareState::Ended) {
      update.OnCancel();  // "Chiudi": starts the script where it is still stopped
    }
  };
  return run.Finish(OnFirmwareUpdate(run.Session()));
}

}  // namespace
}  // namespace tavio::cli
