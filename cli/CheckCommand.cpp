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
        "An accepted file whose command or reply text, its placeholders filled at their\n"
        "longest, takes more than one SMS or goes as UCS-2 (70 characters an SMS) is\n"
        "still accepted; each such text is told on stderr:\n"
        "  tavio-cli check: avviso: La risposta stato richiede 2 SMS (172 caratteri GSM)\n"
        "Exit codes: 0 accepted, 1 refused, 2 usage error.",
    .declare = Declare<CheckOptions, DeclareCheck, RunCheck>,
};
// Constructed during static initialization, before main. The list keeps just the address of
// kCheckCommand, which is valid for the whole run because the object has static storage.
const CommandRegistration kRegistration(kCheckCommand);

int RunCheck(const CheckOptions& options) {
  const OpenedFileArgument opened = OpenFileArgument(options.file);
  if (opened.document) {
    PrintSmsLengthWarnings(kCheckCommand, opened.document->Data);
  }
  return opened.exitCode;
}

}  // namespace
}  // namespace tavio::cli
