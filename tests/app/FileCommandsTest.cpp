// The file commands New, Open, Save and Save As of the desktop tool: the file
// dialogs, the title, the messages, and what is on disk.

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/CommandIds.h"
#include "app/FileDialogs.h"
#include "app/MainFrame.h"
#include "app/QtText.h"
#include "app/Traccia.h"
#include "config/ConfigData.h"
#include "operations/FrontEnd.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;

namespace {

// The default configuration as Save writes it.
QByteArray DefaultFileBytes() {
  static const char* lines[] = {
      "codice POD =",
      "numeri =",
      "stato =1",
      "case =1",
      "comando distacco =DISTACCO utenza $POD",
      "comando ripristino =RIPRISTINO utenza $POD",
      "comando stato =utenza $POD stato Input - Output",
      "comando reset =RESET utenza $POD",
      "risposta distacco =utenza $POD distaccata - Input=$IN - Output=$OUT",
      "risposta ripristino =utenza $POD ripristinata - Input=$IN - Output=$OUT",
      "risposta stato =utenza $POD stato - Input=$IN - Output=$OUT",
      "risposta reset =utenza $POD RESET $ESITO - Input=$IN - Output=$OUT",
  };
  QByteArray bytes;
  for (const char* line : lines) {
    // Each line ends in CR CR LF, three bytes, the last line included. The tests compare whole
    // files byte for byte, so a plain CR LF here would make them fail.
    bytes += QByteArray(line) + "\r\r\n";
  }
  return bytes;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // QVERIFY leaves this helper alone, not the test that called it; the failure is recorded all the
  // same. WriteOnly also empties an existing file, so openNamesTheConfiguration can write
  // cabina.txt again for each data row.
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file dialog answered as an operator would: the name typed into the dialog
// in `folder`, then its own accept (so default suffix, existence checks and
// the overwrite question are the dialog's).
std::function<int(QFileDialog&)> TypeName(const QString& folder, const QString& name) {
  // Folder and name are captured by value because the handler is stored and runs later, when a
  // command opens its dialog. The same handler can answer several dialogs.
  return [folder, name](QFileDialog& dialog) {
    dialog.setDirectory(folder);
    dialog.selectFile(name);
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base still reaches the file dialog's version.
    static_cast<QDialog&>(dialog).accept();  // the dialog's own checks run
    // When the dialog refuses the name, as after No to the overwrite question, accept() returns
    // without closing it and the result is still Rejected. To the command a refused name therefore
    // looks like a cancel.
    return dialog.result();
  };
}

}  // namespace

// The command tests start an application of their own, give it a handler that plays the operator
// at the file dialog, send a menu command to the main window, and then compare title, messages,
// document and disk. The handler must be in place before the command, because the command runs the
// dialog before it returns. The folder on disk is shared between the tests; the application is
// not.
class FileCommandsTest : public QObject {
  Q_OBJECT

 private:
  // One folder for the whole test object, removed with it. A test that saves under a new name
  // needs one that no other test has used, or the dialog would ask whether to replace the file.
  QTemporaryDir folder_;
  // As the tool shows paths: with the platform's separators.
  QString Path(const QString& name) const {
    return QDir::toNativeSeparators(folder_.filePath(name));
  }

 private slots:
  void initTestCase() { UsePrivateSettings(); }

