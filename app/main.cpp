// tavio: the desktop configuration and service tool.
#include <QApplication>
#include <filesystem>

#include "app/AppEnvironment.h"
#include "app/StallProbe.h"
#include "app/TaskbarIdentity.h"
#include "app/TavioApp.h"
#include "link/SerialLink.h"

int main(int argc, char* argv[]) {
#ifndef _WIN32
  // While device work runs, the window is served without user input, which
  // waits for the next message pump. Under X11, the GLib event loop never
  // hands that held-back input over (its X source looks only at new events),
  // so a click on "Stop lettura" was lost; Qt's own event loop delivers it.
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
    qputenv("QT_NO_GLIB", "1");
  }
#endif
  // The installer waits while this mark is there, rather than failing on a
  // locked file.
  tavio::MarkRunning();
  QApplication application(argc, argv);
  tavio::SerialLink link;
  tavio::CTavioApp tavioApp(link, tavio::SystemEnvironment());
  if (!tavioApp.InitInstance()) {
    return tavioApp.ExitCode();
  }
  // The benchmark's measure of how long the window goes unserved.
  std::filesystem::path stallReport;
  const std::unique_ptr<tavio::StallProbe> stallProbe =
      tavio::StallProbe::FromEnvironment(stallReport);
  const int exitCode = QApplication::exec();
  if (stallProbe) {
    stallProbe->WriteReport(stallReport);
  }
  return exitCode;
}
