// Choosing the COM port: the scan behind the busy box, the list, the
// preselection, OK and Cancel, the setting, and reopening the port.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <functional>

#include "app/CommandIds.h"
#include "app/DialogUnits.h"
#include "app/MainFrame.h"
#include "app/PSerialDlg.h"
#include "app/Popup.h"
#include "config/ToolSettings.h"
#include "operations/FrontEnd.h"
#include "tests/app/AppTestSupport.h"
#ifdef TAVIO_WITH_SIM
#include <filesystem>

#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#endif

using namespace tavio;
using namespace tavio::test;

namespace {

// Drives the serial port dialog over a faked system and a faked link, and checks what reaches the
// list, the stored setting and the link's record of calls. A test builds its own StartedApp, says
// which ports are present, opens the dialog by its command or directly, and compares the results
// afterwards. The command blocks while the dialog is open, so the helpers first hand their steps
// to WhenModal and collect what they see in a struct. The simulator tests swap the faked ports for
// the system's real scan.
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
  // Qt uses -1 for "nothing selected", so -2 shows that the dialog was never looked at and cannot
  // pass for an empty list.
  int selectedIndex = -2;
};

// Starts the tool with `stored` as the port and `present` ports on the system.
void StartWith(StartedApp& started, int stored, std::set<int> present) {
  // The setting must be stored before Start(), which opens the stored port.
  StorePortSetting(stored);
  started.system.presentPorts = std::move(present);
  started.Start();
  // Start() has already opened the stored port on the link. Clearing the record leaves just the
  // calls that the test itself causes.
  started.link.calls.clear();
}

// Opens the port dialog, notes what it shows, and closes it by `button`
// ("1019" OK, "2" Annulla) after selecting `choose` when given.
Seen RunPortDialog(StartedApp& started, const QString& button, const QString& choose = {}) {
  Seen seen;
  // Capturing by reference is sound here, because OnCommand below returns only after the dialog
  // has closed, while these locals still exist.
  WhenModal<CPSerialDlg>([&](CPSerialDlg& dialog) {
    QComboBox* list = dialog.PortList();
    seen.items = Items(*list);
    seen.selected = list->currentText();
    seen.selectedIndex = list->currentIndex();
    // Without a choice the dialog's own preselection stays, which is what several tests want to
    // see taken.
    if (!choose.isEmpty()) {
      // The text must be in the list: findText gives -1 for an unknown one, and that would clear
      // the selection.
      list->setCurrentIndex(list->findText(choose));
    }
    dialog.findChild<QPushButton*>(button)->click();
  });
  started.app->MainWindow()->OnCommand(kCmdSelectSerialPort);
  return seen;
}

// What the list shows beside "COMk" for each item: name and answer.
QStringList Details(const QComboBox& list) {
  QStringList details;
  for (int i = 0; i < list.count(); ++i) {
    // The text beside the name is kept under its own item role, so the item text stays a plain
    // "COMk".
    details << list.itemText(i) + QStringLiteral(" | ") +
                   list.itemData(i, Qt::UserRole + 1).toString();
  }
  return details;
}

// Finds a label by its id written as the object name. The label must exist, because the result is
// used unchecked.
QString LabelText(const QDialog& dialog, int id) {
  return dialog.findChild<QLabel*>(QString::number(id))->text();
}

struct Searched {
  QStringList itemsBefore;  // the list as it was before the search
  QString selected;
  QStringList details;
  QString nameLabel;
  QString result;
};

