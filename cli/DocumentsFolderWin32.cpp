/*
 * Asks the Windows shell for the folder's current location, which may have been redirected, and
 * treats every result but S_OK as unknown.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h.
#include <shlobj.h>

#include "cli/DocumentsFolder.h"

namespace tavio::cli {

std::optional<std::filesystem::path> DocumentsFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) {
    return std::nullopt;
  }
  return std::filesystem::path(folder);
}

}  // namespace tavio::cli
