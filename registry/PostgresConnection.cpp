#include "registry/OpenRegistry.h"

namespace tavio {

// The server back end is being built (libpq); until then a server cannot be opened.
std::unique_ptr<RegistryConnection> OpenPostgresConnection(std::string_view,
                                                           const RegistryPasswordPrompt&) {
  throw RegistryError(RegistryFault::CannotOpen,
                      L"Questa versione non sa ancora aprire un registro su server PostgreSQL.");
}

}  // namespace tavio
