#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "registry/RegistryConnection.h"

namespace tavio {

// How long a call waits while another tool (another process, another
// bench's thread) holds the registry's write lock before it gives up with
// RegistryFault::Busy.
inline constexpr std::chrono::milliseconds kRegistryBusyWait{15000};

// The SQLite back end: the file at `file`, created when missing (its folder
// too). Refuses a file on a network drive (RefuseNetworkPlace) and a file
// that is no SQLite database, with RegistryError. The connection is for one
// thread at a time; each thread or process opens its own.
std::unique_ptr<RegistryConnection> OpenSqliteConnection(
    const std::filesystem::path& file, std::chrono::milliseconds busyWait = kRegistryBusyWait);

}  // namespace tavio
