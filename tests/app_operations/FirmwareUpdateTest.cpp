// Firmware update: the whole set, a missing file, and "Chiudi" at once.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>

#include "app/AggiornaFW.h"
#include "app/CommandIds.h"
#include "app/StallProbe.h"
#include "base/PathText.h"
#include "operations/FirmwareFiles.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/app_operations/UiScript.h"

namespace tavio::test {
namespace {

// Writes the script files into the program folder, all but `missing`;
// returns their bytes by name.
std::map<std::string, std::string> WriteFirmwareFiles(const std::filesystem::path& folder,
                                                      std::string_view missing = {}) {
  // Sizes start at 1200 and grow by 900 a file (1200, 2100, 3000, ...), so no two files share a
  // byte count and a size logged or sent for the wrong file shows up in the comparisons.
  std::map<std::string, std::string> files;
  unsigned seed = 7;
  std::size_t size = 1200;
  for (const FirmwareFile& file : FirmwareFiles) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
      seed = seed * 1103515245u + 12345u;  // every byte value, CR, LF and NUL included
      // Bits 16 to 23 are taken because the low bits of such a generator repeat after a few steps.
      // The unsigned arithmetic wraps by definition, so each run writes the same bytes.
      byte = static_cast<char>(seed >> 16);
    }
    size += 900;
    // Skipped only after the generator and the size have moved on, so the other files get the same
    // bytes and sizes whichever one is left out.
    if (file.name == missing) {
      continue;
    }
    // Binary mode keeps CR and LF as they are. The temporary stream is closed at the end of the
    // statement, so the file is complete before the tool reads it; the bytes are moved into the
    // map only after that.
    std::ofstream(folder / file.name, std::ios::binary) << bytes;
    files.emplace(file.name, std::move(bytes));
  }
  return files;
}

// What the dialog showed at one refresh of its log.
struct Snapshot {
  QString log;
  int progress;
  bool updateEnabled;
  bool closeEnabled;
};

// Notes every refresh of the firmware dialog's log, with the progress bar and
// the buttons as they were then.
void WatchDialog(CAggiornaFW* dialog, std::vector<Snapshot>& snapshots) {
  auto* log = ControlOf<QPlainTextEdit>(dialog, 1033);
  auto* bar = dialog->findChild<QProgressBar*>();
  auto* update = ControlOf<QPushButton>(dialog, 1);
  auto* close = ControlOf<QPushButton>(dialog, 2);
  // The widget pointers are captured by value, but `snapshots` by reference, so the vector must
  // outlive the dialog. With the dialog as the connection's context, the connection ends when the
  // dialog is destroyed.
  QObject::connect(log, &QPlainTextEdit::textChanged, dialog, [=, &snapshots] {
    snapshots.push_back(
        Snapshot{log->toPlainText(), bar->value(), update->isEnabled(), close->isEnabled()});
  });
}

// Empty parts are skipped because a log that ends in a newline would otherwise yield an empty last
// line: "a\nb\n" gives "b". An empty log gives an empty string.
QString LastLine(const QString& log) {
  const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return lines.isEmpty() ? QString() : lines.back();
}

const QString kReadyLog = QStringLiteral(
    "Tavio pronto per l'aggiornamento firmware.\nPremere \"Aggiorna FW\" per continuare\n");
const SeenMessage kQuestion = Question(L"Vuoi davvero eseguire l'aggiornamento firmware?");

