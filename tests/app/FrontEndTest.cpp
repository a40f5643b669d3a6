// The desktop front end: real message boxes (owner, modality, caption, icon,
// buttons, the answer), the busy box CPopup, and the message pump.

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/DatiGenerali.h"
#include "app/DesktopFrontEnd.h"
#include "app/DialogUnits.h"
#include "app/MessageBox.h"
#include "app/Popup.h"
#include "operations/DeviceExchange.h"
#include "operations/FrontEnd.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;

// A data column and QFETCH need their type known to Qt's meta type system, so both enums are
// declared before the table in messageBoxes_data uses them.
Q_DECLARE_METATYPE(QMessageBox::Icon)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

QPoint Centre(const QRect& rect) {
  // Whole pixels, rounded down: a rectangle at x 200 and 700 wide ends at 899, and its centre is
  // 549. The tolerance in Near takes up the odd pixel.
  return rect.center();
}

// Within the few pixels of a frame that only the shown window knows.
bool Near(const QPoint& a, const QPoint& b) {
  // The limit holds for each axis on its own: (549, 399) and (553, 395) are near, while a
  // difference of 5 on either axis is too much.
  return qAbs(a.x() - b.x()) <= 4 && qAbs(a.y() - b.y()) <= 4;
}

// A link whose every exchange throws.
class ThrowingLink final : public Link {
 public:
  int OpenCOM(std::uint8_t, std::uint32_t) override { return 1; }
  void CloseCOM() override {}
  int InviaComando(std::span<char>, std::int32_t&, std::int32_t, std::string_view) override {
    throw std::runtime_error("link broke");
  }
  int LeggiFile(std::span<char>, std::int32_t&, std::int32_t) override {
    throw std::runtime_error("link broke");
  }
  int InviaFile(std::span<char>, std::int32_t&, std::int32_t, std::string_view,
                std::string_view) override {
    throw std::runtime_error("link broke");
  }
  int InviaFileBin(std::span<char>, std::int32_t&, std::int32_t, std::string_view,
                   std::span<const std::uint8_t>) override {
    throw std::runtime_error("link broke");
  }
};

}  // namespace

