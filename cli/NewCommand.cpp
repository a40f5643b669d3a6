// tavio-cli new FILE: the desktop tool's New followed by Save As.
#include <memory>

#include "cli/Command.h"
#include "cli/FileArgument.h"
#include "config/ConfigDocument.h"

namespace tavio::cli {
namespace {

// Declared ahead because the two need each other: kNewCommand stores this function, and the
// function passes kNewCommand on for usage errors.
int RunNew(std::span<const std::string> args);

const Command kNewCommand{
    .name = "new",
    .synopsis = "new FILE",
    .summary = "Write the default configuration to FILE.",
    .help =
        "Writes the same bytes as the desktop tool's Save after New: the twelve lines of the\n"
        "default configuration, each ending in CR CR LF (493 bytes). An existing FILE is\n"
        "replaced atomically: a failed write leaves it as it was.\n"
        "Exit codes: 0 written, 1 FILE could not be written (message on stderr), 2 usage error.",
    .run = RunNew,
};
// Must stay below kNewCommand: objects of one source file are initialised in the order they are
// defined.
const CommandRegistration kRegistration(kNewCommand);

int RunNew(std::span<const std::string> args) {
  const auto file = SingleFileArgument(kNewCommand, args);
  if (!file) {
    return kExitUsage;
  }
  auto document = std::make_unique<ConfigDocument>();
  document->New();
  // The path was settled before the document was made, so a usage error never gets as far as
  // writing.
  if (const auto failure = document->SaveAs(*file)) {
    PrintToolMessage(*failure);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace
}  // namespace tavio::cli