// Opens the port dialog, does `beforeSearch`, presses "Cerca", notes what it
// shows, then OK. A busy-text watcher set before the search stops with it.
Searched SearchAndTakeIt(StartedApp& started,
                         const std::function<void(CPSerialDlg&)>& beforeSearch = {}) {
  // Filled in two steps: the items before the search, then everything else after it, and returned
  // once the dialog is closed.
  Searched seen;
  WhenModal<CPSerialDlg>([&](CPSerialDlg& dialog) {
    seen.itemsBefore = Items(*dialog.PortList());
    if (beforeSearch) {
      // Runs with the dialog open and its first list filled, so a test can change the ports or set
      // a watcher between opening and searching.
      beforeSearch(dialog);
    }
    // The click returns when the search is over, so the list and labels can be read straight after
    // it.
    dialog.findChild<QPushButton*>(QString::number(kIdSearchButton))->click();
    started.app->Front().SetBusyTextWatcher({});
    seen.selected = dialog.PortList()->currentText();
    seen.details = Details(*dialog.PortList());
    seen.nameLabel = LabelText(dialog, kIdPortName);
    seen.result = LabelText(dialog, kIdSearchResult);
    // OK takes whatever the search left selected, so the caller can check the port number, the
    // setting and the link afterwards.
    dialog.findChild<QPushButton*>(QStringLiteral("1019"))->click();
  });
  started.app->MainWindow()->OnCommand(kCmdSelectSerialPort);
  return seen;
}

}  // namespace

