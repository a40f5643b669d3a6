#include "app/DeviceCommands.h"

#include <QAction>

#include "app/MainFrame.h"

namespace tavio {

void EnableDeviceCommands(const CMainFrame& mainFrame, bool enabled) {
  // A menu item and its toolbar button share one action.
  for (unsigned id : kDeviceCommands) {
    if (QAction* action = mainFrame.Action(id)) {
      action->setEnabled(enabled);
    }
  }
}

}  // namespace tavio
