// Keeping the port: the adapter remembered with the stored port, whichever
// way a port is taken, and never left standing for a port it did not serve;
// the unit behind a port taken anew is not taken for the one known before.

#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <fstream>
#include <string>

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/PSerialDlg.h"
#include "app/QtText.h"
#include "config/ToolSettings.h"
#include "operations/FrontEnd.h"
#include "operations/SafetyNet.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;

namespace {

// An adapter with a serial number, found only by that.
const PortAdapter kSerialAdapter{"FT232R USB UART (FTDI), n. serie A10K3XYZ",
                                 "usb:0403:6001:A10K3XYZ:if00"};
// An adapter without one, in two USB sockets: the same model, two identities.
const PortAdapter kInFirstSocket{"USB-SERIAL CH340", "usb-path:1-1.2:1a86:7523:if00"};
const PortAdapter kInSecondSocket{"USB-SERIAL CH340", "usb-path:1-1.4:1a86:7523:if00"};

// Chooses `port` in the port dialog and presses OK.
void TakeInThePortDialog(StartedApp& started, int port) {
  WhenModal<CPSerialDlg>([port](CPSerialDlg& dialog) {
    QComboBox* list = dialog.PortList();
    list->setCurrentIndex(list->findText(QStringLiteral("COM%1").arg(port)));
    dialog.findChild<QPushButton*>(QStringLiteral("1019"))->click();
  });
  started.app->MainWindow()->OnCommand(kCmdSelectSerialPort);
}

// Runs "Ripristino configurazione di fabbrica" and answers No: a journal
// line with no device traffic.
void JournalALine(StartedApp& started) {
  started.messages->Answer(kIdNo);
  started.app->MainWindow()->OnCommand(kCmdFactoryDefaults);
}

// The journal's lines from their port on (without the header and the times).
QStringList JournalFromThePort(const StartedApp& started) {
  std::ifstream in(JournalFileIn(ToPath(started.system.documents.path())));
  QStringList lines;
  for (std::string line; std::getline(in, line);) {
    if (const std::size_t port = line.find("\"COM"); port != std::string::npos) {
      lines << QString::fromStdString(line.substr(port)).trimmed();
    }
  }
  return lines;
}

}  // namespace

class PortKeeperTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UsePrivateSettings(); }

  // The operator takes COM6, which does not open: the adapter used with COM3
  // must not come back at the next start as the one "usato l'ultima volta
  // con COM6".
  void aPortThatDidNotOpenIsNotCalledTheAdaptersPort() {
    QVERIFY(WriteSerialPortAdapterSetting({}));
    {
      StartedApp started;
      started.system.adapters = {{3, kSerialAdapter}};
      StorePortSetting(3);
      started.system.presentPorts = {3, 6};
      started.Start();
      QCOMPARE(ReadSerialPortAdapterSetting(), kSerialAdapter.identity);
      started.link.failingPorts = {6};
      TakeInThePortDialog(started, 6);
      QCOMPARE(started.app->PortNumber, 6);
      QCOMPARE(StoredPortSetting(), 6);
    }
    StartedApp next;
    next.system.adapters = {{3, kSerialAdapter}};
    next.link.failingPorts = {6};
    next.Start();
    QVERIFY(next.started);
    std::vector<std::wstring> texts;
    for (const MessageBoxRequest& message : next.messages->Messages()) {
      texts.push_back(message.text);
    }
    QCOMPARE(texts, std::vector<std::wstring>{L"Errore apertura porta seriale COM6"});
    QCOMPARE(next.app->PortNumber, 6);
  }

  // COM3 opened with the adapter; then the operator takes a port that does
  // not open. The adapter stays only where it still belongs to the port
  // stored.
  void theStoredAdapterFollowsTheStoredPort_data() {
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("adapterOnCom6");
    QTest::addColumn<bool>("kept");
    QTest::newRow("another port") << 6 << false << false;
    QTest::newRow("the adapter's new port, busy") << 6 << true << true;
    QTest::newRow("the same port again, adapter pulled out") << 3 << false << true;
  }
  void theStoredAdapterFollowsTheStoredPort() {
    QFETCH(int, taken);
    QFETCH(bool, adapterOnCom6);
    QFETCH(bool, kept);
    QVERIFY(WriteSerialPortAdapterSetting({}));
    StartedApp started;
    started.system.adapters = {{3, kSerialAdapter}};
    StorePortSetting(3);
    started.system.presentPorts = {3, 6};
    started.Start();
    QCOMPARE(ReadSerialPortAdapterSetting(), kSerialAdapter.identity);

    started.system.adapters.clear();
    if (adapterOnCom6) {
      started.system.adapters = {{6, kSerialAdapter}};
    }
    started.link.failingPorts = {taken};
    started.messages->Clear();
    TakeInThePortDialog(started, taken);
    QCOMPARE(started.messages->Messages().size(), std::size_t{1});
    QCOMPARE(started.messages->Messages().front().text,
             L"Errore apertura porta seriale COM" + std::to_wstring(taken));
    QCOMPARE(StoredPortSetting(), taken);
    QCOMPARE(ReadSerialPortAdapterSetting(), kept ? kSerialAdapter.identity : std::string());
  }

  // The adapter without a serial number went to another socket, so it has
  // another identity there. Taking its new port, by Sì to the start-up's
  // question or by the port dialog's OK, stores that identity: the next
  // move is then followed from there.
  void theMovedAdapterIsRememberedWhicheverWayItsPortIsTaken_data() {
    QTest::addColumn<bool>("byTheOffer");
    QTest::newRow("Sì at start-up") << true;
    QTest::newRow("OK in the port dialog") << false;
  }
  void theMovedAdapterIsRememberedWhicheverWayItsPortIsTaken() {
    QFETCH(bool, byTheOffer);
    QVERIFY(WriteSerialPortAdapterSetting(kInFirstSocket.identity));
    StorePortSetting(5);
    StartedApp started;
    started.system.adapters = {{9, kInSecondSocket}};
    started.system.presentPorts = {9};
    started.link.failingPorts = {5};
    started.messages->Answer(kIdOk);
    started.messages->Answer(byTheOffer ? kIdYes : kIdNo);
    started.Start();
    QVERIFY(started.started);
    QCOMPARE(started.messages->Messages().size(), std::size_t{2});
    QCOMPARE(started.messages->Messages()[1].text,
             std::wstring(L"L'adattatore usato l'ultima volta con COM5 (USB-SERIAL CH340) ora è "
                          L"sulla porta COM9.\nUsare la porta COM9?"));
    if (!byTheOffer) {
      QCOMPARE(ReadSerialPortAdapterSetting(), kInFirstSocket.identity);
      TakeInThePortDialog(started, 9);
    }
    QCOMPARE(started.link.calls,
             std::vector<std::string>({"OpenCOM 5 115200", "CloseCOM", "OpenCOM 9 115200"}));
    QCOMPARE(started.app->PortNumber, 9);
    QCOMPARE(StoredPortSetting(), 9);
    QCOMPARE(ReadSerialPortAdapterSetting(), kInSecondSocket.identity);
  }

  // OK closes the port and opens one again, the same one too: the unit
  // behind it may be another, so what the session knew of the unit is
  // forgotten and the next line names none until it is read again.
  // Annulla leaves the port, and the unit, as they were.
  void thePortDialogsOkForgetsTheUnit_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("forgets");
    QTest::newRow("OK, another port") << QStringLiteral("1019") << 6 << true;
    QTest::newRow("OK, the same port") << QStringLiteral("1019") << 3 << true;
    QTest::newRow("Annulla") << QStringLiteral("2") << 6 << false;
  }
  void thePortDialogsOkForgetsTheUnit() {
    QFETCH(QString, button);
    QFETCH(int, chosen);
    QFETCH(bool, forgets);
    StartedApp started;
    StorePortSetting(3);
    started.system.presentPorts = {3, 6};
    started.Start();
    QVERIFY(started.started);
    DeviceSession& session = *started.app->Session();
    session.NotePodCode(L"IT001E11111111");
    session.NoteSimNumber(L"+393331111111");
    JournalALine(started);

    WhenModal<CPSerialDlg>([&](CPSerialDlg& dialog) {
      QComboBox* list = dialog.PortList();
      list->setCurrentIndex(list->findText(QStringLiteral("COM%1").arg(chosen)));
      dialog.findChild<QPushButton*>(button)->click();
    });
    started.app->MainWindow()->OnCommand(kCmdSelectSerialPort);
    QCOMPARE(session.Journal.podCode.has_value(), !forgets);
    QCOMPARE(session.Journal.simNumber.has_value(), !forgets);
    JournalALine(started);

    const QString rest =
        QStringLiteral(";\"Ripristino configurazione di fabbrica\";\"Non confermato\";\"\"");
    const QString withUnitA =
        QStringLiteral("\"COM3\";\"IT001E11111111\";\"'+393331111111\"") + rest;
    const QString after =
        forgets ? QStringLiteral("\"COM%1\";\"\";\"\"").arg(chosen) + rest : withUnitA;
    QCOMPARE(JournalFromThePort(started), (QStringList{withUnitA, after}));
  }
};

QTEST_MAIN(PortKeeperTest)
#include "PortKeeperTest.moc"
