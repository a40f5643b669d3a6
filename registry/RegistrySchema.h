#pragma once

#include <cstdint>
#include <string_view>

#include "registry/RegistryConnection.h"

namespace tavio {

// The schema this tool writes and reads. A registry of a lower version is
// upgraded on opening; one of a higher version is refused untouched.
inline constexpr int kRegistrySchemaVersion = 1;

// The version a registry holds: the highest in schema_versions; 0 for a
// database with no table at all. Throws NotARegistry for a database with
// tables of something else.
int RegistrySchemaVersion(RegistryConnection& connection);

// Makes the registry ready for this tool: creates the schema in an empty
// database, applies the upgrades a lower version lacks (each one recorded in
// schema_versions with `toolVersion` and `nowMs`), all in one write
// transaction. Throws NewerSchema, with nothing written, for a registry that
// a newer tool made.
void PrepareRegistrySchema(RegistryConnection& connection, std::string_view toolVersion,
                           std::int64_t nowMs);

}  // namespace tavio
