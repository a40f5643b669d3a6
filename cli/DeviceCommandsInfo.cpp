// tavio-cli info: the firmware version and the SIM's phone number.
#include <iostream>

#include "base/CodePage.h"
#include "cli/DeviceCommands.h"
#include "operations/DeviceInfo.h"

namespace tavio::cli {
namespace {

void DeclareInfo(CommandLine& line, DeviceArgs& args) {
  DeclareDeviceOptions(line, args);
}

int RunInfo(const DeviceArgs& args);

const Command kInfoCommand{
    .name = "info",
    .synopsis = "info [DEVICE OPTIONS]",
    .summary = "Print the device's firmware version and the phone number of its SIM.",
    .help =
        "Reads both as \"Lettura informazioni Tavio\" does and prints two lines,\n"
        "\"Versione firmware: <text>\" and \"Numero telefono SIM: <text>\", with the texts of\n"
        "the information dialog (the first line of each, as its one-line fields show them).\n"
        "Exit codes: 0 read, 1 failed (message on stderr), 2 usage "
        "error." TAVIO_DEVICE_OPTIONS_HELP,
    .declare = Declare<DeviceArgs, DeclareInfo, RunInfo>,
};
const CommandRegistration kInfoRegistration(kInfoCommand);

// The first non-empty line of a dialog field's text.
std::wstring FirstLine(std::wstring_view text) {
  // Leading line ends are skipped: for "\r\nV1.2\r\nOK" the start is 2 and the end 6, giving the
  // four characters "V1.2". A text of line ends only, or an empty one, gives an empty string.
  const std::size_t start = text.find_first_not_of(L"\r\n");
  if (start == std::wstring_view::npos) {
    return {};
  }
  const std::size_t end = text.find_first_of(L"\r\n", start);
  // With no line end after the start, npos as the count takes everything to the end.
  return std::wstring(text.substr(start, end == std::wstring_view::npos ? end : end - start));
}

int RunInfo(const DeviceArgs& args) {
  DeviceRun run(kInfoCommand, args, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  run.Front().onInfoDialog = [](const std::wstring& firmware, std::wstring& simNumber) {
    const InfoDialogFields fields = OpenInfoDialog(firmware, simNumber);
    std::cout << "Versione firmware: " << WideToUtf8(FirstLine(fields.m_firmware)) << "\n"
              << "Numero telefono SIM: " << WideToUtf8(FirstLine(fields.m_simNumber)) << "\n";
  };
  return run.Finish(OnDeviceInfo(run.Session()));
}

}  // namespace
}  // namespace tavio::cli