  void theDialogsAreSetUpAsTheToolsFileDialogs() {
    QFileDialog open;
    ConfigureOpenDialog(open);
    QCOMPARE(open.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(open.fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(open.nameFilters(),
             QStringList({QStringLiteral("File TXT (*.txt)"), QStringLiteral("Tutti File (*.*)")}));
    QCOMPARE(open.selectedNameFilter(), QStringLiteral("File TXT (*.txt)"));
    QCOMPARE(open.defaultSuffix(), QStringLiteral("txt"));
    // fileNameEdit is the name Qt gives the line edit inside its own widget dialog. A native
    // platform dialog has no such child, so the lookup needs the Qt dialog.
    auto* nameEdit = open.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameEdit != nullptr);
    QCOMPARE(nameEdit->text(), QStringLiteral("*.txt"));

    QFileDialog save;
    ConfigureSaveDialog(save);
    QCOMPARE(save.acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(save.nameFilters(), open.nameFilters());
    QCOMPARE(save.defaultSuffix(), QStringLiteral("txt"));
    QVERIFY(!save.testOption(QFileDialog::DontConfirmOverwrite));
  }

  void allFilesMeansAlsoNamesWithoutADot() {
    QFileDialog open;
    ConfigureOpenDialog(open);
    // A key press makes the combo box emit activated, as a choice by the operator does. Setting
    // the index from code would not, so the test sends keys.
    auto* types = open.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* model = open.findChild<QFileSystemModel*>();
    QVERIFY(types != nullptr && model != nullptr);
    // The operator picks the second entry, then the first again.
    QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentText(), QStringLiteral("Tutti File (*.*)"));
    // As a wildcard, *.* matches just names that contain a dot, so a file called "cabina" would be
    // hidden. The list shows the label with *.* while the model filters with a single *.
    QCOMPARE(model->nameFilters(), QStringList(QStringLiteral("*")));
    QTest::keyClick(types, Qt::Key_Up);
    QCOMPARE(model->nameFilters(), QStringList(QStringLiteral("*.txt")));
  }

  void saveRightAfterStartAsksForAName() {
    StartedApp started;
    started.Start();
    // Starts at the opposite value, so the comparison below also fails when no dialog was shown.
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QWidget* parent = nullptr;
    started.system.fileDialog = [&](QFileDialog& dialog) {
      mode = dialog.acceptMode();
      parent = dialog.parentWidget();
      return static_cast<int>(QDialog::Rejected);
    };
    started.app->MainWindow()->OnCommand(kCmdFileSave);
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QCOMPARE(parent, static_cast<QWidget*>(started.app->MainWindow()));
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
    QVERIFY(started.app->CurrentFileName().empty());
    QVERIFY(started.messages->Messages().empty());
  }

  // Open, Save As and the trace's "Salva ..." start in the Documents folder,
  // not in the working folder, until the operator picks a file elsewhere.
  void theDialogsStartInDocumentsUntilAnotherFolderIsPicked() {
    StartedApp started;
    started.Start();
    QTemporaryDir elsewhere;
    QStringList startFolders;
    // The handler records the folder it was offered, moves to another and cancels. If a cancelled
    // dialog's folder were remembered, the second and third entries of the list would be that of
    // elsewhere instead of Documents.
    const auto noteAndCancel = [&](QFileDialog& dialog) {
      startFolders << dialog.directory().absolutePath();
      dialog.setDirectory(elsewhere.path());  // looked around, then cancelled
      return static_cast<int>(QDialog::Rejected);
    };
    const auto runAll = [&] {
      started.app->MainWindow()->OnCommand(kCmdFileOpen);
      started.app->MainWindow()->OnCommand(kCmdFileSaveAs);
      started.app->TraceWindow()->OnSave();
    };
    const QString documents = QDir(started.system.documents.path()).absolutePath();
    // Were the working folder the Documents folder too, the test could not tell which of them the
    // dialogs start in.
    QVERIFY(QDir::currentPath() != documents);

    started.system.fileDialog = noteAndCancel;
    runAll();
    QCOMPARE(startFolders, QStringList({documents, documents, documents}));

    // A file saved in another folder moves every later dialog there.
    started.system.fileDialog = TypeName(folder_.path(), QStringLiteral("altrove"));
    started.app->MainWindow()->OnCommand(kCmdFileSaveAs);
    QCOMPARE(ReadAll(Path("altrove.txt")), DefaultFileBytes());
    startFolders.clear();
    started.system.fileDialog = noteAndCancel;
    runAll();
    const QString picked = QDir(folder_.path()).absolutePath();
    QCOMPARE(startFolders, QStringList({picked, picked, picked}));

    // The next run starts in Documents again.
    StartedApp next;
    next.Start();
    next.system.fileDialog = noteAndCancel;
    startFolders.clear();
    next.app->MainWindow()->OnCommand(kCmdFileOpen);
    // The second application has a Documents folder of its own, so its path is the one compared.
    // The folder picked earlier would show up here if it were kept outside the application object.
    QCOMPARE(startFolders, QStringList(QDir(next.system.documents.path()).absolutePath()));
  }

  void saveAsWritesTheFileAndNamesIt() {
    StartedApp started;
    started.Start();
    // Typed without extension: ".txt" is added.
    started.system.fileDialog = TypeName(folder_.path(), QStringLiteral("impianto"));
    started.app->MainWindow()->OnCommand(kCmdFileSaveAs);

    QCOMPARE(ReadAll(Path("impianto.txt")), DefaultFileBytes());
    // The twelve texts come to 457 bytes and the line ends to 12 times 3, 36, which makes 493. The
    // fixed number guards the table itself: a change made alike in the table and the tool would
    // pass the comparison above.
    QCOMPARE(DefaultFileBytes().size(), 493);
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("impianto - Tavio"));
    QCOMPARE(started.app->CurrentFileName(), ToPath(Path("impianto.txt")));

    // Save now writes there without asking.
    started.app->Document().Data.PodCode = L"IT001E12345678";
    started.system.fileDialog = nullptr;
    started.app->MainWindow()->OnCommand(kCmdFileSave);
    QVERIFY(ReadAll(Path("impianto.txt")).startsWith("codice POD =IT001E12345678\r\r\n"));
    QVERIFY(started.messages->Messages().empty());
  }

