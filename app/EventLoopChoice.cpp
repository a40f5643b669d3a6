/*
 * Works through the process environment, which Qt reads when the application object creates its
 * event dispatcher.
 */
#include "app/EventLoopChoice.h"

#include <QByteArray>
#include <QtGlobal>

namespace tavio {

void PreferQtEventLoop() {
#ifndef _WIN32
  if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) {
    qputenv("QT_NO_GLIB", QByteArray("1"));
  }
#endif
}

}  // namespace tavio
