// The main window: menu, toolbar and command table against the tool's table,
// the routing of commands, the status bar, the View menu, the geometry rule,
// the client view and the About box.

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include "app/AboutDlg.h"
#include "app/ChildView.h"
#include "app/CommandIds.h"
#include "app/DialogUnits.h"
#include "app/MainFrame.h"
#include "app/ScreenPlacement.h"
#include "app/TavioApp.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;

namespace {

// Checks the main window of a started application: what its menus, toolbar and status bar hold,
// and what happens when their actions are triggered. One table of expected rows drives both the
// comparison with the real menus and the check of which object takes each command; in it a
// separator is a row with id 0 and empty texts. A new application is started before each test
// function and destroyed after it, so window state does not pass from one test to the next. The
// geometry rules are checked as plain functions on data rows, without looking at the window.
struct Row {
  const char* menu;
  const char* item;  // empty: separator
  unsigned id;
  const char* prompt;
};

// The menu and the command table as the operator must find them.
const Row kExpectedMenu[] = {
    {"&File", "&Nuovo", 32771, "Inizia una nuova configurazione"},
    {"&File", "&Apri ...", 32772, "Apre un file di configurazione"},
    {"&File", "Apri copia di si&curezza ...", 32811,
     "Apre una copia di sicurezza della configurazione di un Tavio"},
    {"&File", "&Salva", 32773, "Memorizza il file di configurazione"},
    {"&File", "Salva con no&me ...", 32774,
     "Memorizza il file di configurazione con un nuovo nome"},
    {"&File", "", 0, ""},
    {"&File", "&Impostazione porta seriale ...", 32775,
     "Seleziona la porta seriale usata per la comunicazione"},
    {"&File", "", 0, ""},
    {"&File", "&Esci", 57665, "Chiude l'applicazione."},
    {"&Parametri", "Dati configurazione ...", 32781,
     "Visualizza e/o modifica i parametri di configurazione"},
    {"&Parametri", "Copia di sicurezza prima di scrivere", 32810,
     "Salva una copia della configurazione del Tavio prima di sovrascriverla"},
    {"&Parametri", "Mostra le modifiche prima di inviare", 32812,
     "Mostra i campi che un invio cambierà nel Tavio, prima di scriverli"},
    {"&Parametri", "&Registro ...", 32841, "Sceglie dove si trova il registro impianti"},
    {"&Comunicazione", "Lettura dati &configurazione ...", 32776, "Legge i dati di configurazione"},
    {"&Comunicazione", "Lettura &log ...", 32780, "Legge il log dei comandi ricevuti"},
    {"&Comunicazione", "Lettura informazioni &Tavio ...", 32789,
     "Legge informazioni identificative dal Tavio"},
    {"&Comunicazione", "", 0, ""},
    {"&Comunicazione", "&Modalità di test ...", 32779,
     "Modalità di test (lettura stati e comando relè)"},
    {"&Comunicazione", "Prova &SMS ...", 32843,
     "Invia al Tavio il suo comando stato per SMS da un modem GSM e ne controlla la risposta"},
    {"&Comunicazione", "", 0, ""},
    {"&Comunicazione", "In&vio dati configurazione", 32777, "Invia il file di configurazione"},
    {"&Comunicazione", "&Identifica il modulo (IMEI) all'invio", 32842,
     "All'invio della configurazione chiede al modulo il suo IMEI e l'IMSI della SIM"},
    {"&Comunicazione", "", 0, ""},
    {"&Comunicazione", "Dati defaul&t ...", 32787, "Imposta il Tavio con i dati di fabbrica"},
    {"&Comunicazione", "A&zzera log", 32786, "Pulisce il file di log"},
    {"&Comunicazione", "Aggiornamento firmware ...", 32791,
     "Aggiorna il firmware dell'apparecchiatura"},
    {"&Comunicazione", "", 0, ""},
    {"&Comunicazione", "&Programmazione in serie ...", 32820,
     "Configura una serie di Tavio da un file delle unità, su più porte insieme"},
    {"&Visualizza", "&Barra degli strumenti", 59392, "Mostra o nasconde la barra degli strumenti."},
    {"&Visualizza", "&Barra di stato", 59393, "Mostra o nasconde la barra di stato."},
    {"&Visualizza", "Traccia comunicazione", 32800,
     "Mostra i dati scambiati con il Tavio, man mano che passano"},
    {"&Visualizza", "Re&gistro impianti ...", 32840,
     "Cerca le unità nel registro impianti, con la storia di ciascuna"},
    {"&?", "&Informazioni su Tavio...", 57664,
     "Visualizza informazioni sul programma, il numero di versione e il copyright."},
};

// Puts one menu entry into one line of text, so that expected and actual menus compare as plain
// string lists. A separator in the File menu becomes "&File |  | 0 | ".
QString Describe(const QString& menu, const QString& item, unsigned id, const QString& prompt) {
  return QStringLiteral("%1 | %2 | %3 | %4").arg(menu, item).arg(id).arg(prompt);
}

// Asks for the picture at the toolbar's own icon size, so that it can be compared one to one with
// a 16 x 15 cut of the strip.
QImage Image(const QIcon& icon) {
  return icon.pixmap(QSize(16, 15)).toImage();
}

// Pixel by pixel, premultiplied so that transparent pixels are equal whatever
// their colour (the file's colour space is not part of the picture).
bool SamePixels(const QImage& a, const QImage& b) {
  // The loop below takes its bounds from the left picture alone, so different sizes must be turned
  // away first.
  if (a.size() != b.size()) {
    return false;
  }
  const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) {
      if (left.pixel(x, y) != right.pixel(x, y)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// QtTest calls init() and cleanup() around each test function and each data row, so every one
// starts with its own application. Pointers taken from Frame() die with that application.
class MainFrameTest : public QObject {
  Q_OBJECT

 private:
  // Owns the application under test. It is set from init() to cleanup(), and a test may replace it
  // to play a second start.
  std::unique_ptr<StartedApp> started_;
  // Looks the window up at each call, so after a restart it gives the new window and not the
  // destroyed one.
  CMainFrame* Frame() { return started_->app->MainWindow(); }

 private slots:
  // QtTest runs this once before the first init(), so it takes effect before any application is
  // started.
  void initTestCase() { UsePrivateSettings(); }
  void init() {
    started_ = std::make_unique<StartedApp>();
    started_->Start();
    // Visibility, focus and status bar checks need a window that is really on the screen. If it
    // does not appear in time, the test fails here and its body is not run.
    QVERIFY(QTest::qWaitForWindowExposed(Frame()));
  }
  void cleanup() { started_.reset(); }

  // Walks the real menus in order and builds the same lines as the table gives, so a missing,
  // added, moved or reworded item fails the comparison.
  void menuMatchesTheCommandTable() {
    QStringList expected;
    for (const Row& row : kExpectedMenu) {
      expected << Describe(QString::fromUtf8(row.menu), QString::fromUtf8(row.item), row.id,
                           QString::fromUtf8(row.prompt));
    }
    QStringList actual;
    for (QAction* top : Frame()->menuBar()->actions()) {
      for (QAction* action : top->menu()->actions()) {
        // Separators are written with id 0 and empty texts whatever their action carries, to match
        // the table's rows.
        actual << (action->isSeparator() ? Describe(top->text(), QString(), 0, QString())
                                         : Describe(top->text(), action->text(),
                                                    action->data().toUInt(), action->statusTip()));
        // No item is ever greyed, and none shows a picture.
        QVERIFY(action->isEnabled());
        // An action may own an icon, as those on the toolbar do, provided that the menu does not
        // draw it.
        QVERIFY(action->icon().isNull() || !action->isIconVisibleInMenu());
      }
    }
    // Comparing whole lists makes the order count too, and a failure reports the first index that
    // differs.
    QCOMPARE(actual, expected);
  }

  // Each command must have exactly one taker: the view refuses it, then either the frame or the
  // application claims it.
  void commandsGoToTheirHandlers() {
    for (const Row& row : kExpectedMenu) {
      // Separators have no command to route.
      if (row.id == 0) {
        continue;
      }
      // The two bar toggles belong to the frame; the remaining commands belong to the application.
      const bool byFrame = row.id == kCmdViewToolbar || row.id == kCmdViewStatusBar;
      QVERIFY2(!Frame()->View()->OnCmdMsg(row.id), row.item);
      QCOMPARE(CMainFrame::HandlesCommand(row.id), byFrame);
      QCOMPARE(CTavioApp::HandlesCommand(row.id), !byFrame);
    }
    // Through the menu item: New gives the defaults back, the View item hides the bar.
    started_->app->Document().Data.PodCode = L"X";
    // Triggering the action, instead of calling a handler, also covers the connection from menu
    // item to handler. The "X" stored just before makes the reset visible.
    Frame()->Action(kCmdFileNew)->trigger();
    QCOMPARE(started_->app->Document().Data.PodCode, std::wstring());
    Frame()->Action(kCmdViewToolbar)->trigger();
    QVERIFY(Frame()->ToolBar()->isHidden());
  }

  void toolbarButtonsAndImages() {
    QToolBar* bar = Frame()->ToolBar();
    QStringList buttons;
    for (QAction* action : bar->actions()) {
      // A button is identified by its action's object name, which is the command id in decimal.
      buttons << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    }
    QCOMPARE(buttons, QStringList({"32776", "32777", "32779", "|", "57664"}));
    QCOMPARE(bar->iconSize(), QSize(16, 15));
    QCOMPARE(Frame()->toolBarArea(bar), Qt::TopToolBarArea);
    QVERIFY(bar->isMovable());
    QVERIFY(bar->isFloatable());
    QCOMPARE(bar->allowedAreas(), Qt::AllToolBarAreas);

    // Four different pictures, cut in order from the 64 x 15 strip.
    const QImage strip(QStringLiteral(":/tavio/toolbar.png"));
    // Four pictures of 16 pixels make the width of 64, so the cuts below start at x = 0, 16, 32
    // and 48.
    QCOMPARE(strip.size(), QSize(64, 15));
    // The order must be that of the pictures in the strip, because the index chooses the cut. The
    // separator on the toolbar has no picture and takes no index.
    const unsigned ids[] = {kCmdReadConfiguration, kCmdSendConfiguration, kCmdTestMode,
                            kCmdAppAbout};
    for (int i = 0; i < 4; ++i) {
      const QImage image = Image(Frame()->Action(ids[i])->icon());
      QVERIFY2(SamePixels(image, strip.copy(i * 16, 0, 16, 15)), qPrintable(QString::number(i)));
    }
  }

  void onlyTheAboutButtonHasATooltip() {
    QToolBar* bar = Frame()->ToolBar();
    for (unsigned id : {kCmdReadConfiguration, kCmdSendConfiguration, kCmdTestMode, kCmdAppAbout}) {
      QWidget* button = bar->widgetForAction(Frame()->Action(id));
      // The help event is sent by hand, so the test needs neither a real mouse nor the hover
      // delay.
      QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
      // Closes a tip that may still be up, so that the text read below belongs to this button.
      QToolTip::hideText();
      QApplication::sendEvent(button, &help);
      // A tool button normally falls back on its action's text for a tip, so the empty string
      // expected for the other three means that this fallback is suppressed.
      QCOMPARE(QToolTip::text(),
               id == kCmdAppAbout ? QStringLiteral("Informazioni su") : QString());
    }
    // Leaves no tip on the screen for the next test.
    QToolTip::hideText();
  }

  // The bar has two layers: the pane with its resting text, and temporary messages. QStatusBar
  // hides its ordinary widgets while a temporary message is shown, hence the paired checks on
  // message and pane.
  void statusBarShowsPromptsAndOtherwiseReady() {
    QStatusBar* bar = Frame()->statusBar();
    QCOMPARE(Frame()->PromptPane()->text(), QStringLiteral("Pronto"));
    QVERIFY(Frame()->PromptPane()->isVisible());

    // A menu item under the mouse.
    QAction* open = Frame()->Action(kCmdFileOpen);
    // Sends the frame the same status tip event that a menu sends when the mouse is over the item.
    open->showStatusText(Frame());
    QCOMPARE(bar->currentMessage(), QStringLiteral("Apre un file di configurazione"));
    QVERIFY(!Frame()->PromptPane()->isVisible());
    // An empty tip is how Qt reports that the mouse has left the item; it clears the message and
    // brings the pane back.
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(Frame(), &leave);
    QCOMPARE(bar->currentMessage(), QString());
    QVERIFY(Frame()->PromptPane()->isVisible());

    // A toolbar button under the mouse.
    QWidget* send = Frame()->ToolBar()->widgetForAction(Frame()->Action(kCmdSendConfiguration));
    // The enter event is made by hand at a point inside the button, so the prompt appears without
    // moving the real pointer.
    QEnterEvent enter(QPointF(3, 3), send->mapToGlobal(QPointF(3, 3)),
                      send->mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(send, &enter);
    QCOMPARE(bar->currentMessage(), QStringLiteral("Invia il file di configurazione"));
  }

  void viewMenuShowsAndHidesTheBars() {
    QAction* toolbarItem = Frame()->Action(kCmdViewToolbar);
    QAction* statusItem = Frame()->Action(kCmdViewStatusBar);
    QVERIFY(toolbarItem->isChecked());
    QVERIFY(statusItem->isChecked());

    // Each trigger flips its bar. The first pair hides both bars and the second shows them again,
    // with the check marks following both times.
    toolbarItem->trigger();
    statusItem->trigger();
    QVERIFY(Frame()->ToolBar()->isHidden());
    QVERIFY(Frame()->statusBar()->isHidden());
    QVERIFY(!toolbarItem->isChecked());
    QVERIFY(!statusItem->isChecked());
    // Every command stays in the menu.
    QVERIFY(Frame()->Action(kCmdSendConfiguration)->isVisible());
    // Hiding the toolbar must not disable a command that also has a button on it.
    QVERIFY(Frame()->Action(kCmdSendConfiguration)->isEnabled());

    toolbarItem->trigger();
    statusItem->trigger();
    QVERIFY(!Frame()->ToolBar()->isHidden());
    QVERIFY(!Frame()->statusBar()->isHidden());
    QVERIFY(toolbarItem->isChecked());
    QVERIFY(statusItem->isChecked());
  }

  // Hiding a bar lasts for the current run: the next start shows both again.
  void barsAreBackAtTheNextStart() {
    Frame()->Action(kCmdViewToolbar)->trigger();
    Frame()->Action(kCmdViewStatusBar)->trigger();
    // The first application must be gone before the second is built. Assigning the new one
    // directly would construct it while the old one was still alive.
    started_.reset();
    started_ = std::make_unique<StartedApp>();
    started_->Start();
    QVERIFY(!Frame()->ToolBar()->isHidden());
    QVERIFY(!Frame()->statusBar()->isHidden());
  }

  // The expected frame starts a quarter of the screen in and is half the screen in size, but not
  // below 400,300 and 800 x 600. For 1920 x 1080 the width gives 480 and 960, while 270 and 540
  // are raised to 300 and 600.
  void startGeometry_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("1024 x 768") << QSize(1024, 768) << QRect(400, 300, 800, 600);
    // The rule alone may run off a small screen: 400 + 800 is 1200 on a width of 800. Bringing the
    // frame back is the task of KeepInside, tested below.
    QTest::newRow("800 x 600") << QSize(800, 600) << QRect(400, 300, 800, 600);
    QTest::newRow("1600 x 1200: centred") << QSize(1600, 1200) << QRect(400, 300, 800, 600);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << QRect(480, 300, 960, 600);
    QTest::newRow("2560 x 1440") << QSize(2560, 1440) << QRect(640, 360, 1280, 720);
  }
  void startGeometry() {
    QFETCH(QSize, screen);
    QFETCH(QRect, frame);
    QCOMPARE(CMainFrame::StartGeometry(screen), frame);
  }

  // The rule's frame on a screen smaller than it (the test's own screen, or
  // a netbook's), or standing out past an edge, is kept inside the area the
  // screen leaves free of its bars.
  void keptInsideTheScreen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("inside");
    // The frame fits in size, so it is just moved: 1024 - 800 = 224 and 768 - 600 = 168.
    QTest::newRow("1024 x 768: moved up")
        << QRect(400, 300, 800, 600) << QRect(0, 0, 1024, 768) << QRect(224, 168, 800, 600);
    QTest::newRow("800 x 600: the whole screen")
        << QRect(400, 300, 800, 600) << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
    // The free area begins at y = 32 and is 568 high, less than the frame's 600, so the height is
    // cut to 568 and the top put at 32.
    QTest::newRow("1024 x 600, a panel on top")
        << QRect(400, 300, 800, 600) << QRect(0, 32, 1024, 568) << QRect(224, 32, 800, 568);
    QTest::newRow("already inside: unchanged")
        << QRect(480, 300, 960, 600) << QRect(0, 0, 1920, 1040) << QRect(480, 300, 960, 600);
    // The second screen begins at x = 1920, so the left edge moves there from 1800. The size and y
    // = 100 already fit and stay.
    QTest::newRow("second screen, past its left edge")
        << QRect(1800, 100, 700, 500) << QRect(1920, 0, 1280, 1024) << QRect(1920, 100, 700, 500);
  }
  void keptInsideTheScreen() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, inside);
    QCOMPARE(KeepInside(frame, available), inside);
  }

