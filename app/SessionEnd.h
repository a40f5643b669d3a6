#pragma once

class QWidget;

namespace tavio {

// While `block` holds, Windows names the running device operation as the
// reason why the tool holds up a log-off or shut-down (the tool refuses the
// end itself through Qt's session manager). Elsewhere it does nothing.
void BlockSessionEnd(QWidget& mainWindow, bool block);

}  // namespace tavio
