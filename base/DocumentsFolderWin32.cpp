#include "base/KnownFolderWin32.h"
// After windows.h.
#include <knownfolders.h>

#include "base/DocumentsFolder.h"

namespace tavio {

std::optional<std::filesystem::path> DocumentsFolder() {
  // A Documents folder that does not exist yet is taken as Qt's file dialogs
  // take it too.
  return KnownFolderPath(FOLDERID_Documents);
}

}  // namespace tavio
