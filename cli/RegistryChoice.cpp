#include "cli/RegistryChoice.h"

#include "base/CodePage.h"
#include "cli/Terminal.h"
#include "config/ToolSettings.h"
#include "registry/RegistryJournalSink.h"

namespace tavio::cli {

void DeclareRegistryOption(CommandLine& line, RegistryArgs& args) {
  // An empty WHERE is the default file, as an empty setting is.
  line.Refusing(line.App().add_option("--registry", args.where),
                "--registry needs a file, a server's connection string or \"no\"");
}

RegistryLocation ChosenRegistryLocation(const RegistryArgs& args) {
  return ParseRegistryLocation(args.where ? Utf8ToWide(*args.where) : ReadRegistrySetting());
}

RegistryPasswordPrompt TerminalPasswordPrompt() {
  return [](std::wstring_view server) -> std::optional<std::string> {
    // Once per run, whichever connection asks.
    static std::optional<std::optional<std::string>> given;
    if (!given) {
      given = ReadHiddenLine("Password del registro su " + WideToUtf8(server) + ": ");
    }
    return *given;
  };
}

std::unique_ptr<Registry> OpenChosenRegistry(const RegistryLocation& location) {
  // RegistryOptions names this computer (SystemMachineName) by itself.
  std::unique_ptr<Registry> registry =
      OpenRegistry(location, RegistryOptions(), TerminalPasswordPrompt());
  if (std::optional<RegistryOutbox> outbox = OutboxOf(location); registry && outbox) {
    WriteOwedRecords(*outbox, *registry);
  }
  return registry;
}

}  // namespace tavio::cli
