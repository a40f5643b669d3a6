#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "registry/Registry.h"

namespace tavio {

// Where the registry is kept, as the user names it in the settings or with
// --registry.
enum class RegistryKind {
  Off,       // this computer keeps none: the tool behaves as without a registry
  Sqlite,    // a file on this computer (the default place, or one the user gave)
  Postgres,  // a server a team shares, by a libpq connection string or service
};

struct RegistryLocation {
  RegistryKind kind = RegistryKind::Sqlite;
  std::filesystem::path file;  // Sqlite: empty for DefaultRegistryPath()
  std::string connection;      // Postgres: the libpq connection string, as given
};

// The place `text` names: empty for the default SQLite file; "no", "off",
// "nessuno" for none; a libpq URI ("postgresql://...", "postgres://...") or
// key/value string ("host=... dbname=...", "service=tavio") for a server;
// anything else is a file path.
RegistryLocation ParseRegistryLocation(std::wstring_view text);

// Asked once per run when the server wants a password that libpq's password
// file and service file do not give: the password, or nothing when the user
// gave none. The tool never stores it.
using RegistryPasswordPrompt = std::function<std::optional<std::string>(std::wstring_view server)>;

// The connection to a PostgreSQL server by the libpq connection string
// `connection`. Throws RegistryError (CannotOpen, with libpq's reason in
// Italian words around it) when the server cannot be reached or refuses.
std::unique_ptr<RegistryConnection> OpenPostgresConnection(
    std::string_view connection, const RegistryPasswordPrompt& askPassword = {});

// The registry at `location`, its schema made ready; null for Off. Throws
// RegistryError as the back end does.
std::unique_ptr<Registry> OpenRegistry(const RegistryLocation& location,
                                       RegistryOptions options = RegistryOptions(),
                                       const RegistryPasswordPrompt& askPassword = {});

}  // namespace tavio
