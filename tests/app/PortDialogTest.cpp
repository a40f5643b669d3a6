// Choosing the COM port: the scan behind the busy box, the list, the
// preselection, OK and Cancel, the setting, and reopening the port.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <atomic>

#include "app/CommandIds.h"
#include "app/DialogUnits.h"
#include "app/MainFrame.h"
#include "app/PSerialDlg.h"
#include "app/Popup.h"
#include "link/FrontEnd.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;

namespace {

QStringList Items(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) {
    items << list.itemText(i);
  }
  return items;
}

// What the dialog looked like when it opened.
struct Seen {
  QStringList items;
  QString selected;
  int selectedIndex = -2;
};

// Starts the tool with `stored` as the port and `present` ports on the system.
void StartWith(StartedApp& started, int stored, std::set<int> present) {
  StorePortSetting(stored);
  started.system.presentPorts = std::move(present);
  started.Start();
  started.link.calls.clear();
}

// Opens the port dialog, notes what it shows, and closes it by `button`
// ("1019" OK, "2" Annulla) after selecting `choose` when given.
Seen RunPortDialog(StartedApp& started, const QString& button, const QString& choose = {}) {
  Seen seen;
  WhenModal<CPSerialDlg>([&](CPSerialDlg& dialog) {
    QComboBox* list = dialog.PortList();
    seen.items = Items(*list);
    seen.selected = list->currentText();
    seen.selectedIndex = list->currentIndex();
    if (!choose.isEmpty()) {
      list->setCurrentIndex(list->findText(choose));
    }
    dialog.findChild<QPushButton*>(button)->click();
  });
  started.app->MainWindow()->OnCommand(kCmdSelectSerialPort);
  return seen;
}

}  // namespace

class PortDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UsePrivateSettings(); }

  void controlsFollowTheTemplate() {
    StartedApp started;
    started.Start();
    CPSerialDlg dialog(1, *started.app->Exchange(), started.app->Front(), {});
    const DialogUnits units(dialog.font());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Selezione Porta Seriale"));
    QCOMPARE(dialog.size(), units.Size(202, 82));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1019"));
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("2"));
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QCOMPARE(ok->geometry(), units.Rect(132, 23, 45, 14));
    QVERIFY(!ok->isDefault());
    QCOMPARE(cancel->text(), QStringLiteral("&Annulla"));
    QCOMPARE(cancel->geometry(), units.Rect(132, 44, 45, 14));
    auto* label = dialog.findChild<QLabel*>();
    QCOMPARE(label->text(), QStringLiteral("Porta seriale"));
    QCOMPARE(label->geometry(), units.Rect(5, 15, 51, 8));
    QVERIFY(label->alignment() & Qt::AlignRight);
    QComboBox* list = dialog.PortList();
    QCOMPARE(list->objectName(), QStringLiteral("1021"));
    QVERIFY(!list->isEditable());
    QCOMPARE(list->geometry().topLeft(), units.Rect(61, 13, 46, 88).topLeft());
    QCOMPARE(list->width(), units.X(46));
  }

  void listAndPreselection_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("selected");
    QTest::newRow("COM3 and COM12, port 5 stored")
        << 5 << QList<int>({12, 3}) << QStringList({"COM3", "COM12"}) << "COM3";
    QTest::newRow("the port in use is kept")
        << 12 << QList<int>({3, 12}) << QStringList({"COM3", "COM12"}) << "COM12";
    QTest::newRow("COM1 before COM12")
        << 1 << QList<int>({12, 1}) << QStringList({"COM1", "COM12"}) << "COM1";
    QTest::newRow("port 40 stored: the lowest found")
        << 40 << QList<int>({7, 32}) << QStringList({"COM7", "COM32"}) << "COM7";
    QTest::newRow("all 32")
        << 32 << QList<int>({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32})
        << QStringList({"COM1",  "COM2",  "COM3",  "COM4",  "COM5",  "COM6",  "COM7",  "COM8",
                        "COM9",  "COM10", "COM11", "COM12", "COM13", "COM14", "COM15", "COM16",
                        "COM17", "COM18", "COM19", "COM20", "COM21", "COM22", "COM23", "COM24",
                        "COM25", "COM26", "COM27", "COM28", "COM29", "COM30", "COM31", "COM32"})
        << "COM32";
    QTest::newRow("none found") << 5 << QList<int>() << QStringList() << "";
  }
  void listAndPreselection() {
    QFETCH(int, stored);
    QFETCH(QList<int>, present);
    QFETCH(QStringList, items);
    QFETCH(QString, selected);
    StartedApp started;
    StartWith(started, stored, std::set<int>(present.begin(), present.end()));
    const Seen seen = RunPortDialog(started, QStringLiteral("2"));
    QCOMPARE(seen.items, items);
    QCOMPARE(seen.selected, selected);
    if (selected.isEmpty()) {
      QCOMPARE(seen.selectedIndex, -1);
    }
  }

  void eachItemNamesItsDevice() {
    StartedApp started;
    started.Start();
    started.system.presentPorts = {2, 9};
    CPSerialDlg dialog(1, *started.app->Exchange(), started.app->Front(),
                       started.system.Environment().portScan);
    dialog.OnInitDialog();
    QComboBox* list = dialog.PortList();
    QCOMPARE(list->itemText(1), QStringLiteral("COM9"));
    QCOMPARE(list->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyFAKE9"));
  }

  void theScanRunsBehindTheBusyBox() {
    StartedApp started;
    StartWith(started, 1, {1});
    QStringList textsDuringScan;
    bool overTheDialog = true;
    started.system.presentPorts.clear();
    // The probe looks at the busy box each time it is asked about a port.
    auto environment = started.system.Environment();
    CPSerialDlg dialog(1, *started.app->Exchange(), started.app->Front(),
                       PortScan{[&](int) {
                                  CPopup* box = started.app->Front().BusyBox();
                                  textsDuringScan << (box && box->isVisible()
                                                          ? QString::fromStdWString(box->m_text)
                                                          : QString());
                                  overTheDialog =
                                      overTheDialog && box && box->parentWidget() == &dialog;
                                  return false;
                                },
                                environment.portScan.deviceOf});
    dialog.OnInitDialog();
    QCOMPARE(textsDuringScan.size(), 32);
    QCOMPARE(textsDuringScan.removeDuplicates(), 31);
    QCOMPARE(textsDuringScan.front(), QStringLiteral("Ricerca porte seriali, attendere ..."));
    QVERIFY(overTheDialog);
    QVERIFY(started.app->Front().BusyBox() == nullptr);  // gone after the scan
  }

  // A port that takes long to answer (a Bluetooth port whose phone is away)
  // is probed off the window's thread: the windows keep being served, the busy
  // box stands over the dialog meanwhile, and the list still comes in order.
  void aSlowProbeLeavesTheWindowsAnswering() {
    StartedApp started;
    StartWith(started, 1, {1});
    auto environment = started.system.Environment();
    const QThread* windowThread = QThread::currentThread();
    std::atomic<bool> probedOnWindowThread{false};
    CPSerialDlg dialog(1, *started.app->Exchange(), started.app->Front(),
                       PortScan{[&](int port) {
                                  probedOnWindowThread = probedOnWindowThread.load() ||
                                                         QThread::currentThread() == windowThread;
                                  if (port == 4) {
                                    QThread::msleep(800);
                                  }
                                  return port == 4 || port == 7;
                                },
                                environment.portScan.deviceOf});
    int ticks = 0;
    bool busyBoxShown = true;
    QTimer clock;
    clock.setInterval(50);
    QObject::connect(&clock, &QTimer::timeout, [&] {
      ++ticks;
      CPopup* box = started.app->Front().BusyBox();
      busyBoxShown = busyBoxShown && box != nullptr && box->isVisible();
    });
    clock.start();
    dialog.OnInitDialog();
    clock.stop();
    QVERIFY(!probedOnWindowThread);
    QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("%1 timer ticks in 800 ms").arg(ticks)));
    QVERIFY(busyBoxShown);
    QCOMPARE(Items(*dialog.PortList()),
             QStringList({QStringLiteral("COM4"), QStringLiteral("COM7")}));
    QVERIFY(started.app->Front().BusyBox() == nullptr);
  }

  void okStoresThePortAndReopensIt() {
    StartedApp started;
    StartWith(started, 5, {3, 12});
    RunPortDialog(started, QStringLiteral("1019"), QStringLiteral("COM12"));
    QCOMPARE(started.app->PortNumber, 12);
    QCOMPARE(StoredPortSetting(), 12);
    QCOMPARE(started.link.calls, std::vector<std::string>({"CloseCOM", "OpenCOM 12 115200"}));
    QVERIFY(started.messages->Messages().empty());
  }

  void okOnThePortInUseReopensItToo() {
    StartedApp started;
    StartWith(started, 3, {3, 12});
    RunPortDialog(started, QStringLiteral("1019"));
    QCOMPARE(StoredPortSetting(), 3);
    QCOMPARE(started.link.calls, std::vector<std::string>({"CloseCOM", "OpenCOM 3 115200"}));
  }

  void okWithNoPortFoundTriesCom1() {
    StartedApp started;
    StartWith(started, 5, {});
    RunPortDialog(started, QStringLiteral("1019"));
    QCOMPARE(started.app->PortNumber, 1);
    QCOMPARE(StoredPortSetting(), 1);
    QCOMPARE(started.link.calls, std::vector<std::string>({"CloseCOM", "OpenCOM 1 115200"}));
  }

  void enterDoesWhatOkDoes() {
    StartedApp started;
    StartWith(started, 5, {3, 12});
    WhenModal<CPSerialDlg>([](CPSerialDlg& dialog) {
      dialog.PortList()->setFocus();
      QTest::keyClick(dialog.PortList(), Qt::Key_Down);  // COM12
      QTest::keyClick(dialog.PortList(), Qt::Key_Return);
    });
    started.app->MainWindow()->OnCommand(kCmdSelectSerialPort);
    QCOMPARE(started.app->PortNumber, 12);
  }

  void cancelWritesNothingAndKeepsThePort_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Annulla") << "cancel";
    QTest::newRow("Escape") << "escape";
  }
  void cancelWritesNothingAndKeepsThePort() {
    QFETCH(QString, how);
    StartedApp started;
    StartWith(started, 5, {3, 12});
    WhenModal<CPSerialDlg>([how](CPSerialDlg& dialog) {
      dialog.PortList()->setCurrentIndex(1);
      if (how == QStringLiteral("cancel")) {
        dialog.findChild<QPushButton*>(QStringLiteral("2"))->click();
      } else {
        QTest::keyClick(&dialog, Qt::Key_Escape);
      }
    });
    started.app->MainWindow()->OnCommand(kCmdSelectSerialPort);
    QCOMPARE(started.app->PortNumber, 5);
    QCOMPARE(StoredPortSetting(), 5);
    QVERIFY(started.link.calls.empty());
  }

  void aPortThatFailsToOpenIsReportedAndKept() {
    StartedApp started;
    StartWith(started, 5, {3, 7});
    started.link.failingPorts = {7};
    RunPortDialog(started, QStringLiteral("1019"), QStringLiteral("COM7"));
    QCOMPARE(started.messages->Messages().size(), std::size_t{1});
    const MessageBoxRequest& warning = started.messages->Messages().front();
    QCOMPARE(warning.text, std::wstring(L"Errore apertura porta seriale COM7"));
    QCOMPARE(warning.caption, std::wstring(L"Attenzione "));
    QCOMPARE(warning.flags, kMbIconWarning | kMbTaskModal);
    QCOMPARE(started.app->PortNumber, 7);
    QCOMPARE(StoredPortSetting(), 7);
  }

  void portNumberFromItsName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("port");
    QTest::newRow("COM32") << "COM32" << 32;
    QTest::newRow("COM2") << "COM2" << 2;
    QTest::newRow("COM12") << "COM12" << 12;
    QTest::newRow("COM1") << "COM1" << 1;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("lower case") << "com5" << 1;
    QTest::newRow("COM33") << "COM33" << 1;
  }
  void portNumberFromItsName() {
    QFETCH(QString, name);
    QFETCH(int, port);
    QCOMPARE(ComPortNumber(name.toStdWString()), port);
  }
};

QTEST_MAIN(PortDialogTest)
#include "PortDialogTest.moc"
