// The device operations' windows, driven offscreen against tavio-sim.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/TempDir.h"

int main(int argc, char* argv[]) {
  // The windows need no screen; a run with a display may still ask for one.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The tool's settings in a folder of this run, never the user's. (On
  // Windows they are in the registry, which the test's runner clears.)
  const tavio::test::TempDir settingsFolder("tavio-settings");
  qputenv("XDG_CONFIG_HOME", settingsFolder.Path().string().c_str());
  // Nor the user's own firmware folder, which the tool also looks in.
  const tavio::test::TempDir dataFolder("tavio-data");
  qputenv("XDG_DATA_HOME", dataFolder.Path().string().c_str());
  // Nor the station's registry: on Windows its default place is under
  // %LOCALAPPDATA%, which a Wine prefix keeps from one run to the next.
  qputenv("LOCALAPPDATA", dataFolder.Path().string().c_str());
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
