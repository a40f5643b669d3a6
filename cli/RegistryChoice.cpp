#include "cli/RegistryChoice.h"

#include "base/CodePage.h"
#include "cli/Terminal.h"
#include "config/ToolSettings.h"
#include "registry/RegistryStationLedger.h"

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
  if (std::optional<RegistryOutbox> outbox = ChosenRegistryOutbox(location); registry && outbox) {
    try {
      outbox->WriteInto(*registry);
    } catch (const RegistryError& error) {
      if (error.Fault() == RegistryFault::CannotOpen) {
        throw;  // lost already
      }
      // A write the registry refuses stays in the outbox; the command goes on.
    }
  }
  return registry;
}

std::optional<RegistryOutbox> ChosenRegistryOutbox(const RegistryLocation& location) {
  if (location.kind == RegistryKind::Off) {
    return std::nullopt;
  }
  const std::optional<std::filesystem::path> file = OutboxPathFor(location);
  return file ? std::optional<RegistryOutbox>(RegistryOutbox(*file)) : std::nullopt;
}

}  // namespace tavio::cli
