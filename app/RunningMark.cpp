#include "app/RunningMark.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavio {

void MarkRunning() {
#ifdef _WIN32
  // Deliberately never closed: the mark lasts as long as the process.
  static const HANDLE mutex = CreateMutexW(nullptr, FALSE, kRunningMutexName);
  (void)mutex;
#endif
}

}  // namespace tavio
