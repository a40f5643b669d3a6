#include "base/KnownFolderWin32.h"
// After windows.h.
#include <knownfolders.h>

#include <cstdlib>

#include "registry/RegistryPlace.h"

namespace tavio {
namespace {

// The system's own full form of `file`: std::filesystem's normal form would
// fold the two backslashes that start a UNC path into one.
std::wstring FullPathText(const std::filesystem::path& file) {
  const std::wstring given = file.wstring();
  const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    return given;
  }
  std::wstring full(size, L'\0');
  const DWORD written = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) {
    return given;
  }
  full.resize(written);
  return full;
}

}  // namespace

std::optional<std::filesystem::path> DefaultRegistryPath() {
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != L'\0') {
    return std::filesystem::path(local) / L"Tavio" / L"registro.sqlite";
  }
  const std::optional<std::filesystem::path> local = KnownFolderPath(FOLDERID_LocalAppData);
  if (!local) {
    return std::nullopt;
  }
  return *local / L"Tavio" / L"registro.sqlite";
}

std::optional<std::wstring> RefuseNetworkPlace(const std::filesystem::path& file) {
  const std::wstring text = FullPathText(file);
  if (IsUncPath(text)) {
    return NetworkPlaceRefusal(file, L"un percorso di rete");
  }
  // "X:\": a drive letter mapped to a share ("\\?\X:\" too).
  std::wstring_view drive = text;
  if (drive.starts_with(L"\\\\?\\")) {
    drive.remove_prefix(4);
  }
  if (drive.size() >= 2 && drive[1] == L':') {
    const std::wstring root = std::wstring(drive.substr(0, 2)) + L"\\";
    if (GetDriveTypeW(root.c_str()) == DRIVE_REMOTE) {
      return NetworkPlaceRefusal(file, L"l'unità di rete " + root);
    }
  }
  return std::nullopt;
}

}  // namespace tavio
