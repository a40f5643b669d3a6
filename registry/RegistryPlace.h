#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavio {

// Where the registry lives unless the user gives another file:
// %LOCALAPPDATA%\Tavio\registro.sqlite on Windows,
// $XDG_DATA_HOME/tavio/registro.sqlite (~/.local/share/tavio/...) elsewhere.
// Nothing when the system names no such folder.
std::optional<std::filesystem::path> DefaultRegistryPath();

// Why `file` cannot hold the registry, in Italian: it is on a network drive
// (a UNC path or a drive letter of a network share on Windows; an NFS, CIFS
// or SMB file system elsewhere), where SQLite's locks do not hold and the
// file gets corrupted when two computers write to it. Nothing for a local place.
std::optional<std::wstring> RefuseNetworkPlace(const std::filesystem::path& file);

// The rules RefuseNetworkPlace applies, apart from the system's answers:
// true for "\\server\share\..." and "\\?\UNC\server\...", not for the local
// device forms "\\?\C:\..." and "\\.\..." (either slash).
bool IsUncPath(std::wstring_view path);
// The name of the network file system whose statfs f_type is `type`
// ("NFS", "CIFS", "SMB", "SMB2"); nothing for any other.
std::optional<std::wstring_view> NetworkFileSystemName(std::uint64_t type);
// The refusal's text for `file` on `where` ("un percorso di rete \\server\share").
std::wstring NetworkPlaceRefusal(const std::filesystem::path& file, std::wstring_view where);

}  // namespace tavio
