/*
 * Finds the default registry file from the environment, and refuses a file when statfs reports a
 * file system that NetworkFileSystemName knows.
 */
#include <sys/vfs.h>

#include <cstdlib>

#include "base/PathText.h"
#include "registry/RegistryPlace.h"

namespace tavio {

std::optional<std::filesystem::path> DefaultRegistryPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // The XDG rules ignore a relative path, so a value without a leading slash falls through to
  // HOME.
  if (data != nullptr && *data == '/') {
    return std::filesystem::path(data) / "tavio" / "registro.sqlite";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(home) / ".local" / "share" / "tavio" / "registro.sqlite";
}

std::optional<std::wstring> RefuseNetworkPlace(const std::filesystem::path& file) {
  // The file, or the nearest folder above it that exists: a new registry
  // goes where its folder is.
  std::filesystem::path place = FullPath(file);
  std::error_code error;
  // With only /mnt present, /mnt/a/new.sqlite climbs to /mnt. The root has no relative path, which
  // ends the loop even if every lookup fails.
  while (!std::filesystem::exists(place, error) && place.has_relative_path()) {
    place = place.parent_path();
  }
  struct statfs facts {};
  if (::statfs(place.c_str(), &facts) != 0) {
    return std::nullopt;
  }
  if (const auto name = NetworkFileSystemName(static_cast<std::uint64_t>(facts.f_type))) {
    return NetworkPlaceRefusal(file, L"un file system di rete (" + std::wstring(*name) + L")");
  }
  return std::nullopt;
}

}  // namespace tavio