// There is no shared fixture: the tests make their StartedApp as a local, because many must
// prepare the ports, adapters or answers before Start(). The stored settings outlive a single
// StartedApp, so a test that depends on one writes it first.
class PortDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UsePrivateSettings(); }

  void controlsFollowTheTemplate() {
    StartedApp started;
    started.Start();
    // The dialog is built directly with an empty scan and is not initialised, so the layout is
    // checked without looking for ports.
    CPSerialDlg dialog(1, *started.app->Exchange(), started.app->Front(), {});
    // The expected positions are in dialog units and turned into pixels with the dialog's own
    // font.
    const DialogUnits units(dialog.font());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Selezione Porta Seriale"));
    QCOMPARE(dialog.size(), units.Size(202, 82));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1019"));
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("2"));
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QCOMPARE(ok->geometry(), units.Rect(132, 23, 45, 14));
    // OK is not the default button, yet Enter must still act as OK; enterDoesWhatOkDoes checks
    // that.
    QVERIFY(!ok->isDefault());
    QCOMPARE(cancel->text(), QStringLiteral("&Annulla"));
    QCOMPARE(cancel->geometry(), units.Rect(132, 44, 45, 14));
    // With no name given, findChild returns the first label it meets, so this expects the caption
    // to come before the dialog's other labels.
    auto* label = dialog.findChild<QLabel*>();
    QCOMPARE(label->text(), QStringLiteral("Porta seriale"));
    QCOMPARE(label->geometry(), units.Rect(5, 15, 51, 8));
    QVERIFY(label->alignment() & Qt::AlignRight);
    QComboBox* list = dialog.PortList();
    QCOMPARE(list->objectName(), QStringLiteral("1021"));
    QVERIFY(!list->isEditable());
    // The template's height of 88 is left out of the comparison: in a dialog template a combo
    // box's height includes its dropped list. Just the corner and the width are compared.
    QCOMPARE(list->geometry().topLeft(), units.Rect(61, 13, 46, 88).topLeft());
    QCOMPARE(list->width(), units.X(46));
  }

  // The rule behind the rows: ports are listed in numeric order, and the stored port is
  // preselected if it is present, otherwise the first in the list.
  void listAndPreselection_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("selected");
    // Port 5 is not among those found, so the lowest, COM3, is selected.
    QTest::newRow("COM3 and COM12, port 5 stored")
        << 5 << QList<int>({12, 3}) << QStringList({"COM3", "COM12"}) << "COM3";
    QTest::newRow("the port in use is kept")
        << 12 << QList<int>({3, 12}) << QStringList({"COM3", "COM12"}) << "COM12";
    QTest::newRow("COM1 before COM12")
        << 1 << QList<int>({12, 1}) << QStringList({"COM1", "COM12"}) << "COM1";
    // Port 40 lies outside the 1 to 32 that the list covers, and is treated like any other port
    // that was not found.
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
    // The set drops the order in which the row gives its ports, so 12, 3 and 3, 12 are the same
    // system.
    StartWith(started, stored, std::set<int>(present.begin(), present.end()));
    // Closes by Annulla, so that looking at the list changes neither the setting nor the port.
    const Seen seen = RunPortDialog(started, QStringLiteral("2"));
    QCOMPARE(seen.items, items);
    QCOMPARE(seen.selected, selected);
    // An empty text alone could also come from an item without text; index -1 proves that nothing
    // is selected.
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
    // Called by hand, this runs the scan and fills the list without opening the dialog modally.
    dialog.OnInitDialog();
    QComboBox* list = dialog.PortList();
    QCOMPARE(list->itemText(1), QStringLiteral("COM9"));
    // Index 1 is COM9, the second of the two ports, and its tooltip gives the device behind it.
    QCOMPARE(list->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyFAKE9"));
  }

  void eachPortIsNamedByItsAdapter() {
    StartedApp started;
    // Three cases in one set-up: port 3 has an adapter name, port 7 has none and falls back on its
    // device path, and port 40 is beyond the range the list can offer.
    started.system.adapters = {
        {3, {"FT232R USB UART (FTDI), n. serie A10K3XYZ", "usb:0403:6001:A10K3XYZ:if00"}},
        {40, {"USB-SERIAL CH340 (COM40)", "USB\\VID_1A86&PID_7523\\5&11&0&1"}},
    };
    StartWith(started, 3, {3, 7});
    QStringList details;
    QString nameLabel;
    QString hint;
    QString nameLabelOfCom7;
    WhenModal<CPSerialDlg>([&](CPSerialDlg& dialog) {
      details = Details(*dialog.PortList());
      nameLabel = LabelText(dialog, kIdPortName);
      hint = LabelText(dialog, kIdSearchResult);
      // Changing the selection must refresh the name label at once, with no need to press
      // anything.
      dialog.PortList()->setCurrentIndex(1);
      nameLabelOfCom7 = LabelText(dialog, kIdPortName);
      // Goes back to COM3, so that OK below takes the port that was stored.
      dialog.PortList()->setCurrentIndex(0);
      dialog.findChild<QPushButton*>(QStringLiteral("1019"))->click();
    });
    started.app->MainWindow()->OnCommand(kCmdSelectSerialPort);
    // The items stay "COMk"; the names go beside them.
    QCOMPARE(details, QStringList({"COM3 | FT232R USB UART (FTDI), n. serie A10K3XYZ",
                                   "COM7 | /dev/ttyFAKE7"}));
    QCOMPARE(nameLabel, QStringLiteral("FT232R USB UART (FTDI), n. serie A10K3XYZ"));
    QCOMPARE(nameLabelOfCom7, QStringLiteral("/dev/ttyFAKE7"));
    // The hint puts the port number first and drops it from the adapter's name: "USB-SERIAL CH340
    // (COM40)" becomes "COM40 (USB-SERIAL CH340)".
    QVERIFY2(hint.startsWith(QStringLiteral("COM40 (USB-SERIAL CH340) oltre COM32: ")),
             qPrintable(hint));
    QVERIFY2(hint.contains(QStringLiteral("da 1 a 32")), qPrintable(hint));
    QCOMPARE(started.app->PortNumber, 3);
    QCOMPARE(started.link.calls, std::vector<std::string>({"CloseCOM", "OpenCOM 3 115200"}));
  }

  // The probe runs off the window's thread, asks the port in use through the
  // tool's link, shows each answer beside its port, and selects the one port
  // whose device answered in script mode; OK then works as always.
  void searchSelectsThePortTheDeviceAnswersOn() {
    StartedApp started;
    const QThread* windowThread = QThread::currentThread();
    // Atomic because the probe writes it on another thread while the test reads it on this one.
    std::atomic<bool> onWindowThread{false};
    std::vector<int> asked;
    ProbeRequest seenRequest;
    started.system.probe = [&](std::span<const int> ports, const ProbeRequest& request) {
      onWindowThread = QThread::currentThread() == windowThread;
      // The span is just a view of the caller's ports, so they are copied for the check after the
      // search.
      asked.assign(ports.begin(), ports.end());
      seenRequest = request;
      std::vector<PortProbe> probes = {{2, ProbeAnswer::kAtMode, {}},
                                       {5, ProbeAnswer::kScriptMode, {}},
                                       {7, ProbeAnswer::kSilent, {}}};
      for (const PortProbe& probe : probes) {
        // Reporting each answer as it comes is what moves the count in the busy box, from "1 di 3"
        // to "3 di 3".
        request.onAnswer(probe);
      }
      return probes;
    };
    StartWith(started, 2, {2, 5, 7});
    // What the busy box is told, as the front end is told it.
    QStringList busyTexts;
    const Searched seen = SearchAndTakeIt(started, [&](CPSerialDlg&) {
      started.app->Front().SetBusyTextWatcher([&busyTexts](std::wstring_view text) {
        busyTexts << QString::fromStdWString(std::wstring(text));
      });
    });
    // The same text may be announced more than once, so repeats are dropped before the sequence is
    // compared.
    busyTexts.removeDuplicates();
    // The text without a count, shown before any answer has come, is taken out, leaving one line
    // for each port answered.
    busyTexts.removeAll(QStringLiteral("Ricerca del Tavio sulle porte, attendere ..."));
    QCOMPARE(busyTexts,
             QStringList({"Ricerca del Tavio sulle porte, attendere ...\n1 di 3 porte",
                          "Ricerca del Tavio sulle porte, attendere ...\n2 di 3 porte",
                          "Ricerca del Tavio sulle porte, attendere ...\n3 di 3 porte"}));
    QVERIFY(!onWindowThread);
    QCOMPARE(asked, std::vector<int>({2, 5, 7}));
    // The probe is told which port the tool holds open, here the stored 2, together with the link
    // to ask it through.
    QCOMPARE(seenRequest.inUsePort, 2);
    // Compared by address: it must be the very link that the application uses, not another one.
    QVERIFY(seenRequest.link == &started.link);
    // Of the three answers only port 5 is in script mode, so the selection moves there from COM2.
    QCOMPARE(seen.selected, QStringLiteral("COM5"));
    QCOMPARE(seen.details,
             QStringList({"COM2 | /dev/ttyFAKE2 - modulo in modalità AT (Tavio con lo script "
                          "fermo, o un altro modem)",
                          "COM5 | /dev/ttyFAKE5 - Tavio in modalità Script",
                          "COM7 | /dev/ttyFAKE7 - nessuna risposta"}));
    QCOMPARE(seen.nameLabel, QStringLiteral("/dev/ttyFAKE5\nTavio in modalità Script"));
    QCOMPARE(seen.result, QStringLiteral("Tavio trovato su COM5"));
    QCOMPARE(started.app->PortNumber, 5);
    QCOMPARE(StoredPortSetting(), 5);
    // The faked probe makes no link calls of its own, so this record holds just what OK does:
    // close, then open the new port.
    QCOMPARE(started.link.calls, std::vector<std::string>({"CloseCOM", "OpenCOM 5 115200"}));
    QVERIFY(started.app->Front().BusyBox() == nullptr);
  }

  // "Cerca" looks the ports up again: an adapter plugged in after the dialog
  // opened is listed, named and asked; one pulled out meanwhile is gone.
  void searchAsksThePortsAsTheyAreNow() {
    StartedApp started;
    std::vector<int> asked;
    // This probe returns its answers without reporting them one by one, so the details checked
    // below must come from the returned list.
    started.system.probe = [&](std::span<const int> ports, const ProbeRequest&) {
      asked.assign(ports.begin(), ports.end());
      return std::vector<PortProbe>{{3, ProbeAnswer::kSilent, {}},
                                    {8, ProbeAnswer::kScriptMode, {}}};
    };
    StartWith(started, 3, {3, 5});
    const Searched seen = SearchAndTakeIt(started, [&](CPSerialDlg&) {
      // Changed while the dialog is open: port 5 goes and port 8 arrives with an adapter name. The
      // first list still shows 3 and 5.
      started.system.presentPorts = {3, 8};
      started.system.adapters[8] = {"USB2.0-Serial (1a86:7523)", "usb-path:1-2:1a86:7523:if00"};
    });
    QCOMPARE(seen.itemsBefore, QStringList({"COM3", "COM5"}));
    // The probe gets the ports of the new scan, so 5 is not asked although it was in the list a
    // moment before.
    QCOMPARE(asked, std::vector<int>({3, 8}));
    QCOMPARE(seen.details,
             QStringList({"COM3 | /dev/ttyFAKE3 - nessuna risposta",
                          "COM8 | USB2.0-Serial (1a86:7523) - Tavio in modalità Script"}));
    QCOMPARE(seen.selected, QStringLiteral("COM8"));
    QCOMPARE(seen.result, QStringLiteral("Tavio trovato su COM8"));
    QCOMPARE(started.app->PortNumber, 8);
    QCOMPARE(started.link.calls, std::vector<std::string>({"CloseCOM", "OpenCOM 8 115200"}));
  }

  // With nothing plugged in any more, there is nothing to ask.
  void searchWithNoPortLeftAsksNothing() {
    StartedApp started;
    bool asked = false;
    started.system.probe = [&](std::span<const int>, const ProbeRequest&) {
      asked = true;
      return std::vector<PortProbe>();
    };
    StartWith(started, 4, {4});
    // The single port disappears after the dialog has opened, so the search finds an empty system
    // and must stop before calling the probe.
    const Searched seen =
        SearchAndTakeIt(started, [&](CPSerialDlg&) { started.system.presentPorts.clear(); });
    QCOMPARE(seen.itemsBefore, QStringList({"COM4"}));
    QVERIFY(!asked);
    QCOMPARE(seen.details, QStringList());
    QCOMPARE(seen.result, QStringLiteral("Nessuna porta seriale da interrogare"));
  }

  void searchWithTwoDevicesSelectsNeither() {
    StartedApp started;
    // Two devices answer in script mode, so the search cannot tell which one is meant and leaves
    // the choice to the operator.
    started.system.probe = [](std::span<const int>, const ProbeRequest&) {
      return std::vector<PortProbe>{{3, ProbeAnswer::kScriptMode, {}},
                                    {9, ProbeAnswer::kScriptMode, {}}};
    };
    StartWith(started, 9, {3, 9});
    const Searched seen = SearchAndTakeIt(started);
    // The selection is the one from before the search, the stored port 9, and OK then keeps it.
    QCOMPARE(seen.selected, QStringLiteral("COM9"));
    QCOMPARE(seen.result,
             QStringLiteral("Tavio in modalità Script su più porte (COM3, COM9): sceglierne una"));
    QCOMPARE(started.app->PortNumber, 9);
  }