  void saveAsAsksBeforeReplacingAFile() {
    StartedApp started;
    started.Start();
    WriteAll(Path("esistente.txt"), "vecchio");
    started.system.fileDialog = TypeName(folder_.path(), QStringLiteral("esistente.txt"));

    // "No" keeps the old file; the question is the dialog's own, in Italian.
    QString question;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
      question = box.text();
      box.button(QMessageBox::No)->click();
    });
    started.app->MainWindow()->OnCommand(kCmdFileSaveAs);
    QVERIFY2(question.contains(QStringLiteral("esistente.txt")), qPrintable(question));
    // Matching the stem "sostituir" accepts the plain infinitive as well as a form with a pronoun
    // attached, so the test depends on the language and not on Qt's exact wording.
    QVERIFY2(question.contains(QStringLiteral("sostituir"), Qt::CaseInsensitive),
             qPrintable(question));
    QCOMPARE(ReadAll(Path("esistente.txt")), QByteArray("vecchio"));
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));

    // The file handler is still set and types the same name. This time the question is answered
    // with Yes, and the seven bytes of the old file give way to the 493 of the new one.
    WhenModal<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    started.app->MainWindow()->OnCommand(kCmdFileSaveAs);
    QCOMPARE(ReadAll(Path("esistente.txt")), DefaultFileBytes());
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("esistente - Tavio"));
  }

  void openNamesTheConfiguration_data() {
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("as the tool writes") << QByteArray("\r\r\n");
    // Read as the same twelve lines, not run together.
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
  }
  void openNamesTheConfiguration() {
    QFETCH(QByteArray, lineEnd);
    QByteArray bytes = DefaultFileBytes();
    // Line ends are swapped first, then the POD is put in. In the LF row the file shrinks from 493
    // to 469 bytes, 2 for each of twelve lines, and the POD's 14 characters bring it to 483.
    bytes.replace("\r\r\n", lineEnd);
    bytes.replace("codice POD =", "codice POD =IT001E00000001");
    WriteAll(Path("cabina.txt"), bytes);

    StartedApp started;
    started.Start();
    started.system.fileDialog = TypeName(folder_.path(), QStringLiteral("cabina.txt"));
    started.app->MainWindow()->OnCommand(kCmdFileOpen);

    QVERIFY(started.messages->Messages().empty());
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("cabina - Tavio"));
    // The exact value shows that no CR from the line end was left on it, which a reader splitting
    // at LF alone would leave in the two rows with CR.
    QCOMPARE(started.app->Document().Data.PodCode, std::wstring(L"IT001E00000001"));
    QCOMPARE(started.app->CurrentFileName(), ToPath(Path("cabina.txt")));
  }

  void openWithAnAccentedName() {
    WriteAll(Path("città.txt"), DefaultFileBytes());
    StartedApp started;
    started.Start();
    started.system.fileDialog = TypeName(folder_.path(), QStringLiteral("città.txt"));
    started.app->MainWindow()->OnCommand(kCmdFileOpen);
    QVERIFY(started.messages->Messages().empty());
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("città - Tavio"));
  }

  void aBadFileIsRefusedAndChangesNothing() {
    QByteArray bytes = DefaultFileBytes();
    // Takes out the last of the twelve lines, its line end included, so the eleven before it are
    // still good. A reader that stored values in the document as it went would have changed it
    // before it met the gap.
    bytes.replace("risposta reset =utenza $POD RESET $ESITO - Input=$IN - Output=$OUT\r\r\n", "");
    WriteAll(Path("senza-reset.txt"), bytes);

    StartedApp started;
    started.Start();
    // The value differs from the defaults and from the file's empty POD, so both a reset and a
    // half-finished load would show in the comparison with "before".
    started.app->Document().Data.PodCode = L"IN MEMORIA";
    const ConfigData before = started.app->Document().Data;
    started.system.fileDialog = TypeName(folder_.path(), QStringLiteral("senza-reset.txt"));
    started.app->MainWindow()->OnCommand(kCmdFileOpen);

    QCOMPARE(started.messages->Messages().size(), std::size_t{1});
    const MessageBoxRequest& message = started.messages->Messages().front();
    const std::wstring expected =
        L"Errore <10> nei dati del file <" + Path("senza-reset.txt").toStdWString() + L">";
    QCOMPARE(message.text, expected);
    QCOMPARE(message.caption, std::wstring(L"Attenzione "));
    QCOMPARE(message.flags, kMbIconWarning | kMbTaskModal);
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
    QVERIFY(started.app->Document().Data == before);
    QVERIFY(started.app->CurrentFileName().empty());
  }

  void aFileThatCannotBeOpenedIsReported() {
    StartedApp started;
    started.Start();
    // A folder chosen as if it were a file cannot be opened for reading.
    const QString folderPath = Path("una-cartella.txt");
    QVERIFY(QDir().mkpath(folderPath));
    // The handler returns Accepted itself and does not call accept(), because the dialog's own
    // checks would enter the folder rather than take it as a file. The command thus gets a path
    // that exists but cannot be read as a file.
    started.system.fileDialog = [&](QFileDialog& dialog) {
      dialog.selectFile(folderPath);
      return static_cast<int>(QDialog::Accepted);
    };
    started.app->MainWindow()->OnCommand(kCmdFileOpen);
    QCOMPARE(started.messages->Messages().size(), std::size_t{1});
    QCOMPARE(started.messages->Messages().front().text,
             L"Errore nell'apertura del file <" + folderPath.toStdWString() + L">");
    QCOMPARE(started.messages->Messages().front().caption, std::wstring(L"Attenzione "));
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
  }

  void aFileThatCannotBeCreatedIsReportedAndTheTitleStays() {
    StartedApp started;
    started.Start();
    const QString target = Path("manca/la-cartella.txt");
    started.system.fileDialog = [&](QFileDialog& dialog) {
      // The missing folder's name typed in the folder above it.
      dialog.setDirectory(folder_.path());
      dialog.selectFile(target);
      // Accepted is returned without accept(), so the folder that does not exist gets past the
      // dialog and the failure arises when the file is created.
      return static_cast<int>(QDialog::Accepted);
    };
    started.app->MainWindow()->OnCommand(kCmdFileSaveAs);
    QCOMPARE(started.messages->Messages().size(), std::size_t{1});
    QCOMPARE(started.messages->Messages().front().text,
             L"Errore nella creazione del file <" + target.toStdWString() + L">");
    QCOMPARE(started.messages->Messages().front().flags, kMbIconWarning | kMbTaskModal);
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
    QVERIFY(started.app->CurrentFileName().empty());
  }

  void newForgetsTheFileSoSaveAsksAgain() {
    StartedApp started;
    started.Start();
    started.system.fileDialog = TypeName(folder_.path(), QStringLiteral("prima.txt"));
    started.app->MainWindow()->OnCommand(kCmdFileSaveAs);
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("prima - Tavio"));

    started.app->Document().Data.PodCode = L"MODIFICATO";
    started.app->MainWindow()->OnCommand(kCmdFileNew);
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
    ConfigData defaults;
    SetDefaults(defaults);
    QVERIFY(started.app->Document().Data == defaults);

    bool asked = false;
    started.system.fileDialog = [&](QFileDialog&) {
      asked = true;
      return static_cast<int>(QDialog::Rejected);
    };
    started.app->MainWindow()->OnCommand(kCmdFileSave);
    QVERIFY(asked);
  }

  // "Apri copia di sicurezza ..." opens a copy as a new configuration: Save
  // asks for a name, so no later save ever overwrites the copy.
  void aBackupOpensAsANewConfiguration() {
    StartedApp started;
    started.Start();
    // The test makes this folder itself. The backup command is expected to start its dialog in
    // Tavio/Backup below Documents, where the plain Open command starts in Documents.
    const QString backups = started.system.documents.filePath(QStringLiteral("Tavio/Backup"));
    QVERIFY(QDir().mkpath(backups));
    QByteArray copyBytes = DefaultFileBytes();
    copyBytes.replace("codice POD =", "codice POD =IT001E00000001");
    const QString copy = backups + QStringLiteral("/IT001E00000001_20260305-070809.txt");
    WriteAll(copy, copyBytes);

    QString startFolder;
    started.system.fileDialog = [&](QFileDialog& dialog) {
      startFolder = dialog.directory().absolutePath();
      dialog.selectFile(copy);
      return static_cast<int>(QDialog::Accepted);
    };
    started.app->MainWindow()->OnCommand(kCmdOpenBackup);
    QCOMPARE(startFolder, QDir(backups).absolutePath());
    QVERIFY(started.messages->Messages().empty());
    QCOMPARE(started.app->Document().Data.PodCode, std::wstring(L"IT001E00000001"));
    // The empty name is what keeps the copy from being overwritten: Save has no file to go to and
    // must ask.
    QVERIFY(started.app->CurrentFileName().empty());
    QCOMPARE(started.app->MainWindow()->windowTitle(),
             QStringLiteral("Nuovo (da IT001E00000001_20260305-070809) - Tavio"));

    // Save asks for a name; cancelled, nothing is written.
    started.app->Document().Data.Callers = L"3339998888";
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    started.system.fileDialog = [&](QFileDialog& dialog) {
      mode = dialog.acceptMode();
      return static_cast<int>(QDialog::Rejected);
    };
    started.app->MainWindow()->OnCommand(kCmdFileSave);
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QCOMPARE(ReadAll(copy), copyBytes);

    // Named, the configuration goes to its own file; the copy stays.
    started.system.fileDialog = TypeName(folder_.path(), QStringLiteral("da-copia"));
    started.app->MainWindow()->OnCommand(kCmdFileSave);
    QVERIFY(ReadAll(Path("da-copia.txt")).contains("numeri =3339998888\r\r\n"));
    QCOMPARE(ReadAll(copy), copyBytes);
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("da-copia - Tavio"));
    started.system.fileDialog = nullptr;
    started.app->MainWindow()->OnCommand(kCmdFileSave);
    QCOMPARE(ReadAll(copy), copyBytes);
    QVERIFY(started.messages->Messages().empty());
  }

  void cancellingTheDialogsChangesNothing() {
    StartedApp started;
    started.Start();
    started.app->Document().Data.PodCode = L"IN MEMORIA";
    const ConfigData before = started.app->Document().Data;
    // No handler was given, so the start state of fileDialog answers; the test counts on that
    // being a cancel. The changed POD makes a stray reload or reset visible.
    for (unsigned command : {kCmdFileOpen, kCmdFileSaveAs}) {
      started.app->MainWindow()->OnCommand(command);
    }
    QVERIFY(started.app->Document().Data == before);
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
    QVERIFY(started.messages->Messages().empty());
  }
};

QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
