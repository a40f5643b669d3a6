// tavio-cli show FILE: the configuration of a file as its twelve text lines.
#include <iostream>

#include "base/CodePage.h"
#include "cli/Command.h"
#include "cli/FileArgument.h"
#include "config/ConfigFields.h"

namespace tavio::cli {
namespace {

struct ShowOptions {
  std::string file;
};

void DeclareShow(CommandLine& line, ShowOptions& options) {
  DeclareFileArgument(line, options.file);
}

int RunShow(const ShowOptions& options);

const Command kShowCommand{
    .name = "show",
    .synopsis = "show FILE",
    .summary = "Print the configuration in FILE, one \"key =value\" line per field.",
    .help =
        "Reads FILE as check does and prints the twelve lines of its configuration in UTF-8,\n"
        "in the order and form of the configuration text (\"codice POD =...\" first), with\n"
        "the values as the tool read them (blanks around them removed).\n"
        "Exit codes: 0 printed, 1 FILE refused (message on stderr, as check), 2 usage error.",
    .declare = Declare<ShowOptions, DeclareShow, RunShow>,
};
const CommandRegistration kRegistration(kShowCommand);

int RunShow(const ShowOptions& options) {
  const OpenedFileArgument opened = OpenFileArgument(options.file);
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
