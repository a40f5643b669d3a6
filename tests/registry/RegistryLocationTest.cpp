/*
 * Checks how the text a user gives for the registry is sorted into a database file, a server
 * connection or no registry at all, and that the last of these opens nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "registry/OpenRegistry.h"

namespace tavio {
namespace {

// Blank text stays a file registry with an empty path. The words for none count in any case and
// with blanks around them. An equals sign alone does not make a server: the Windows path with
// registro=2026 remains a file.
TEST(RegistryLocationTest, WhatTheUserNamesIsAFileAServerOrNone) {
  struct Case {
    std::wstring text;
    RegistryKind kind;
    std::string connection;
    std::wstring file;
  };
  for (const Case& c : {
           Case{L"", RegistryKind::Sqlite, "", L""},
           Case{L"  ", RegistryKind::Sqlite, "", L""},
           Case{L"off", RegistryKind::Off, "", L""},
           Case{L" Nessuno ", RegistryKind::Off, "", L""},
           Case{L"NO", RegistryKind::Off, "", L""},
           Case{L"postgresql://tavio@db.example/tavio?sslmode=require", RegistryKind::Postgres,
                "postgresql://tavio@db.example/tavio?sslmode=require", L""},
           Case{L"postgres://db/tavio", RegistryKind::Postgres, "postgres://db/tavio", L""},
           Case{L"host=127.0.0.1 port=5433 dbname=tavio", RegistryKind::Postgres,
                "host=127.0.0.1 port=5433 dbname=tavio", L""},
           Case{L"service=tavio", RegistryKind::Postgres, "service=tavio", L""},
           Case{L"/home/tecnico/registro.sqlite", RegistryKind::Sqlite, "",
                L"/home/tecnico/registro.sqlite"},
           Case{L"C:\\Dati\\registro=2026.sqlite", RegistryKind::Sqlite, "",
                L"C:\\Dati\\registro=2026.sqlite"},
           Case{L"registro.sqlite", RegistryKind::Sqlite, "", L"registro.sqlite"},
       }) {
    const RegistryLocation location = ParseRegistryLocation(c.text);
    // Copying character by character is enough for the messages, as the texts here are plain
    // ASCII.
    const std::string shown(c.text.begin(), c.text.end());
    EXPECT_EQ(location.kind, c.kind) << shown;
    EXPECT_EQ(location.connection, c.connection) << shown;
    EXPECT_EQ(location.file.wstring(), c.file) << shown;
  }
}

// Callers get a null pointer for a registry turned off, not an exception, and must test for it.
TEST(RegistryLocationTest, NoneOpensNothing) {
  EXPECT_EQ(OpenRegistry(ParseRegistryLocation(L"off")), nullptr);
}

}  // namespace
}  // namespace tavio
