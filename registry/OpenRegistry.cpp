/*
 * Turns the user's text into a registry location and opens the registry kept there. Parsing picks
 * none, a PostgreSQL server or an SQLite file; opening follows that choice and looks up the
 * default path only when an SQLite location names no file.
 */
#include "registry/OpenRegistry.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "base/CodePage.h"
#include "base/UnicodeSpace.h"
#include "registry/RegistryPlace.h"
#include "registry/SqliteConnection.h"

namespace tavio {

namespace {

bool IsConnectionString(std::wstring_view text) {
  if (text.starts_with(L"postgresql://") || text.starts_with(L"postgres://")) {
    return true;
  }
  // libpq's key/value form: "host=db.example dbname=tavio", "service=tavio".
  const std::size_t equals = text.find(L'=');
  if (equals == std::wstring_view::npos || equals == 0) {
    return false;
  }
  // Only lower-case letters and underscores may stand before the first equals sign.
  // "service=tavio" passes, while "C:\data=1.db" has the key "C:\data" and is taken as a file.
  const std::wstring_view key = text.substr(0, equals);
  return std::all_of(key.begin(), key.end(),
                     [](wchar_t c) { return (c >= L'a' && c <= L'z') || c == L'_'; });
}

}  // namespace

RegistryLocation ParseRegistryLocation(std::wstring_view text) {
  text = TrimUnicodeSpace(text);
  RegistryLocation location;
  // The lower-cased copy serves the keywords alone, so "OFF" matches while connection strings and
  // paths keep their case.
  std::wstring lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  if (lower == L"no" || lower == L"off" || lower == L"nessuno") {
    location.kind = RegistryKind::Off;
  } else if (IsConnectionString(text)) {
    location.kind = RegistryKind::Postgres;
    location.connection = WideToUtf8(text);
  } else {
    // The kind stays at its default, Sqlite; blank text gives an empty path, which OpenRegistry
    // replaces with the default place.
    location.file = std::filesystem::path(std::wstring(text));
  }
  return location;
}

std::unique_ptr<Registry> OpenRegistry(const RegistryLocation& location, RegistryOptions options,
                                       const RegistryPasswordPrompt& askPassword) {
  switch (location.kind) {
    case RegistryKind::Off:
      // Callers must expect null here: it means no registry is wanted, while failures are thrown.
      return nullptr;
    case RegistryKind::Postgres:
      return std::make_unique<Registry>(OpenPostgresConnection(location.connection, askPassword),
                                        std::move(options));
    case RegistryKind::Sqlite:
      break;
  }
  std::filesystem::path file = location.file;
  if (file.empty()) {
    const std::optional<std::filesystem::path> place = DefaultRegistryPath();
    if (!place) {
      throw RegistryError(RegistryFault::CannotOpen,
                          L"Il sistema non indica una cartella dei dati dell'applicazione "
                          L"per il registro: indicare un file con --registry.");
    }
    file = *place;
  }
  return OpenSqliteRegistry(file, std::move(options));
}

}  // namespace tavio
