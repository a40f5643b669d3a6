#include "app/SessionEnd.h"

#ifdef _WIN32
// windows.h must come first.
#include <windows.h>

#include <QGuiApplication>
#include <QWidget>
#endif

namespace tavio {

void BlockSessionEnd(QWidget& mainWindow, bool block) {
#ifdef _WIN32
  // Only a real window has a handle that Windows knows.
  if (QGuiApplication::platformName() != QLatin1String("windows")) {
    return;
  }
  const auto window = reinterpret_cast<HWND>(mainWindow.winId());
  if (block) {
    ShutdownBlockReasonCreate(window, L"Operazione in corso sul dispositivo Tavio");
  } else {
    ShutdownBlockReasonDestroy(window);
  }
#else
  (void)mainWindow, (void)block;
#endif
}

}  // namespace tavio
