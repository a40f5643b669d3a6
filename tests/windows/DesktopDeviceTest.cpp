// The desktop tool on Windows, under Wine, against tavio-sim: the port
// dialog's scan finds the simulator's COM port, the choice lands in the
// registry key that tavio-cli reads too, and a device command reaches the
// device through the Win32 serial link. cli-device.sh runs this program while
// the simulator serves COM<TAVIO_TEST_COM>; COM<TAVIO_TEST_ABSENT_COM> has
// nothing behind it.
#include <windows.h>

#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <optional>

#include "app/AppEnvironment.h"
#include "app/CommandIds.h"
#include "app/Info.h"
#include "app/MainFrame.h"
#include "app/PSerialDlg.h"
#include "app/QtText.h"
#include "link/SerialLink.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;

namespace {

int PortFromEnvironment(const char* name) {
  return qEnvironmentVariableIntValue(name);
}

// The stored port as the registry holds it, read with the Win32 API.
std::optional<DWORD> RegistryPort() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Melk\\Tavio\\Settings", L"SerialPort",
                   RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

QStringList Items(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) {
    items << list.itemText(i);
  }
  return items;
}

}  // namespace

class DesktopDeviceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    port_ = PortFromEnvironment("TAVIO_TEST_COM");
    absent_ = PortFromEnvironment("TAVIO_TEST_ABSENT_COM");
    if (port_ == 0 || absent_ == 0) {
      QSKIP("needs TAVIO_TEST_COM and TAVIO_TEST_ABSENT_COM (run by cli-device.sh)");
    }
  }

  void portDialogFindsTheDeviceAndTheChoiceReachesIt() {
    // Stored: a port with nothing behind it; the start-up says so.
    StorePortSetting(absent_);
    QCOMPARE(RegistryPort(), std::optional<DWORD>(absent_));

    SerialLink link;
    CTavioApp app(link, SystemEnvironment());
    MessageRecorder messages(app.Front());
    QVERIFY(app.InitInstance());
    QCOMPARE(app.PortNumber, absent_);
    QCOMPARE(messages.Messages().size(), std::size_t{1});  // the port could not be opened

    const QString device = QStringLiteral("COM%1").arg(port_);
    QStringList items;
    WhenModal<CPSerialDlg>([&](CPSerialDlg& dialog) {
      QComboBox* list = dialog.PortList();
      items = Items(*list);
      list->setCurrentIndex(list->findText(device));
      dialog.findChild<QPushButton*>(QStringLiteral("1019"))->click();
    });
    app.MainWindow()->OnCommand(kCmdSelectSerialPort);
    QVERIFY2(items.contains(device), qPrintable(items.join(QLatin1Char(' '))));
    QVERIFY(!items.contains(QStringLiteral("COM%1").arg(absent_)));
    QCOMPARE(app.PortNumber, port_);
    QCOMPARE(RegistryPort(), std::optional<DWORD>(port_));

    // "Lettura informazioni Tavio": the simulator's firmware version.
    messages.Clear();
    QString firmware;
    WhenModal<CInfo>([&](CInfo& dialog) {
      firmware = ToQString(dialog.m_firmware);
      dialog.accept();
    });
    app.MainWindow()->OnCommand(kCmdDeviceInfo);
    QTRY_VERIFY_WITH_TIMEOUT(!firmware.isEmpty(), 30000);
    QVERIFY2(firmware.contains(QStringLiteral("FW-WINE 2.07")), qPrintable(firmware));
    QVERIFY(messages.Messages().empty());
  }

  void cleanupTestCase() { StorePortSetting(0); }

 private:
  int port_ = 0;
  int absent_ = 0;
};

QTEST_MAIN(DesktopDeviceTest)
#include "DesktopDeviceTest.moc"