#ifdef TAVIO_WITH_SIM
  void searchFindsTheSimulatorAmongRealPorts() {
    TempDir ports("tavio-gui-ports");
    // The variables must be set before the simulators start and before SystemPortScan() is called,
    // so that they all work in this temporary directory.
    ScopedEnv portsDir("TAVIO_PORTS_DIR", ports.Path().c_str());
    ScopedEnv portsAuto("TAVIO_PORTS_AUTO", "0");
    // Adds the common arguments to each simulator's own. The returned pointer owns the process, so
    // the caller must hold it for as long as the port has to answer.
    auto sim = [&](int com, std::vector<std::string> args) {
      args.insert(args.end(),
                  {"--fast", "--com", std::to_string(com), "--ports-dir", ports.Path().string()});
      return std::make_unique<SimProcess>(args);
    };
    const auto atMode = sim(2, {"--at-mode"});
    const auto script = sim(4, {});
    const auto noisy = sim(9, {"--garbage", "vivo"});
    // A terminal with nobody answering behind it stands for a port whose device is silent.
    PseudoTerminal silent;
    std::filesystem::create_symlink(silent.DevicePath(), ports.Path() / "com7");
    // A link to a missing target: com11 must not be listed, which is why four items are expected
    // below and not five.
    std::filesystem::create_symlink(ports.Path() / "gone", ports.Path() / "com11");

    StartedApp started;
    started.system.realPorts = SystemPortScan();
    // No faked ports are given; the list comes from the real scan set on the line before.
    StartWith(started, 1, {});
    const Searched seen = SearchAndTakeIt(started);
    QCOMPARE(seen.selected, QStringLiteral("COM4"));
    // In numeric order the items are COM2, COM4, COM7 and COM9, so the indexes below are AT mode,
    // script mode, silent and noisy.
    QCOMPARE(seen.details.size(), 4);
    QVERIFY2(seen.details[0].endsWith(QStringLiteral("modulo in modalità AT (Tavio con lo script "
                                                     "fermo, o un altro modem)")),
             qPrintable(seen.details[0]));
    QCOMPARE(seen.details[1], QStringLiteral("COM4 | %1 - Tavio in modalità Script")
                                  .arg(QString::fromStdString(script->DevicePath())));
    QVERIFY2(seen.details[2].endsWith(QStringLiteral(" - nessuna risposta")),
             qPrintable(seen.details[2]));
    QVERIFY2(seen.details[3].endsWith(QStringLiteral(" - risposta non riconosciuta")),
             qPrintable(seen.details[3]));
    // The silent port received the query exactly once and nothing else.
    QCOMPARE(silent.Written(), std::string("vivo\r"));
    QCOMPARE(started.app->PortNumber, 4);
    QCOMPARE(started.link.calls, std::vector<std::string>({"CloseCOM", "OpenCOM 4 115200"}));
  }

  // The stored port now dangles and the adapter last used sits on another
  // link: after the warning the tool asks, and on Yes takes that port.
  void theMovedAdapterIsOfferedAtStartUp_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Sì") << true;
    QTest::newRow("No") << false;
  }
  void theMovedAdapterIsOfferedAtStartUp() {
    QFETCH(bool, yes);
    TempDir ports("tavio-gui-ports");
    ScopedEnv portsDir("TAVIO_PORTS_DIR", ports.Path().c_str());
    ScopedEnv portsAuto("TAVIO_PORTS_AUTO", "0");
    SimProcess moved({"--fast", "--com", "9", "--ports-dir", ports.Path().string()});
    // The stored port 5 points to a missing target, while the simulator's link is com9.
    std::filesystem::create_symlink(ports.Path() / "gone", ports.Path() / "com5");
    StorePortSetting(5);
    // The remembered identity is the simulator's device path with a "dev:" prefix, by which the
    // tool finds the same adapter under its new port.
    QVERIFY(WriteSerialPortAdapterSetting("dev:" + moved.DevicePath()));

    StartedApp started;
    started.system.realPorts = SystemPortScan();
    // The link is faked even though the ports are real, so the failure to open port 5 has to be
    // arranged here.
    started.link.failingPorts = {5};
    // The answers are used in the order given: OK for the warning, then Yes or No for the
    // question. They must be ready before Start(), which shows both boxes.
    started.messages->Answer(kIdOk);
    started.messages->Answer(yes ? kIdYes : kIdNo);
    started.Start();
    QVERIFY(started.started);
    const auto& messages = started.messages->Messages();
    QCOMPARE(messages.size(), std::size_t{2});
    QCOMPARE(messages[0].text, std::wstring(L"Errore apertura porta seriale COM5"));
    // Widening the path one character at a time is enough because it holds plain ASCII.
    QCOMPARE(messages[1].text,
             L"L'adattatore usato l'ultima volta con COM5 (" +
                 std::wstring(moved.DevicePath().begin(), moved.DevicePath().end()) +
                 L") ora è sulla porta COM9.\nUsare la porta COM9?");
    QCOMPARE(messages[1].caption, std::wstring(L"Tavio"));
    QCOMPARE(messages[1].flags, kMbIconQuestion | kMbYesNo | kMbTaskModal);
    if (yes) {
      // After Yes the failed port is closed before port 9 is opened, and 9 becomes the stored
      // setting.
      QCOMPARE(started.link.calls,
               std::vector<std::string>({"OpenCOM 5 115200", "CloseCOM", "OpenCOM 9 115200"}));
      QCOMPARE(started.app->PortNumber, 9);
      QCOMPARE(StoredPortSetting(), 9);
    } else {
      // After No nothing more is done on the link, and port 5 stays in use and stored, although it
      // could not be opened.
      QCOMPARE(started.link.calls, std::vector<std::string>({"OpenCOM 5 115200"}));
      QCOMPARE(started.app->PortNumber, 5);
      QCOMPARE(StoredPortSetting(), 5);
    }
  }
