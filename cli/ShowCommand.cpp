// tavio-cli show FILE: the configuration of a file as its twelve text lines.
#include <iostream>

#include "base/CodePage.h"
#include "cli/Command.h"
#include "cli/FileArgument.h"
#include "config/ConfigFields.h"

namespace tavio::cli {
namespace {

int RunShow(std::span<const std::string> args);

const Command kShowCommand{
    .name = "show",
    .synopsis = "show FILE",
    .summary = "Print the configuration in FILE, one \"key =value\" line per field.",
    .help =
        "Reads FILE as check does and prints the twelve lines of its configuration in UTF-8,\n"
        "in the order and form of the configuration text (\"codice POD =...\" first), with\n"
        "the values as the tool read them (blanks around them removed).\n"
        "Exit codes: 0 printed, 1 FILE refused (message on stderr, as check), 2 usage error.",
    .run = RunShow,
};
const CommandRegistration kRegistration(kShowCommand);

int RunShow(std::span<const std::string> args) {
  const OpenedFileArgument opened = OpenFileArgument(kShowCommand, args);
  if (!opened.document) {
    return opened.exitCode;
  }
  for (const ConfigField& field : kConfigFields) {
    std::cout << field.key << WideToUtf8(opened.document->Data.*field.member) << '\n';
  }
  return std::cout.flush() ? kExitOk : kExitFailed;
}

}  // namespace
}  // namespace tavio::cli