  void opensInsideTheScreen() {
    // Once the window system's frame around it is known.
    const QRect available = Frame()->screen()->availableGeometry();
    // frameGeometry() includes the title bar and borders, which can arrive after the window is
    // shown, so the condition is tried again until it holds or times out.
    QTRY_VERIFY2(available.contains(Frame()->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3 x %4 on %5 x %6")
                                .arg(Frame()->frameGeometry().x())
                                .arg(Frame()->frameGeometry().y())
                                .arg(Frame()->frameGeometry().width())
                                .arg(Frame()->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
  }

  void theViewIsEmptyWithASunkenEdge() {
    CChildView* view = Frame()->View();
    QCOMPARE(Frame()->centralWidget(), static_cast<QWidget*>(view));
    QCOMPARE(view->frameShadow(), QFrame::Sunken);
    QCOMPARE(view->backgroundRole(), QPalette::Base);
    QVERIFY(view->autoFillBackground());
    QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(view->findChildren<QWidget*>().isEmpty());
    // The focus given to the window goes on to the view.
    Frame()->activateWindow();
    // QApplication::focusWidget() reports a widget only for the active window, so activation is
    // awaited before focus is given.
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    Frame()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
  }

  // The checks are handed to WhenModal before the command is triggered, because the trigger does
  // not return until the box is closed.
  void aboutBox() {
    // A failing check inside the lambda returns from the lambda alone. This flag, set after the
    // last check, lets the test itself see that all of them ran.
    bool checked = false;
    WhenModal<CAboutDlg>([&checked](CAboutDlg& dialog) {
      // Built from the dialog's own font, so the expected pixel size follows the font of the
      // machine running the test.
      const DialogUnits units(dialog.font());
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Informazioni su Tavio"));
      QCOMPARE(dialog.size(), units.Size(183, 106));
      // Controls are found by object name, which is their numeric id as text.
      auto* logo = dialog.findChild<QLabel*>(QStringLiteral("104"));
      QCOMPARE(logo->pixmap().size(), QSize(77, 31));
      QCOMPARE(logo->geometry().center().x(), dialog.rect().center().x());
      bool versionShown = false;
      for (auto* label : dialog.findChildren<QLabel*>()) {
        versionShown =
            versionShown || label->text() == QStringLiteral("Programmazione Tavio Ver. 1.11");
      }
      QVERIFY(versionShown);
      auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1"));
      QCOMPARE(ok->text(), QStringLiteral("&OK"));
      QVERIFY(ok->isDefault());
      // Centres are whole pixels, so an odd width inside an even one, or the reverse, can be off
      // by one.
      QVERIFY(qAbs(ok->geometry().center().x() - dialog.rect().center().x()) <= 1);
      checked = true;
      // Escape closes the box and lets the trigger below return.
      QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    Frame()->Action(kCmdAppAbout)->trigger();
    QVERIFY(checked);
  }

  void titleAndIcon() {
    QCOMPARE(Frame()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
    const QList<QSize> sizes = Frame()->windowIcon().availableSizes();
    // These sizes must be among those in the icon; further ones do no harm.
    for (int size : {16, 32, 48, 256}) {
      QVERIFY(sizes.contains(QSize(size, size)));
    }
  }
};

// Creates the QApplication and runs the private slots above. The moc file is included because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