#endif

  void theAdapterIsRememberedWhenItsPortOpens() {
    // An older identity is stored first, so the checks below can tell a replaced value from one
    // left alone.
    QVERIFY(WriteSerialPortAdapterSetting("usb:0403:6001:OLD:if00"));
    {
      // The inner blocks destroy the first application before the second one starts. The setting
      // written in this block is what the second one checks.
      StartedApp started;
      started.system.adapters = {
          {3, {"FT232R USB UART (FTDI), n. serie NEW", "usb:0403:6001:NEW:if00"}},
          {4, {"/dev/ttyS0", ""}}};
      StartWith(started, 3, {3, 4});
      // Port 3 opened at the start, so its adapter's identity has replaced the old one.
      QCOMPARE(ReadSerialPortAdapterSetting(), std::string("usb:0403:6001:NEW:if00"));
      // A port without an identity leaves the stored one as it was.
      RunPortDialog(started, QStringLiteral("1019"), QStringLiteral("COM4"));
      QCOMPARE(started.app->PortNumber, 4);
      QCOMPARE(ReadSerialPortAdapterSetting(), std::string("usb:0403:6001:NEW:if00"));
    }
    {
      // A port that fails to open teaches nothing.
      StartedApp started;
      // Port 6 has an identity, but opening it fails, so the value from the first block must still
      // be there.
      started.system.adapters = {{6, {"x", "usb:1a86:7523:X:if00"}}};
      started.link.failingPorts = {6};
      StartWith(started, 6, {6});
      QCOMPARE(ReadSerialPortAdapterSetting(), std::string("usb:0403:6001:NEW:if00"));
    }
  }

  void theScanRunsBehindTheBusyBox() {
    StartedApp started;
    StartWith(started, 1, {1});
    QStringList textsDuringScan;
    bool overTheDialog = true;
    started.system.presentPorts.clear();
    // The probe looks at the busy box each time it is asked about a port.
    auto environment = started.system.Environment();
    // The dialog gets a scan of its own, with a probe that records the state of the busy box
    // whenever it is asked about a port.
    CPSerialDlg dialog(1, *started.app->Exchange(), started.app->Front(),
                       PortScan{environment.portScan.devices, {}, [&](int, const std::string&) {
                                  CPopup* box = started.app->Front().BusyBox();
                                  textsDuringScan << (box && box->isVisible()
                                                          ? QString::fromStdWString(box->m_text)
                                                          : QString());
                                  // Stays true only if the box was there with this dialog as its
                                  // parent at every single probe.
                                  overTheDialog =
                                      overTheDialog && box && box->parentWidget() == &dialog;
                                  // Reporting no port as found does not shorten the scan; all the
                                  // numbers are still asked.
                                  return false;
                                }});
    dialog.OnInitDialog();
    QCOMPARE(textsDuringScan.size(), 32);
    // removeDuplicates() returns how many entries it took out: 31 of 32 means that the box showed
    // one and the same text throughout.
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
    CPSerialDlg dialog(
        1, *started.app->Exchange(), started.app->Front(),
        PortScan{environment.portScan.devices, {}, [&](int port, const std::string&) {
                   // Keeps the value true once any probe has run on the window's thread, so a
                   // later good one cannot hide it.
                   probedOnWindowThread =
                       probedOnWindowThread.load() || QThread::currentThread() == windowThread;
                   if (port == 4) {
                     // One slow port is enough to freeze the windows for 800 ms if the probe ran
                     // on their thread.
                     QThread::msleep(800);
                   }
                   return port == 4 || port == 7;
                 }});
    int ticks = 0;
    bool busyBoxShown = true;
    QTimer clock;
    // A timer fires only while events are served, so its ticks show that the window's thread was
    // not blocked. 800 ms leave room for about 16 ticks.
    clock.setInterval(50);
    QObject::connect(&clock, &QTimer::timeout, [&] {
      ++ticks;
      CPopup* box = started.app->Front().BusyBox();
      // Looked at on every tick, so the box has to stay visible for the whole wait, not just at
      // its start.
      busyBoxShown = busyBoxShown && box != nullptr && box->isVisible();
    });
    clock.start();
    dialog.OnInitDialog();
    clock.stop();
    QVERIFY(!probedOnWindowThread);
    // Asks for far fewer than the 16 possible ticks, so that a loaded machine does not fail the
    // test.
    QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("%1 timer ticks in 800 ms").arg(ticks)));
    QVERIFY(busyBoxShown);
    // The slow port 4 still comes before port 7: the order follows the port numbers, not the time
    // of the answers.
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
    // The old port is closed before the new one is opened, and nothing else is sent on the link.
    QCOMPARE(started.link.calls, std::vector<std::string>({"CloseCOM", "OpenCOM 12 115200"}));
    QVERIFY(started.messages->Messages().empty());
  }

  // With port 3 both stored and selected, OK still closes and opens it, so it can be used to
  // reconnect.
  void okOnThePortInUseReopensItToo() {
    StartedApp started;
    StartWith(started, 3, {3, 12});
    RunPortDialog(started, QStringLiteral("1019"));
    QCOMPARE(StoredPortSetting(), 3);
    QCOMPARE(started.link.calls, std::vector<std::string>({"CloseCOM", "OpenCOM 3 115200"}));
  }

  // With nothing selected the port's name is empty, and an empty name gives port 1, as the last
  // test's data shows. That port is stored and tried although the scan did not find it.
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
      // Port 5 is not present, so the list opens on COM3 and one step down reaches COM12.
      QTest::keyClick(dialog.PortList(), Qt::Key_Down);  // COM12
      // Sent to the list, which has the focus, so the key must find its way from there to OK.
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
      // Selects another port first, so that there is a change for the dialog to discard.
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
    // Cancelling does not touch the link at all: the port in use is not even closed and opened
    // again.
    QVERIFY(started.link.calls.empty());
  }

  void aPortThatFailsToOpenIsReportedAndKept() {
    StartedApp started;
    StartWith(started, 5, {3, 7});
    // Set after the start, so that just the opening asked for by the dialog fails.
    started.link.failingPorts = {7};
    RunPortDialog(started, QStringLiteral("1019"), QStringLiteral("COM7"));
    QCOMPARE(started.messages->Messages().size(), std::size_t{1});
    const MessageBoxRequest& warning = started.messages->Messages().front();
    QCOMPARE(warning.text, std::wstring(L"Errore apertura porta seriale COM7"));
    // The caption ends in a space, and the comparison is exact.
    QCOMPARE(warning.caption, std::wstring(L"Attenzione "));
    QCOMPARE(warning.flags, kMbIconWarning | kMbTaskModal);
    // The chosen port is kept as number and as setting in spite of the failure, so the next start
    // tries COM7 again.
    QCOMPARE(started.app->PortNumber, 7);
    QCOMPARE(StoredPortSetting(), 7);
  }

  // Only the exact names COM1 to COM32 count. An empty text, lower case or a number above 32 gives
  // 1, and COM12 must not be taken for COM1, with which it begins.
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
