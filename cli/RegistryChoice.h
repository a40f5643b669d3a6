#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "registry/OpenRegistry.h"

namespace tavio::cli {

// The fleet registry a command uses: --registry WHERE, else the stored
// setting "registro" (the desktop tool's too), else the default file.
struct RegistryArgs {
  std::optional<std::string> where;  // --registry WHERE, as given
};

// The help lines of --registry, a literal for each command's help.
#define TAVIO_REGISTRY_OPTION_HELP                                                         \
  "  --registry WHERE\n"                                                                   \
  "                 the fleet registry: a file, a PostgreSQL connection string\n"          \
  "                 (\"host=... dbname=...\", \"postgresql://...\", \"service=...\") or\n" \
  "                 \"no\" for none; without it the setting \"registro\", by default\n"    \
  "                 the file of this computer's user\n"

void DeclareRegistryOption(CommandLine& line, RegistryArgs& args);

// Where `args` (or the setting) place the registry.
RegistryLocation ChosenRegistryLocation(const RegistryArgs& args);

// Asks the server's password on the terminal without showing it, once in a
// run: a later ask (another connection) gets the same answer.
RegistryPasswordPrompt TerminalPasswordPrompt();

// The registry at `location`, recording this computer's name; null when
// off. What its outbox holds (records kept while it could not be reached)
// is written into it first. Throws RegistryError as OpenRegistry does (a
// file on a network drive, a server out of reach, a registry of a newer
// tool).
std::unique_ptr<Registry> OpenChosenRegistry(const RegistryLocation& location);

}  // namespace tavio::cli
