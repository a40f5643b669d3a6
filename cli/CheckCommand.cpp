// tavio-cli check FILE: the desktop tool's Open, reporting only the outcome.
#include "cli/Command.h"
#include "cli/FileArgument.h"

namespace tavio::cli {
namespace {

struct CheckOptions {
  std::string file;
};

void DeclareCheck(CommandLine& line, CheckOptions& options) {
  DeclareFileArgument(line, options.file);
}

int RunCheck(const CheckOptions& options);

const Command kCheckCommand{
    .name = "check",
    .synopsis = "check FILE",
    .summary = "Check that FILE holds a configuration the tool accepts.",
    .help =
        "Reads FILE as the desktop tool's Open does; lines may end in CR CR LF, CR LF or LF.\n"
        "Prints nothing when it is accepted. Otherwise prints the tool's message, with the\n"
        "full path of FILE, on stderr:\n"
        "  Errore nell'apertura del file <PATH>\n"
        "  Errore <N> nei dati del file <PATH>   N, 1 to 10: the first of the lines from\n"
        "      \"stato =\" to \"risposta reset =\" that is missing or empty\n"
        "  File di configurazione troppo grande <PATH>   more than 65535 bytes of text\n"
        "Exit codes: 0 accepted, 1 refused, 2 usage error.",
    .declare = Declare<CheckOptions, DeclareCheck, RunCheck>,
};
const CommandRegistration kRegistration(kCheckCommand);

int RunCheck(const CheckOptions& options) {
  return OpenFileArgument(options.file).exitCode;
}

}  // namespace
}  // namespace tavio::cli