// The script is started before the Trigger because its steps run while the Trigger is still busy
// with the dialog. They only collect values; the checks follow once the Trigger has returned, when
// the dialog can no longer be asked.
TEST(FirmwareUpdateTest, UploadsTheFiveFilesWithProgressAndStartsTheScriptAgain) {
  ToolUnderTest tool;
  const auto files = WriteFirmwareFiles(tool.ProgramFolder());
  // Queued ahead, since the question comes up inside the Trigger below.
  tool.AnswerNext(kIdYes);

  QString title;
  QString logOnOpening;
  std::vector<bool> buttonsOnOpening;
  std::string modeOnOpening;
  std::vector<Snapshot> snapshots;
  QString finalLog;
  std::vector<bool> buttonsAtEnd;
  int progressAtEnd = -1;
  int progressLength = -1;
  std::string modeAtEnd;
  std::size_t sentBeforeClosing = 0;

  UiScript operatorSteps;
  operatorSteps
      .Then(
          "the firmware dialog", [] { return ActiveDialog<CAggiornaFW>(); },
          [&] {
            auto* dialog = ActiveDialog<CAggiornaFW>();
            title = dialog->windowTitle();
            logOnOpening = ControlOf<QPlainTextEdit>(dialog, 1033)->toPlainText();
            buttonsOnOpening = {ControlOf<QPushButton>(dialog, 1)->isEnabled(),
                                ControlOf<QPushButton>(dialog, 2)->isEnabled()};
            modeOnOpening = tool.SimState("mode");
            // Connected before the click, or the first lines of the upload's log would be missed.
            WatchDialog(dialog, snapshots);
            ControlOf<QPushButton>(dialog, 1)->click();
          })
      .Then(
          "the upload's end",
          [] {
            // "Chiudi" is enabled on opening too. It marks the end here only because the click in
            // the step before has disabled it for the upload.
            auto* dialog = ActiveDialog<CAggiornaFW>();
            return dialog != nullptr && ControlOf<QPushButton>(dialog, 2)->isEnabled();
          },
          [&] {
            auto* dialog = ActiveDialog<CAggiornaFW>();
            finalLog = ControlOf<QPlainTextEdit>(dialog, 1033)->toPlainText();
            buttonsAtEnd = {ControlOf<QPushButton>(dialog, 1)->isEnabled(),
                            ControlOf<QPushButton>(dialog, 2)->isEnabled()};
            progressAtEnd = dialog->findChild<QProgressBar*>()->value();
            progressLength = dialog->findChild<QProgressBar*>()->maximum();
            modeAtEnd = tool.SimState("mode");
            // "Aggiorna FW" works once per opening, Enter included.
            dialog->accept();
            // Counted after the repeated accept() and before the click on "Chiudi", so that the
            // later comparison of the two counts covers closing alone.
            sentBeforeClosing = tool.Commands().size();
            ControlOf<QPushButton>(dialog, 2)->click();
          });
  operatorSteps.Start();
  tool.Trigger(kCmdFirmwareUpdate);

  // Stops the test here if a step never ran: the values below would still be the initial ones, and
  // their failures would hide the real cause.
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  EXPECT_EQ(title, QStringLiteral("Aggiornamento firmware"));
  EXPECT_EQ(logOnOpening, kReadyLog);
  EXPECT_EQ(buttonsOnOpening, (std::vector<bool>{true, true}));
  EXPECT_EQ(modeOnOpening, "at");

  QString expectedLog = QStringLiteral("Aggiornamento firmware:\n");
  // The script is stopped first, then comes one write command per file, in the order of
  // FirmwareFiles, and last the command that starts the script again.
  std::vector<std::string> expectedCommands{"vivo\r", "watchdog\r", "stop\r"};
  std::size_t total = 0;
  for (const FirmwareFile& file : FirmwareFiles) {
    // The size comes from the bytes really written. The first file has 1200, so its log line says
    // "(1200 bytes)" and its command ends in ",1200,1\r"; the sum of the sizes is the length
    // expected of the bar.
    const std::size_t size = files.at(std::string(file.name)).size();
    total += size;
    expectedLog += QStringLiteral("Invio file <%1> (%2 bytes) in corso ...\n")
                       .arg(QString::fromUtf8(file.name.data(), file.name.size()))
                       .arg(size);
    expectedCommands.push_back("AT#wscript=\"" + std::string(file.name) + "\"," +
                               std::to_string(size) + ",1\r");
  }
  expectedLog +=
      QStringLiteral("Ripristino modo Script\nAggiornamento firmware eseguito con successo\n");
  expectedCommands.push_back("AT#execscr\r");
  EXPECT_EQ(finalLog, expectedLog);
  EXPECT_EQ(buttonsAtEnd, (std::vector<bool>{false, true}));
  EXPECT_EQ(progressLength, static_cast<int>(total));
  EXPECT_EQ(progressAtEnd, static_cast<int>(total));
  EXPECT_EQ(modeAtEnd, "script");
  EXPECT_EQ(tool.Commands(), expectedCommands);
  EXPECT_EQ(tool.Commands().size(), sentBeforeClosing) << "nothing is sent on closing";
  EXPECT_EQ(Seen(tool.Messages()), std::vector<SeenMessage>{kQuestion});
  // Reads each file back from the simulator and compares it byte for byte, which the command list
  // cannot show since it holds no file bodies.
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(tool.Sim().ReadStateFile(name), bytes) << name;
  }

  // As each file is announced, the bar stands at the bytes of the files
  // before it, and both buttons are disabled.
  std::size_t before = 0;
  // With the sizes above, the bar must stand at 0 for the first file, at 1200 for the second and
  // at 3300 (1200 + 2100) for the third.
  for (const FirmwareFile& file : FirmwareFiles) {
    const QString announced = QStringLiteral("Invio file <%1>")
                                  .arg(QString::fromUtf8(file.name.data(), file.name.size()));
    // Looks for the first refresh whose newest line is the announcement. Searching the whole log
    // would also match later refreshes, where the line is still present further up.
    const auto seen = std::find_if(snapshots.begin(), snapshots.end(), [&](const Snapshot& s) {
      return LastLine(s.log).startsWith(announced);
    });
    // Must stop the test when nothing was found, since `seen` is dereferenced next.
    ASSERT_NE(seen, snapshots.end()) << file.name;
    EXPECT_EQ(seen->progress, static_cast<int>(before)) << file.name;
    EXPECT_FALSE(seen->updateEnabled || seen->closeEnabled) << file.name;
    before += files.at(std::string(file.name)).size();
  }
}

