// The paper output needs Qt's GUI module (fonts, the PDF writer), no screen.
#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char* argv[]) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Local times are those of Italy, whatever the machine's zone (the tests
  // that read them back run where the zone database is, not under Wine).
  qputenv("TZ", "Europe/Rome");
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
