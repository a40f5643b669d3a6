// The desktop and tavio-cli take the Documents folder by one rule
// (base/DocumentsFolder.h): in each environment the desktop names the folder
// where tavio-cli writes its journal, and the folder Qt names wherever the
// rule and Qt agree, so that the desktop's folder stays where it was.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <optional>

#include "app/AppEnvironment.h"
#include "app/QtText.h"
#include "base/PathText.h"
#include "operations/SafetyNet.h"
#include "tests/support/DocumentsEnvironments.h"

using namespace tavio;

namespace {

QString Named(const std::optional<std::filesystem::path>& folder) {
  return folder ? ToQString(PathToWide(*folder)) : QStringLiteral("(none)");
}

std::optional<std::filesystem::path> QtDocumentsFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return folder.isEmpty() ? std::nullopt : std::optional(ToPath(folder).make_preferred());
}

#ifndef _WIN32
using test::AppliedDocumentsEnvironment;
using test::DocumentsEnvironment;
using test::kDocumentsEnvironments;

// Every journal under `folder`.
QStringList JournalsIn(const std::filesystem::path& folder) {
  QStringList journals;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename() == JournalFileIn("x").filename()) {
      journals << Named(entry.path());
    }
  }
  return journals;
}
#endif

}  // namespace

class DocumentsFolderTest : public QObject {
  Q_OBJECT

 private slots:
#ifdef _WIN32
  void isTheShellsDocumentsAsQtFindsIt() {
    std::optional<std::filesystem::path> desktop = SystemEnvironment().documentsFolder();
    QVERIFY(desktop);
    QCOMPARE(Named(desktop->make_preferred()), Named(QtDocumentsFolder()));
  }
#else
  void desktopAndCliNameOneFolder_data() {
    QTest::addColumn<int>("environment");
    for (std::size_t i = 0; i < std::size(kDocumentsEnvironments); ++i) {
      QTest::newRow(kDocumentsEnvironments[i].name) << static_cast<int>(i);
    }
  }
  void desktopAndCliNameOneFolder() {
    QFETCH(int, environment);
    const DocumentsEnvironment& given = kDocumentsEnvironments[environment];
    QTemporaryDir scratch;
    const AppliedDocumentsEnvironment applied(given, ToPath(scratch.path()));

    const std::optional<std::filesystem::path> desktop = SystemEnvironment().documentsFolder();
    QCOMPARE(Named(desktop), Named(applied.Expected()));
    // A device that is not there: tavio-cli still writes its journal line.
    QProcess cli;
    cli.start(QStringLiteral(TAVIO_CLI_PATH), {QStringLiteral("info"), QStringLiteral("--device"),
                                               scratch.filePath(QStringLiteral("nessuna-porta"))});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 1);
    QCOMPARE(JournalsIn(ToPath(scratch.path())),
             desktop ? QStringList{Named(JournalFileIn(*desktop))} : QStringList{});
    if (given.asQt) {
      QCOMPARE(Named(desktop), Named(QtDocumentsFolder()));
    }
  }
#endif
};

QTEST_GUILESS_MAIN(DocumentsFolderTest)
#include "DocumentsFolderTest.moc"
