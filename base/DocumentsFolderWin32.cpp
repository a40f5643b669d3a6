#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>

#include "base/DocumentsFolder.h"

namespace tavio {
namespace {

struct ShellMemoryFree {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

}  // namespace

std::optional<std::filesystem::path> DocumentsFolder() {
  wchar_t* found = nullptr;
  // Not verified: a Documents folder that does not exist yet is made when
  // the first file goes into it, as Qt's file dialogs take it too.
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DONT_VERIFY, nullptr, &found);
  const std::unique_ptr<wchar_t, ShellMemoryFree> folder(found);
  if (FAILED(result) || folder == nullptr || *folder == L'\0') {
    return std::nullopt;
  }
  return std::filesystem::path(folder.get());
}

}  // namespace tavio
