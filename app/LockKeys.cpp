/*
 * Reads the Caps, Num and Scroll Lock states through whichever of three implementations the build
 * selects: Windows, X11, or a fallback that reports nothing. The X11 one can also report nothing,
 * depending on the platform Qt runs on.
 */
#include "app/LockKeys.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <QtGui/qtguiglobal.h>
#include <QGuiApplication>
#if defined(TAVIO_HAVE_X11) && QT_CONFIG(xcb)
#define TAVIO_LOCK_KEYS_FROM_X11
#include <QtGui/qguiapplication_platform.h>
// After Qt: the X11 headers define macros that clash with Qt's names.
#include <X11/XKBlib.h>
#endif
#endif

namespace tavio {

#if defined(_WIN32)

std::optional<LockKeyState> QueryLockKeys() {
  // Bit 0 of GetKeyState is the toggle state; the high bit, masked out here, tells whether the key
  // is held down.
  auto toggled = [](int key) { return (GetKeyState(key) & 1) != 0; };
  return LockKeyState{toggled(VK_CAPITAL), toggled(VK_NUMLOCK), toggled(VK_SCROLL)};
}

#elif defined(TAVIO_LOCK_KEYS_FROM_X11)

std::optional<LockKeyState> QueryLockKeys() {
  // Without an application object there is no native interface to ask, so this is tested first.
  auto* x11 =
      qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr) {
    return std::nullopt;  // not on X11 (Wayland, offscreen): the state is not known
  }
  Display* display = x11->display();
  auto indicator = [display](const char* name) {
    Bool on = False;
    // True asks for an existing atom only. If the server does not know the name, the result is 0,
    // the query is skipped and the key counts as off.
    const Atom atom = XInternAtom(display, name, True);
    if (atom != 0) {
      XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr);
    }
    return on != False;
  };
  return LockKeyState{indicator("Caps Lock"), indicator("Num Lock"), indicator("Scroll Lock")};
}

#else

std::optional<LockKeyState> QueryLockKeys() {
  return std::nullopt;
}

#endif

}  // namespace tavio
