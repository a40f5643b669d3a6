// Start-up of the desktop tool: the stored port, a port that fails to open,
// the Documents folder, the program's name and folders, the first title.

#ifdef _WIN32
// windows.h must come first.
#include <windows.h>

#include <shobjidl.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>
#include <QtTest>

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/ProgramName.h"
#include "app/QtText.h"
#include "config/ConfigData.h"
#include "operations/FrontEnd.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;

// Each case builds a StartedApp, sets up the stored port or the failure it needs, calls Start()
// and then compares what start-up left behind: the link's recorded calls, the message boxes, the
// main window and the application's fields. What a case stores or makes fail has to be in place
// before Start(). Slots ending in _data supply the rows for the slot of the same name, which Qt
// Test runs once per row.
class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once, before the first case, so it comes ahead of every StorePortSetting
  // below.
  void initTestCase() { UsePrivateSettings(); }

  void opensTheStoredPort_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expectedPort");
    // A stored 0 stands for no setting at all, and the tool falls back to port 1.
    QTest::newRow("no setting: COM1") << 0 << 1;
    QTest::newRow("COM7 stored") << 7 << 7;
    QTest::newRow("COM32 stored") << 32 << 32;
    // The link takes the low 8 bits of whatever is stored.
    QTest::newRow("260 stored") << 260 << 4;
  }
  void opensTheStoredPort() {
    QFETCH(int, stored);
    QFETCH(int, expectedPort);
    StorePortSetting(stored);
    StartedApp started;
    started.Start();

    QVERIFY(started.started);
    // PortNumber keeps the stored value whole and only the link's call is reduced: with 260
    // stored, PortNumber is 260 while the link opens COM4, since 260 = 256 + 4.
    QCOMPARE(started.app->PortNumber, stored == 0 ? 1 : stored);
    // The whole list of calls is compared, so start-up must open the port once, at 115200, and ask
    // nothing else of the link.
    const std::vector<std::string> expectedCalls{"OpenCOM " + std::to_string(expectedPort) +
                                                 " 115200"};
    QCOMPARE(started.link.calls, expectedCalls);
    QVERIFY(started.messages->Messages().empty());
  }

  void aNewConfigurationAfterStartUp() {
    StorePortSetting(0);
    StartedApp started;
    started.Start();

    CMainFrame* frame = started.app->MainWindow();
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->windowTitle(), QStringLiteral("Nuovo - Tavio"));
    ConfigData defaults;
    SetDefaults(defaults);
    QVERIFY(started.app->Document().Data == defaults);
    QVERIFY(started.app->CurrentFileName().empty());
    // currentMessage() gives only a temporary message, which would cover the pane; the resting
    // text "Pronto" is in the pane itself.
    QCOMPARE(frame->statusBar()->currentMessage(), QString());
    QCOMPARE(frame->PromptPane()->text(), QStringLiteral("Pronto"));
  }

  void programNameAndFolders() {
    StartedApp started;
    started.Start();
    QCOMPARE(started.app->ProgramName, std::wstring(L"Tavio"));
    QCOMPARE(started.app->ProgramFolder, std::filesystem::path("/opt/tavio/bin"));
    // The slash is added before the conversion, so the expected folder ends with the platform's
    // own separator: a backslash on Windows, a slash elsewhere.
    const std::wstring documents =
        QDir::toNativeSeparators(started.system.documents.path() + QStringLiteral("/"))
            .toStdWString();
    QCOMPARE(started.app->DocumentsFolder, documents);
  }

  void aPortThatFailsToOpenIsReportedAndTheToolGoesOn() {
    StorePortSetting(0);
    StartedApp started;
    // With 0 stored the tool opens COM1, so port 1 is the one that has to fail.
    started.link.failingPorts = {1};
    bool windowVisibleBehind = false;
    // The window's visibility is noted while the box is being shown. Checked after Start() it
    // would prove nothing about which of the two came first.
    started.messages->OnShow([&](const MessageBoxRequest&) {
      windowVisibleBehind = started.app->MainWindow()->isVisible();
    });
    started.Start();

    QVERIFY(started.started);
    QCOMPARE(started.messages->Messages().size(), std::size_t{1});
    const MessageBoxRequest& warning = started.messages->Messages().front();
    QCOMPARE(warning.text, std::wstring(L"Errore apertura porta seriale COM1"));
    // The space at the end belongs to the caption, and the comparison is exact.
    QCOMPARE(warning.caption, std::wstring(L"Attenzione "));
    // The flags are compared as a whole, so one flag more or less fails the case.
    QCOMPARE(warning.flags, kMbIconWarning | kMbTaskModal);
    QVERIFY(windowVisibleBehind);

    // Usable afterwards: the title, the configuration dialog, the file commands.
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
    // Armed before the command, because a modal dialog keeps OnCmdMsg from returning until
    // something closes it.
    WhenModal<QDialog>([](QDialog& dialog) { dialog.reject(); });
    started.app->OnCmdMsg(kCmdEditConfiguration);
    bool saveDialogShown = false;
    // Answers the file dialog as a cancel would: the case needs to know only that saving got as
    // far as asking for a file.
    started.system.fileDialog = [&](QFileDialog&) {
      saveDialogShown = true;
      return static_cast<int>(QDialog::Rejected);
    };
    started.app->OnCmdMsg(kCmdFileSave);
    QVERIFY(saveDialogShown);
  }

  // The link's reason is joined to the message by a line break. The case above sets no reason and
  // expects the first line alone, with no break after it.
  void theLinksReasonFollowsOnASecondLine() {
    StorePortSetting(3);
    StartedApp started;
    started.link.failingPorts = {3};
    started.link.lastError = "permesso negato su /dev/ttyUSB0";
    started.Start();
    QCOMPARE(started.messages->Messages().size(), std::size_t{1});
    QCOMPARE(started.messages->Messages().front().text,
             std::wstring(L"Errore apertura porta seriale COM3\npermesso negato su /dev/ttyUSB0"));
  }

  // A missing Documents folder ends start-up, unlike a port that fails. The empty list of calls
  // shows that the folder is looked up before the port is opened.
  void withoutDocumentsFolderTheToolEndsWithCodeOne() {
    StartedApp started;
    started.system.documentsFail = true;
    started.Start();

    QVERIFY(!started.started);
    QCOMPARE(started.app->ExitCode(), 1);
    QCOMPARE(started.messages->Messages().size(), std::size_t{1});
    const MessageBoxRequest& error = started.messages->Messages().front();
    QCOMPARE(error.text,
             std::wstring(L"Impossibile ottenere il percorso della cartella Documenti"));
    QCOMPARE(error.caption, std::wstring(L"Attenzione "));
    QCOMPARE(error.flags, kMbIconError | kMbTaskModal);
    QVERIFY(started.link.calls.empty());  // the port was not opened
  }

  // The main window is closed but not destroyed by the command: MainWindow() is still asked for
  // its visibility afterwards.
  void exitClosesTheMainWindow() {
    StartedApp started;
    started.Start();
    started.app->MainWindow()->OnCommand(kCmdAppExit);
    QVERIFY(!started.app->MainWindow()->isVisible());
    // The port is left to the end of the process.
    QCOMPARE(started.link.calls.size(), std::size_t{1});
  }

  void taskbarIdentityAndItalianQtTexts() {
    // The identity is read before Start(), so it must be set by the time the StartedApp is built;
    // the Italian texts are checked only after Start().
    StartedApp started;
#ifdef _WIN32
    // Wine does not keep the identity; Windows does.
    PWSTR identity = nullptr;
    if (SUCCEEDED(GetCurrentProcessExplicitAppUserModelID(&identity))) {
      const std::wstring declared(identity);
      // The string belongs to the caller and has to be freed here. It is copied first, and freed
      // before QCOMPARE, which leaves the function when it fails.
      CoTaskMemFree(identity);
      QCOMPARE(declared, std::wstring(L"Melk.Tavio.01_11"));
    }
#else
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("Melk.Tavio.01_11"));
#endif
    started.Start();
    // translate() gives back the English source text when no translation is loaded, so these two
    // fail if start-up installs none.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sì"));
  }

  // The name is the file's name without folder and last extension, its first letter made a capital
  // and the rest made small.
  void programName_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("expected");
    QTest::newRow("windows name") << "C:/Programmi/Tavio/Tavio.exe"
                                  << "Tavio";
    QTest::newRow("capitals") << "/opt/TAVIO.EXE"
                              << "Tavio";
    QTest::newRow("linux name") << "/usr/bin/tavio"
                                << "Tavio";
    // A digit has no capital, and the letter after it does not take its place: the T becomes
    // small.
    QTest::newRow("digit first") << "/x/9TAVIO"
                                 << "9tavio";
    // The Ü stays a capital although the letters A to Z after the first are made small.
    QTest::newRow("other characters pass") << "/x/tAVIO-Ü_2.bin"
                                           << "Tavio-Ü_2";
    QTest::newRow("accented first letter") << "/x/ÈVIO"
                                           << "Èvio";
    QTest::newRow("only the last extension goes") << "/x/tavio.old.exe"
                                                  << "Tavio.old";
  }
  void programName() {
    QFETCH(QString, executable);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdWString(MakeProgramName(ToPath(executable))), expected);
  }

  // The limit applies to the finished name: of 300 letters 255 remain, the first one a capital,
  // and neither folder nor extension uses up the count.
  void programNameKeeps255Characters() {
    const std::wstring longName(300, L'a');
    const std::wstring name = MakeProgramName(L"/x/" + longName + L".exe");
    QCOMPARE(name.size(), std::size_t{255});
    QCOMPARE(name.front(), L'A');
  }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
