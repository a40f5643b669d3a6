// tavio: the desktop configuration and service tool.
#include <QApplication>
#include <filesystem>

#include "app/AppEnvironment.h"
#include "app/EventLoopChoice.h"
#include "app/RunningMark.h"
#include "app/StallProbe.h"
#include "app/TavioApp.h"
#include "link/SerialLink.h"

int main(int argc, char* argv[]) {
  tavio::PreferQtEventLoop();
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
