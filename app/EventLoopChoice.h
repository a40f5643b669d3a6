#pragma once

namespace tavio {

// While device work runs, the window is served without user input, which
// waits for the next message pump. Under X11, the GLib event loop never hands
// that held-back input over (its X source looks only at new events), so a
// click on "Stop lettura" was lost; Qt's own event loop delivers it. Sets
// QT_NO_GLIB before the application starts unless the user gave it a value;
// an empty value counts as none, as it does for Qt. Nothing on Windows.
void PreferQtEventLoop();

}  // namespace tavio