// At line speed a 30 KB file takes close to three seconds and each file is
// followed by a one-second pause: the window must be served throughout, and
// the bar moves within the file as its bytes go out.
TEST(FirmwareUpdateTest, TheWindowIsServedThroughoutAPacedUpload) {
  constexpr std::size_t kLargeFile = 30 * 1024;
  ToolUnderTest tool({"--paced"});
  for (const FirmwareFile& file : FirmwareFiles) {
    // Only the first file is large, enough to see the bar move within it; 200 bytes for the others
    // keep the paced run short.
    const std::size_t size = file.name == FirmwareFiles[0].name ? kLargeFile : 200;
    std::ofstream(tool.ProgramFolder() / file.name, std::ios::binary) << std::string(size, 'x');
  }
  tool.AnswerNext(kIdYes);

  StallProbe probe;
  std::vector<int> barValues;
  // Starts at -1 so that a script that never took the measurement is told apart from a real stall
  // of 0 ms.
  std::chrono::milliseconds longestStall{-1};
  QString finalLog;
  UiScript operatorSteps;
  operatorSteps
      .Then(
          "the firmware dialog", [] { return ActiveDialog<CAggiornaFW>(); },
          [&] {
            auto* dialog = ActiveDialog<CAggiornaFW>();
            QObject::connect(dialog->findChild<QProgressBar*>(), &QProgressBar::valueChanged,
                             dialog, [&](int value) { barValues.push_back(value); });
            // Restarted just before the click, so the time spent opening the dialog is not counted
            // as a stall of the upload.
            probe.Restart();
            ControlOf<QPushButton>(dialog, 1)->click();
          })
      .Then(
          "the upload's end",
          [] {
            auto* dialog = ActiveDialog<CAggiornaFW>();
            return dialog != nullptr && ControlOf<QPushButton>(dialog, 2)->isEnabled();
          },
          [&] {
            // Read before the log is fetched and the dialog closed, so neither counts towards the
            // upload's longest stall.
            longestStall = probe.Longest();
            auto* dialog = ActiveDialog<CAggiornaFW>();
            finalLog = ControlOf<QPlainTextEdit>(dialog, 1033)->toPlainText();
            ControlOf<QPushButton>(dialog, 2)->click();
          },
          std::chrono::seconds(90));
  operatorSteps.Start();
  tool.Trigger(kCmdFirmwareUpdate);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  EXPECT_EQ(LastLine(finalLog), QStringLiteral("Aggiornamento firmware eseguito con successo"));
  EXPECT_GE(longestStall.count(), 0);
  // The limit lies well under the one-second pause after each file, so a pause that blocked the
  // window's thread would fail here.
  EXPECT_LE(longestStall.count(), 500) << "the window went unserved for that long";
  // Only values strictly between 0 and 30720 count. The bar also reaches 30720 when the first file
  // is complete and goes beyond it with the later files, which would prove nothing about movement
  // inside a file.
  EXPECT_TRUE(std::any_of(barValues.begin(), barValues.end(), [&](int value) {
    return value > 0 && value < static_cast<int>(kLargeFile);
  })) << "the bar moves within the first file";
}

