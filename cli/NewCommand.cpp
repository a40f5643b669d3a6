// tavio-cli new FILE: the desktop tool's New followed by Save As.
#include <memory>

#include "base/PathText.h"
#include "cli/Command.h"
#include "cli/FileArgument.h"
#include "config/ConfigDocument.h"

namespace tavio::cli {
namespace {

// Writes the default configuration to the file named on the command line: RunNew fills a fresh
// ConfigDocument with New, saves it with SaveAs, and turns a failure message into exit code 1.
struct NewOptions {
  std::string file;
};

void DeclareNew(CommandLine& line, NewOptions& options) {
  DeclareFileArgument(line, options.file);
}

int RunNew(const NewOptions& options);

const Command kNewCommand{
    .name = "new",
    .synopsis = "new FILE",
    .summary = "Write the default configuration to FILE.",
    .help =
        "Writes the same bytes as the desktop tool's Save after New: the twelve lines of the\n"
        "default configuration, each ending in CR CR LF (493 bytes). An existing FILE is\n"
        "replaced atomically: a failed write leaves it as it was.\n"
        "Exit codes: 0 written, 1 FILE could not be written (message on stderr), 2 usage error.",
    .declare = Declare<NewOptions, DeclareNew, RunNew>,
};
const CommandRegistration kRegistration(kNewCommand);

int RunNew(const NewOptions& options) {
  auto document = std::make_unique<ConfigDocument>();
  document->New();
  // SaveAs returns a message only when it fails, so an empty result means the file is written. The
  // path arrives as UTF-8 and is converted first, which keeps accented names intact on Windows.
  if (const auto failure = document->SaveAs(PathFromUtf8(options.file))) {
    PrintToolMessage(*failure);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace
}  // namespace tavio::cli
