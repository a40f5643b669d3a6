/*
 * Holds the rules for telling a network place from a local one, as plain functions of a text or a
 * number that ask the system nothing; each platform's RefuseNetworkPlace gathers the facts,
 * applies these rules and returns the refusal worded here.
 */
#include "registry/RegistryPlace.h"

#include <array>
#include <utility>

#include "base/PathText.h"

namespace tavio {

bool IsUncPath(std::wstring_view path) {
  const auto slash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (path.size() < 3 || !slash(path[0]) || !slash(path[1])) {
    return false;
  }
  // "\\?\" and "\\.\" open the Win32 name space: a UNC share only as "\\?\UNC\".
  if ((path[2] == L'?' || path[2] == L'.') && (path.size() == 3 || slash(path[3]))) {
    // At exactly three characters nothing follows the prefix: the minimum keeps substr from
    // starting past the end, where it would throw, and leaves `rest` empty.
    const std::wstring_view rest = path.substr(std::min<std::size_t>(4, path.size()));
    if (rest.size() < 4) {
      return false;
    }
    const auto upper = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
    return upper(rest[0]) == L'U' && upper(rest[1]) == L'N' && upper(rest[2]) == L'C' &&
           slash(rest[3]);
  }
  // A third slash in a row leaves no room for a server name, so such a path is not taken for a
  // share.
  return !slash(path[2]);
}

std::optional<std::wstring_view> NetworkFileSystemName(std::uint64_t type) {
  // The magic numbers of linux/magic.h and fs/smb/client.
  constexpr std::array<std::pair<std::uint64_t, std::wstring_view>, 4> kNetwork{{
      {0x6969, L"NFS"},
      {0xFF534D42, L"CIFS"},
      {0x517B, L"SMB"},
      {0xFE534D42, L"SMB2"},
  }};
  for (const auto& [magic, name] : kNetwork) {
    if (magic == type) {
      return name;
    }
  }
  return std::nullopt;
}

std::wstring NetworkPlaceRefusal(const std::filesystem::path& file, std::wstring_view where) {
  return L"Il registro " + PathToWide(file) + L" è su " + std::wstring(where) +
         L": un registro SQLite su un'unità di rete si danneggia quando più computer lo "
         L"scrivono. Sceglierne uno in una cartella di questo computer.";
}

}  // namespace tavio
