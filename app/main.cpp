// tavio: the desktop configuration and service tool.
#include <QApplication>

#include "app/AppEnvironment.h"
#include "app/TavioApp.h"
#include "link/SerialLink.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  tavio::SerialLink link;
  tavio::CTavioApp tavioApp(link, tavio::SystemEnvironment());
  if (!tavioApp.InitInstance()) {
    return tavioApp.ExitCode();
  }
  return QApplication::exec();
}
