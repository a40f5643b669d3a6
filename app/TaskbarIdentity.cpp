/*
 * Sets the process-wide taskbar identity; the application's constructor calls it before the main
 * window is created.
 */
#include "app/TaskbarIdentity.h"

#ifdef _WIN32
// windows.h must come first.
#include <windows.h>

#include <shobjidl.h>
#else
#include <QGuiApplication>
#endif

namespace tavio {

void DeclareTaskbarIdentity() {
#ifdef _WIN32
  // Wide-character copy of kTaskbarIdentity: change both together.
  SetCurrentProcessExplicitAppUserModelID(L"Melk.Tavio.01_11");
#else
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kTaskbarIdentity));
#endif
}

}  // namespace tavio
