// The station window's ticked ports are remembered by their adapter: the
// next opening ticks the port where that adapter is, and not the number it
// had, which another device may now hold.

#include <QListWidget>
#include <QtTest>

#include "app/ProgrammazioneSerie.h"
#include "app/QtText.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;

namespace {

// Ticks COM3 in one station window, closes it, changes which adapter is on which port, and looks
// at what a second window ticks. Both windows use the same host and the same FakeSystem, so only
// the stored choices and the adapters decide the result. The first window has to be closed before
// the second is built, as closing is what stores the ticks.
const PortAdapter kStationAdapter{"FT232R USB UART (FTDI), n. serie A10K3XYZ",
                                  "usb:0403:6001:A10K3XYZ:if00"};
const PortAdapter kOtherAdapter{"FT232R USB UART (FTDI), n. serie B20L4ABC",
                                "usb:0403:6001:B20L4ABC:if00"};
const PortAdapter kBuiltIn{"/dev/ttyS0", "dev:/dev/ttyS0"};

using Adapters = std::map<int, PortAdapter>;

QListWidgetItem* Item(const QListWidget& list, int port) {
  for (int i = 0; i < list.count(); ++i) {
    // The space after the number keeps COM3 from matching an entry for COM30.
    if (list.item(i)->text().startsWith(QStringLiteral("COM%1 ").arg(port))) {
      return list.item(i);
    }
  }
  return nullptr;
}

QList<int> Ticked(const QListWidget& list) {
  QList<int> ticked;
  for (int i = 0; i < list.count(); ++i) {
    if (list.item(i)->checkState() == Qt::Checked) {
      // Takes the entry's first word and drops its three letters: "COM5 ..." gives "COM5", then 5.
      ticked << list.item(i)->text().section(QLatin1Char(' '), 0, 0).mid(3).toInt();
    }
  }
  return ticked;
}

}  // namespace

// Lets QFETCH carry the map in a QVariant. The alias is needed because the comma in std::map<int,
// PortAdapter> would split the macro's argument.
Q_DECLARE_METATYPE(Adapters)

class StationPortsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UsePrivateSettings(); }

  void aTickedPortIsRememberedByItsAdapter_data() {
    QTest::addColumn<Adapters>("later");
    QTest::addColumn<QList<int>>("ticked");
    QTest::newRow("where it was") << Adapters{{3, kStationAdapter}, {5, kOtherAdapter}}
                                  << QList<int>{3};
    QTest::newRow("moved to another number")
        << Adapters{{3, kOtherAdapter}, {5, kStationAdapter}} << QList<int>{5};
    // COM3 is still present but holds another device, so nothing may be ticked.
    QTest::newRow("gone, its number taken")
        << Adapters{{3, kBuiltIn}, {5, kOtherAdapter}} << QList<int>{};
  }
  void aTickedPortIsRememberedByItsAdapter() {
    QFETCH(Adapters, later);
    QFETCH(QList<int>, ticked);
    FakeSystem system;
    system.presentPorts = {3, 5};
    system.adapters = {{3, kStationAdapter}, {5, kOtherAdapter}};
    StationWindowHost host;
    host.portScan = system.Environment().portScan;
    host.documentsFolder = ToPath(system.documents.path());
    {
      CProgrammazioneSerie window(host);
      window.show();
      // The ports are listed after the window is shown, so the case runs the event loop until COM5
      // has its entry.
      QTRY_VERIFY(Item(*window.PortList(), 5) != nullptr);  // listed
      Item(*window.PortList(), 3)->setCheckState(Qt::Checked);
      window.close();  // the choices are kept as the window closes
    }

    // Changed only once the first window is gone, so its stored choice names the adapter COM3 had
    // then.
    system.adapters = later;
    CProgrammazioneSerie again(host);
    QTRY_VERIFY(Item(*again.PortList(), 5) != nullptr);
    QCOMPARE(Ticked(*again.PortList()), ticked);
  }
};

QTEST_MAIN(StationPortsTest)
#include "StationPortsTest.moc"
