// The event loop the desktop tool asks Qt for under X11: Qt's own, unless the
// user chose through QT_NO_GLIB; an empty value is no choice, as Qt reads it.
#include <QtTest>

#include "app/EventLoopChoice.h"

class EventLoopChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  void qtNoGlib_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("not set") << false << QByteArray() << QByteArray("1");
    QTest::newRow("set but empty") << true << QByteArray() << QByteArray("1");
    QTest::newRow("set to 1") << true << QByteArray("1") << QByteArray("1");
    QTest::newRow("the user's own value") << true << QByteArray("yes") << QByteArray("yes");
  }
  void qtNoGlib() {
#ifdef _WIN32
    QSKIP("no GLib on Windows: nothing is set");
#endif
    QFETCH(bool, set);
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, expected);
    if (set) {
      qputenv("QT_NO_GLIB", given);
    } else {
      qunsetenv("QT_NO_GLIB");
    }
    tavio::PreferQtEventLoop();
    QCOMPARE(qgetenv("QT_NO_GLIB"), expected);
    qunsetenv("QT_NO_GLIB");
  }
};

QTEST_GUILESS_MAIN(EventLoopChoiceTest)
#include "EventLoopChoiceTest.moc"
