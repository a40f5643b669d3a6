// The device operations' windows, driven offscreen against tavio-sim.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/TempDir.h"

int main(int argc, char* argv[]) {
  // The windows need no screen; a run with a display may still ask for one.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The tool's settings in a folder of this run, never the user's.
  const tavio::test::TempDir settingsFolder("tavio-settings");
  ::setenv("XDG_CONFIG_HOME", settingsFolder.Path().c_str(), 1);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
