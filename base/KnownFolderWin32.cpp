#include "base/KnownFolderWin32.h"

// After windows.h.
#include <knownfolders.h>
#include <objbase.h>

#include <memory>

namespace tavio {
namespace {

struct ShellMemoryFree {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

}  // namespace

std::optional<std::filesystem::path> KnownFolderPath(REFKNOWNFOLDERID id) {
  wchar_t* found = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &found);
  const std::unique_ptr<wchar_t, ShellMemoryFree> folder(found);
  if (FAILED(result) || folder == nullptr || *folder == L'\0') {
    return std::nullopt;
  }
  return std::filesystem::path(folder.get());
}

}  // namespace tavio