// The first two files exist, so the test also shows that the whole set is looked for before the
// first one is sent.
TEST(FirmwareUpdateTest, AMissingThirdFileIsReportedBeforeAnythingIsSent) {
  ToolUnderTest tool;
  WriteFirmwareFiles(tool.ProgramFolder(), FirmwareFiles[2].name);
  tool.AnswerNext(kIdYes);
  bool dialogOpened = false;
  UiScript watch;
  // This step is not expected to run. If the dialog opens after all, it is noted and closed, so
  // that the Trigger returns and the test fails instead of hanging.
  watch.Then(
      "no firmware dialog", [] { return ActiveDialog<CAggiornaFW>(); },
      [&] {
        dialogOpened = true;
        ActiveDialog<CAggiornaFW>()->done(QDialog::Rejected);
      });
  watch.Start();

  tool.Trigger(kCmdFirmwareUpdate);

  const std::wstring path = PathToWide(FirmwareFilePath(tool.ProgramFolder(), FirmwareFiles[2]));
  // Exactly two messages, in this order. The blank at the end of the caption "Attenzione " is part
  // of the comparison.
  EXPECT_EQ(Seen(tool.Messages()),
            (std::vector<SeenMessage>{
                kQuestion, SeenMessage{L"Errore apertura file <" + path + L">", L"Attenzione ",
                                       QMessageBox::Warning, QMessageBox::Ok}}));
  EXPECT_FALSE(dialogOpened);
  EXPECT_TRUE(tool.Commands().empty());
  EXPECT_TRUE(tool.BusyBoxes().empty());
  // The script was never stopped, so the module needs no restart.
  EXPECT_EQ(tool.SimState("mode"), "script");
  for (const FirmwareFile& file : FirmwareFiles) {
    EXPECT_EQ(tool.Sim().ReadStateFile(std::string(file.name)), "") << file.name;
  }
}

// Closing without an upload must still undo the "stop" sent on opening, or the module would be
// left in AT mode.
TEST(FirmwareUpdateTest, ChiudiRightAfterOpeningStartsTheScriptAgain) {
  ToolUnderTest tool;
  WriteFirmwareFiles(tool.ProgramFolder());
  tool.AnswerNext(kIdYes);
  std::vector<Snapshot> snapshots;
  UiScript operatorSteps;
  operatorSteps.Then(
      "the firmware dialog", [] { return ActiveDialog<CAggiornaFW>(); },
      [&] {
        auto* dialog = ActiveDialog<CAggiornaFW>();
        WatchDialog(dialog, snapshots);
        ControlOf<QPushButton>(dialog, 2)->click();
      });
  operatorSteps.Start();

  tool.Trigger(kCmdFirmwareUpdate);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  ASSERT_FALSE(snapshots.empty());
  // The restart is logged below the opening text, which must still be there unchanged.
  EXPECT_EQ(snapshots.back().log, kReadyLog + QStringLiteral("Ripristino modo Script\n"));
  EXPECT_FALSE(ActiveDialog<CAggiornaFW>());
  // The sequence that opens the dialog is followed directly by the restart, with no write command
  // between them.
  EXPECT_EQ(tool.Commands(),
            (std::vector<std::string>{"vivo\r", "watchdog\r", "stop\r", "AT#execscr\r"}));
  EXPECT_EQ(Seen(tool.Messages()), std::vector<SeenMessage>{kQuestion});
  EXPECT_EQ(tool.SimState("mode"), "script");
}

}  // namespace
}  // namespace tavio::test