// messageBoxes goes through a started application; the other tests make a DesktopFrontEnd
// directly. For a busy box the order is SetOwner, ShowBusyBox, changes of text, DestroyBusyBox.
// ShowMessageBox and ShowConfigDialog block until their window closes, so WhenModal arranges the
// answer beforehand.
class FrontEndTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UsePrivateSettings(); }

  void messageBoxes_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("press");
    QTest::addColumn<int>("result");
    QTest::newRow("warning, OK") << (kMbIconWarning | kMbTaskModal) << QMessageBox::Warning
                                 << QStringList({"OK"}) << QMessageBox::Ok << kIdOk;
    QTest::newRow("information, OK")
        << (kMbIconInformation | kMbTaskModal) << QMessageBox::Information << QStringList({"OK"})
        << QMessageBox::Ok << kIdOk;
    QTest::newRow("error, OK") << (kMbIconError | kMbTaskModal) << QMessageBox::Critical
                               << QStringList({"OK"}) << QMessageBox::Ok << kIdOk;
    QTest::newRow("no icon, OK") << (kMbOk | kMbTaskModal) << QMessageBox::NoIcon
                                 << QStringList({"OK"}) << QMessageBox::Ok << kIdOk;
    QTest::newRow("question: Yes")
        << (kMbIconQuestion | kMbYesNo | kMbTaskModal) << QMessageBox::Question
        << QStringList({"&Sì", "&No"}) << QMessageBox::Yes << kIdYes;
    QTest::newRow("question: No") << (kMbIconQuestion | kMbYesNo | kMbTaskModal)
                                  << QMessageBox::Question << QStringList({"&Sì", "&No"})
                                  << QMessageBox::No << kIdNo;
    QTest::newRow("retry") << (kMbIconWarning | kMbRetryCancel | kMbTaskModal)
                           << QMessageBox::Warning << QStringList({"Riprova", "Annulla"})
                           << QMessageBox::Retry << kIdRetry;
    QTest::newRow("cancel") << (kMbIconWarning | kMbRetryCancel | kMbTaskModal)
                            << QMessageBox::Warning << QStringList({"Riprova", "Annulla"})
                            << QMessageBox::Cancel << kIdCancel;
  }
  void messageBoxes() {
    QFETCH(unsigned, flags);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QMessageBox::StandardButton, press);
    QFETCH(int, result);
    StartedApp started;  // Qt's own texts in Italian come with the start-up
    started.Start();
    started.messages.reset();  // the real boxes from here on

    // Stays false if no box appears; the checks inside the handler would then not have run and the
    // test would prove nothing about the box.
    bool seen = false;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
      seen = true;
      QCOMPARE(box.parentWidget(), nullptr);
      QCOMPARE(box.windowModality(), Qt::ApplicationModal);
      QCOMPARE(box.windowTitle(), QStringLiteral("Attenzione "));
      QCOMPARE(box.text(), QStringLiteral("Prima riga\nseconda riga"));
      QCOMPARE(box.icon(), icon);
      QStringList texts;
      for (QAbstractButton* button : box.buttons()) {
        texts << button->text();
      }
      // Button order depends on the platform's style, so both lists are sorted before they are
      // compared.
      texts.sort();
      QStringList expected = buttons;
      expected.sort();
      QCOMPARE(texts, expected);
      // The click comes last because it ends the box. The button pressed decides the kId value
      // that ShowMessageBox returns below.
      box.button(press)->click();
    });
    const int answer =
        started.app->Front().ShowMessageBox(L"Prima riga\nseconda riga", L"Attenzione ", flags);
    QVERIFY(seen);
    QCOMPARE(answer, result);
  }

  void busyBoxOverItsOwner() {
    QMainWindow owner;
    owner.setGeometry(200, 150, 700, 500);
    owner.show();
    // The place of the owner's frame is settled once the window is on screen, and the centring
    // check below compares frames.
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    DesktopFrontEnd frontEnd;
    frontEnd.SetOwner(BusyOwner::MainWindow, &owner);

    frontEnd.ShowBusyBox(BusyOwner::MainWindow, L"Comunicazione in corso ...\nAttendere");
    frontEnd.PumpMessages();
    // QPointer turns null when the box is deleted. The check right after DestroyBusyBox therefore
    // fails if the deletion is put off to the event loop.
    QPointer<CPopup> box = frontEnd.BusyBox();
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Tavio"));
    QVERIFY(!box->isModal());
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!(box->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(box->windowFlags() & Qt::WindowSystemMenuHint));
    const DialogUnits units(box->font());
    // 165 by 58 are dialog units, converted with the box's own font. The size in pixels changes
    // with the font, so the test converts them instead of naming pixels.
    QCOMPARE(box->size(), units.Size(165, 58));
    auto* text = box->findChild<QLabel*>(QStringLiteral("1022"));
    QCOMPARE(text->text(), QStringLiteral("Comunicazione in corso ...\nAttendere"));
    // Its place and width; the height grows where the font needs more.
    const QRect textRect = units.Rect(7, 17, 150, 16);
    QCOMPARE(text->geometry().topLeft(), textRect.topLeft());
    QCOMPARE(text->width(), textRect.width());
    QVERIFY(text->height() >= textRect.height());
    QVERIFY(text->alignment() & Qt::AlignHCenter);
    QVERIFY(Near(Centre(box->frameGeometry()), Centre(owner.frameGeometry())));
    QVERIFY(owner.isEnabled());  // modeless: the owner stays usable

    frontEnd.SetBusyText(L"Tavio in modalità Script");
    QCOMPARE(text->text(), QStringLiteral("Tavio in modalità Script"));
    // The text is held twice, in the label and in m_text; SetBusyText has to change both.
    QCOMPARE(box->m_text, std::wstring(L"Tavio in modalità Script"));

    frontEnd.DestroyBusyBox();
    QVERIFY(box.isNull());  // destroyed at once
    QCOMPARE(frontEnd.BusyBox(), nullptr);
    frontEnd.DestroyBusyBox();  // twice is harmless
  }

  // The box goes only when the operation ends: Esc, a close request or the
  // dialog's own reject leave it showing.
  void busyBoxStaysUntilTheOperationDestroysIt() {
    QWidget owner;
    owner.show();
    DesktopFrontEnd frontEnd;
    frontEnd.SetOwner(BusyOwner::MainWindow, &owner);
    frontEnd.ShowBusyBox(BusyOwner::MainWindow, L"Comunicazione in corso ...\nAttendere");
    QPointer<CPopup> box = frontEnd.BusyBox();
    QVERIFY(box->isVisible());
    // Three ways to close are tried in turn: the key, close() and reject(). The pump after each
    // lets a delayed hiding take place before the check.
    QTest::keyClick(box, Qt::Key_Escape);
    frontEnd.PumpMessages();
    QVERIFY(box->isVisible());
    QVERIFY(!box->close());
    frontEnd.PumpMessages();
    QVERIFY(box->isVisible());
    box->reject();
    frontEnd.PumpMessages();
    QVERIFY(box->isVisible());
    frontEnd.DestroyBusyBox();
    QVERIFY(box.isNull());
  }

  void busyBoxWithAHiddenOwnerStandsInTheMiddleOfTheScreen() {
    QWidget owner;  // never shown
    DesktopFrontEnd frontEnd;
    frontEnd.SetOwner(BusyOwner::PortDialog, &owner);
    frontEnd.ShowBusyBox(BusyOwner::PortDialog, L"Ricerca porte seriali, attendere ...");
    CPopup* box = frontEnd.BusyBox();
    QVERIFY(box->isVisible());
    // A hidden owner has no place on screen to centre on, so the expected centre is that of its
    // screen, less the area taken by task bars.
    const QRect work = owner.screen()->availableGeometry();
    QVERIFY(Near(Centre(box->frameGeometry()), Centre(work)));
    frontEnd.DestroyBusyBox();
  }

  void anOwnerGoingFirstTakesItsBusyBoxAlong() {
    DesktopFrontEnd frontEnd;
    {
      // The block ends the owner's life before the front end's. The box goes with its owner, so
      // the front end must notice the deletion rather than keep the old pointer.
      QWidget owner;
      owner.show();
      frontEnd.SetOwner(BusyOwner::TestModeDialog, &owner);
      frontEnd.ShowBusyBox(BusyOwner::TestModeDialog, L"Attendere");
    }
    QCOMPARE(frontEnd.BusyBox(), nullptr);
    frontEnd.SetBusyText(L"ancora");  // nothing to change, nothing breaks
    frontEnd.DestroyBusyBox();
  }

  void pumpHandlesWhatWaitsWithoutWaitingForMore() {
    DesktopFrontEnd frontEnd;
    bool handled = false;
    // A queued call waits as an event even on the same thread, so "handled" turns true during
    // PumpMessages and not here.
    QMetaObject::invokeMethod(
        qApp, [&handled] { handled = true; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    frontEnd.PumpMessages();
    QVERIFY(handled);
    frontEnd.PumpMessages();  // nothing waiting: returns at once
    // The bound covers both calls and leaves room for a slow machine; a pump that waited for
    // further events would hang or exceed it.
    QVERIFY(clock.elapsed() < 2000);
  }

  // Work that throws, as a link that breaks would, must not reach Qt's event
  // dispatch: the exchange ends as a failed one, as with a lost port.
  void workThatThrowsEndsAsAFailedExchange() {
    DesktopFrontEnd frontEnd;
    ThrowingLink link;
    SteadyClock clock;
    // The exchange is declared last, so it is destroyed before the link, front end and clock it
    // was given.
    DeviceExchange exchange(link, frontEnd, clock, L"Tavio");
    // This stands before the call because it announces a message still to come; the test also
    // fails if that message does not arrive.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("device work failed: link broke")));
    QCOMPARE(exchange.SendCommand("vivo\r", kCommandTimeout, kReplyOk, Clear::Yes), kLinkFailed);
    // The front end is not left believing work still runs.
    bool ran = false;
    // If the exception had skipped the end of the first work, this second one would be refused as
    // nested and "ran" would stay false.
    frontEnd.RunBlocking([&ran] { ran = true; });
    QVERIFY(ran);
  }

  void workStartedDuringOtherWorkIsRefused() {
#ifndef QT_NO_DEBUG
    QSKIP("a debug build stops at the assertion instead");
#endif
    DesktopFrontEnd frontEnd;
    bool nestedRan = false;
    // A timer served during the first work's wait starts more device work.
    QTimer::singleShot(0, [&] { frontEnd.RunBlocking([&nestedRan] { nestedRan = true; }); });
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("refused")));
    bool firstRan = false;
    // The timer is set before the work starts and fires while RunBlocking serves events. The 300
    // ms of sleep keep the first work going long enough for the nested call to meet it.
    frontEnd.RunBlocking([&firstRan] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      firstRan = true;
    });
    QVERIFY(firstRan);
    QVERIFY(!nestedRan);
  }

  void theConfigurationViewIsTheConfigurationDialog() {
    DesktopFrontEnd frontEnd;
    frontEnd.SetProgramName(L"Tavio");
    ConfigData data;
    SetDefaults(data);
    bool shown = false;
    // ShowConfigDialog blocks until the dialog closes, so the handler has to reject it as well as
    // check it. The type named here is part of the test: the handler takes a CDatiGenerali.
    WhenModal<CDatiGenerali>([&shown](CDatiGenerali& dialog) {
      shown = true;
      QCOMPARE(dialog.parentWidget(), nullptr);
      dialog.reject();
    });
    frontEnd.ShowConfigDialog(data);
    QVERIFY(shown);
  }
};

QTEST_MAIN(FrontEndTest)
#include "FrontEndTest.moc"
