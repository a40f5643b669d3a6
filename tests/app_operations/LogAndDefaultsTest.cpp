// The command log (read and clear), factory defaults and device information.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/CommandIds.h"
#include "app/DatiGenerali.h"
#include "app/Info.h"
#include "app/LogCmd.h"
#include "app/QtText.h"
#include "config/ConfigText.h"
#include "operations/DeviceSession.h"
#include "operations/SafetyNet.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/app_operations/UiScript.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// Reads the log through its menu command; the text the log dialog showed.
std::wstring ReadLogDialogText(ToolUnderTest& tool, QString* shown = nullptr) {
  // Marks that no dialog came. An empty string could not do so, because it is the right result for
  // a cleared log.
  std::wstring text = L"<no dialog>";
  UiScript operatorSteps;
  operatorSteps.Then(
      "the log dialog", [] { return ActiveDialog<CLogCmd>(); },
      [&] {
        auto* dialog = ActiveDialog<CLogCmd>();
        // Copied while the dialog exists; it is closed at the end of this step.
        text = dialog->m_logText;
        if (shown != nullptr) {
          *shown = dialog->m_logEdit->toPlainText();
        }
        ControlOf<QPushButton>(dialog, 2)->click();
      });
  // Started before the command, because Trigger does not return until the dialog has been closed,
  // and this script is what closes it.
  operatorSteps.Start();
  tool.Trigger(kCmdReadLog);
  // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros return without a value and do not
  // compile in a function that returns one.
  EXPECT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  return text;
}

TEST(CommandLogTest, ReadShowsTheDeviceLogAndClearEmptiesIt) {
  ToolUnderTest tool;
  // Read before the command runs, so the expected text does not come from the tool itself.
  const std::string deviceLog = tool.Sim().ReadStateFile("log.txt");
  ASSERT_FALSE(deviceLog.empty());

  QString shown;
  const std::wstring text = ReadLogDialogText(tool, &shown);
  // The reply's final "OK" line is not shown; the log lines are, each ended by CR LF.
  EXPECT_EQ(text, std::wstring(deviceLog.begin(), deviceLog.end()));
  // The edit control's text has LF where the device's log has CR LF.
  EXPECT_EQ(shown, QString::fromStdString(deviceLog).replace(QStringLiteral("\r\n"), "\n"));
  EXPECT_TRUE(tool.Messages().empty());
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "log\r"}));

  tool.Trigger(kCmdClearLog);
  EXPECT_EQ(Seen(tool.Messages()),
            std::vector<SeenMessage>{Information(L"Azzeramento log eseguito con successo")});
  EXPECT_EQ(tool.Sim().ReadStateFile("log.txt"), "");
  EXPECT_EQ(tool.Commands().back(), "azzeralog\r");

  // A cleared log still opens the dialog, with no text in it.
  EXPECT_EQ(ReadLogDialogText(tool), L"");
}

// Binary mode gives the bytes as they lie on the disk; text mode on Windows would hide the
// difference between LF and CR LF that the callers check.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<fs::path> Backups(const ToolUnderTest& tool) {
  std::vector<fs::path> files;
  std::error_code error;
  // With the error code given, a folder that does not exist yields an empty range instead of an
  // exception. That is the normal case when no copy was made.
  for (const auto& entry : fs::directory_iterator(BackupFolderIn(tool.DocumentsFolder()), error)) {
    files.push_back(entry.path());
  }
  // A directory is listed in no fixed order, so the paths are sorted to give callers the same
  // result each time.
  std::sort(files.begin(), files.end());
  return files;
}

// A log with what a copy must not lose: a byte that is no character of the
// code page, an accented letter of it, a line ended by LF alone, an empty line.
const std::string kDeviceLog =
    "01/03/2024 08:15:02 SMS da +393331234567: DISTACCO utenza IT001E00000001\r\n"
    "01/03/2024 08:15:03 DISTACCO eseguito \x8d\n"
    "\r\n"
    "02/03/2024 17:40:11 SMS da +393331234567: RIPRISTINO citt\xe0\r\n";

const std::vector<std::string> kClearSequence{"vivo\r", "azzeralog\r"};
// The copy opens with its own "vivo", so a clear with the copy on sends four commands: vivo, log,
// vivo, azzeralog.
const std::vector<std::string> kLogCopySequence{"vivo\r", "log\r"};

// The first list is taken by value and extended, so the shared constants stay as they are.
std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct ClearCopyCase {
  std::string name;
  // Goes to ToolUnderTest as the setting that switches the copy on or off.
  bool copy;
};
void PrintTo(const ClearCopyCase& c, std::ostream* out) {
  *out << c.name;
}

class ClearLogCopyTest : public ::testing::TestWithParam<ClearCopyCase> {};

// With the copy on, the log is read and kept as the device sent it before
// "azzeralog"; off, the device sees exactly the clear's own sequence.
TEST_P(ClearLogCopyTest, KeepsTheLogFirstOnlyWhenTheCopyIsOn) {
  ToolUnderTest tool({}, GetParam().copy);
  // The state folder belongs to the simulator, so the log can be put there only once the tool
  // exists, and it must be there before the command.
  std::ofstream(tool.Sim().StateDir() / "log.txt", std::ios::binary) << kDeviceLog;

  tool.Trigger(kCmdClearLog);

  EXPECT_EQ(Seen(tool.Messages()),
            std::vector<SeenMessage>{Information(L"Azzeramento log eseguito con successo")});
  EXPECT_EQ(tool.Sim().ReadStateFile("log.txt"), "");
  const std::vector<fs::path> backups = Backups(tool);
  // With the copy off the clear is the same for the operator, so the message and the emptied log
  // are checked above for both cases and only the rest differs.
  if (!GetParam().copy) {
    EXPECT_EQ(tool.Commands(), kClearSequence);
    EXPECT_TRUE(backups.empty());
    return;
  }
  EXPECT_EQ(tool.Commands(), Joined(kLogCopySequence, kClearSequence));
  // Stops the test here if there is no copy, since the lines below read the first entry.
  ASSERT_EQ(backups.size(), 1u);
  // No POD code known yet in this run.
  EXPECT_TRUE(std::regex_match(backups[0].filename().string(),
                               std::regex(R"(senza-POD_log_\d{8}-\d{6}\.txt)")))
      << backups[0];
  // The copy must equal the log byte for byte, with its lone LF, its empty line and the byte 0x8d;
  // what "Salva ..." writes is tidied instead.
  EXPECT_EQ(ReadAll(backups[0]), kDeviceLog);
}

INSTANTIATE_TEST_SUITE_P(Settings, ClearLogCopyTest,
                         ::testing::Values(ClearCopyCase{"CopyOn", true},
                                           ClearCopyCase{"CopyOff", false}),
                         [](const auto& info) { return info.param.name; });

// Once this run has read the device's POD code, the copy is named by it.
TEST(ClearLogCopyTest, IsNamedByThePodCodeKnownToTheRun) {
  ToolUnderTest tool({}, true);
  // Starts from the defaults and changes only the POD code, so the simulator holds a whole
  // configuration that the tool can read.
  ConfigData device;
  SetDefaults(device);
  device.PodCode = L"IT001E12345678";
  ConfigText text;
  ASSERT_TRUE(FormatConfigText(device, text));
  std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << text.Text();
  UiScript operatorSteps;
  operatorSteps.Then(
      "the configuration dialog", [] { return ActiveDialog<CDatiGenerali>(); },
      [] { ControlOf<QPushButton>(ActiveDialog<CDatiGenerali>(), 2)->click(); });
  // The configuration dialog holds up the read command until it is closed, so the step that closes
  // it is set up first.
  operatorSteps.Start();
  tool.Trigger(kCmdReadConfiguration);
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  // The copy can take its name from the code only if the read has put it into the document, so
  // this is settled before the clear.
  ASSERT_EQ(tool.App().Document().Data.PodCode, L"IT001E12345678");

  tool.Trigger(kCmdClearLog);

  const std::vector<fs::path> backups = Backups(tool);
  ASSERT_EQ(backups.size(), 1u);
  // Only the start of the name is compared, because the rest depends on the time of the run.
  EXPECT_TRUE(backups[0].filename().string().starts_with("IT001E12345678_log_")) << backups[0];
  EXPECT_EQ(tool.Sim().ReadStateFile("log.txt"), "");
}

struct UnreadableLogCase {
  std::string name;
  // The button the operator chooses, kIdYes or kIdNo.
  int answer;
  // The commands expected in all, the failed attempt to read the log included.
  std::vector<std::string> sent;
};
void PrintTo(const UnreadableLogCase& c, std::ostream* out) {
  *out << c.name;
}

class UnreadableLogTest : public ::testing::TestWithParam<UnreadableLogCase> {};

// A log that cannot be read for the copy: the operator is asked, No by
// default; No leaves the log on the device, Yes clears it without a copy.
TEST_P(UnreadableLogTest, TheOperatorIsAskedAndObeyed) {
  // The simulator is told to fail the "log" command, and the copy is on, so the clear meets the
  // failure before it has erased anything.
  ToolUnderTest tool({"--error", "log"}, true);
  std::ofstream(tool.Sim().StateDir() / "log.txt", std::ios::binary) << kDeviceLog;
  // Starts as true, so the check below also fails if the handler never ran.
  bool busyBoxDuringQuestion = true;
  tool.OnMessage([&](const MessageBoxRequest&) {
    busyBoxDuringQuestion = tool.App().Front().BusyBox() != nullptr;
  });

  tool.AnswerNext(GetParam().answer);
  tool.Trigger(kCmdClearLog);

  // Guards front() in the lines below.
  ASSERT_FALSE(tool.Messages().empty());
  EXPECT_EQ(Seen(tool.Messages().front()), Question(std::wstring(kLogBackupReadFailed)));
  // The default button is not among the fields that SeenMessage compares, so it is looked up in
  // the request's own flags.
  EXPECT_NE(tool.Messages().front().flags & kMbDefButton2, 0u) << "No must be the default";
  // The busy box must be gone by the time the operator has to answer.
  EXPECT_FALSE(busyBoxDuringQuestion);
  EXPECT_EQ(tool.Commands(), GetParam().sent);
  EXPECT_TRUE(Backups(tool).empty());
  // After Yes the clear goes on as usual, and its success message follows the question.
  if (GetParam().answer == kIdYes) {
    EXPECT_EQ(tool.Sim().ReadStateFile("log.txt"), "");
    EXPECT_EQ(Seen(tool.Messages()).back(), Information(L"Azzeramento log eseguito con successo"));
  } else {
    // After No the question is the only message: the tool reports neither success nor failure, and
    // the log is still there byte for byte.
    EXPECT_EQ(tool.Messages().size(), 1u);
    EXPECT_EQ(tool.Sim().ReadStateFile("log.txt"), kDeviceLog);
  }
}

// No ends after the failed read, with two commands sent; Yes goes on with the clear's own two,
// which makes four.
INSTANTIATE_TEST_SUITE_P(
    Answers, UnreadableLogTest,
    ::testing::Values(UnreadableLogCase{"NoClearsNothing", kIdNo, kLogCopySequence},
                      UnreadableLogCase{"YesClearsWithoutCopy", kIdYes,
                                        Joined(kLogCopySequence, kClearSequence)}),
    [](const auto& info) { return info.param.name; });

// "Salva ..." keeps what the dialog shows, starting in the Documents folder,
// in the code page of the configuration files with CR LF; a file that cannot
// be written is told.
TEST(CommandLogTest, SalvaKeepsWhatTheDialogShows) {
  ToolUnderTest tool;
  std::ofstream(tool.Sim().StateDir() / "log.txt", std::ios::binary) << kDeviceLog;
  const fs::path saved = tool.DocumentsFolder() / "altrove" / "log-cabina.txt";
  // Creates "altrove" for the two good files. The folder "manca" is left out on purpose, and that
  // is what makes the third save fail.
  fs::create_directories(saved.parent_path());
  const fs::path edited = saved.parent_path() / "log-modificato.txt";
  const fs::path unwritable = tool.DocumentsFolder() / "manca" / "log.txt";

  std::vector<QString> startFolders;
  std::vector<QFileDialog::AcceptMode> modes;
  // Shared between the script and the file dialog's handler: the step sets it before each click,
  // and the handler reads it when the dialog opens.
  fs::path answer;
  tool.OnFileDialog([&](QFileDialog& dialog) {
    // Noted before the handler changes the folder, so it is the one the tool itself chose.
    startFolders.push_back(dialog.directory().absolutePath());
    modes.push_back(dialog.acceptMode());
    // Typed in the Documents folder (a missing folder's name included).
    dialog.setDirectory(ToQString(tool.DocumentsFolder().wstring()));
    dialog.selectFile(ToQString(answer.wstring()));
    return static_cast<int>(QDialog::Accepted);
  });
  UiScript operatorSteps;
  operatorSteps.Then(
      "the log dialog", [] { return ActiveDialog<CLogCmd>(); },
      [&] {
        auto* dialog = ActiveDialog<CLogCmd>();
        auto* save = ControlOf<QPushButton>(dialog, CLogCmd::kSaveButtonId);
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->text(), QStringLiteral("Salva ..."));
        answer = saved;
        save->click();
        // The second save must write this text, which shows that the control's present content is
        // saved and not the log as it was read.
        dialog->m_logEdit->setPlainText(QStringLiteral("riga cambiata\nseconda riga"));
        answer = edited;
        save->click();
        answer = unwritable;
        save->click();
        ControlOf<QPushButton>(dialog, 2)->click();
      });
  operatorSteps.Start();
  tool.Trigger(kCmdReadLog);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  // One file dialog for each of the three clicks; this also guards the element accesses below.
  ASSERT_EQ(startFolders.size(), 3u);
  EXPECT_EQ(ToPath(startFolders[0]), tool.DocumentsFolder());
  EXPECT_EQ(modes[0], QFileDialog::AcceptSave);
  // The device's lines, each ended by CR LF, without the empty line; the
  // accented letter as the configuration files hold it.
  EXPECT_EQ(ReadAll(saved),
            "01/03/2024 08:15:02 SMS da +393331234567: DISTACCO utenza IT001E00000001\r\n"
            "01/03/2024 08:15:03 DISTACCO eseguito \x8d\r\n"
            "02/03/2024 17:40:11 SMS da +393331234567: RIPRISTINO citt\xe0\r\n");
  // The line end inside the text becomes CR LF, and none is added after the last line, because the
  // text had none there.
  EXPECT_EQ(ReadAll(edited), "riga cambiata\r\nseconda riga");
  EXPECT_FALSE(fs::exists(unwritable));
  // Three saves and one message: a save that works says nothing, and only the unwritable file is
  // reported.
  EXPECT_EQ(Seen(tool.Messages()),
            std::vector<SeenMessage>{Warning(
                L"Impossibile salvare il log nel file <" +
                ToWString(QDir::toNativeSeparators(ToQString(unwritable.wstring()))) + L">")});
}

TEST(FactoryDefaultsTest, NoSendsNothingAndYesRestoresTheFactoryConfiguration) {
  ToolUnderTest tool;
  // The simulator starts with the factory configuration, so it is kept here before the next lines
  // overwrite it.
  const std::string factory = tool.Sim().ReadStateFile("config.txt");
  const std::string custom = "codice POD =IT001E99\r\nnumeri =333\r\n";
  std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << custom;
  const SeenMessage question =
      Question(L"Vuoi davvero ripristinare la configurazione di fabbrica?");

  tool.AnswerNext(kIdNo);
  tool.Trigger(kCmdFactoryDefaults);
  EXPECT_EQ(Seen(tool.Messages()), std::vector<SeenMessage>{question});
  // After No the device is not even greeted: no "vivo", no busy box, and the changed configuration
  // stays.
  EXPECT_TRUE(tool.Commands().empty());
  EXPECT_TRUE(tool.BusyBoxes().empty());
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), custom);

  tool.AnswerNext(kIdYes);
  tool.Trigger(kCmdFactoryDefaults);
  // The list keeps the messages of the whole test, so the question appears twice: once from the No
  // above and once from the Yes.
  EXPECT_EQ(Seen(tool.Messages()),
            (std::vector<SeenMessage>{
                question, question,
                Information(L"Ripristino configurazione di fabbrica eseguita con successo")}));
  // The list holds the Yes run alone, since the No before it sent nothing.
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "azzeraconf\r"}));
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), factory);
}

TEST(DeviceInfoTest, ShowsTheFirmwareVersionAndTheSimNumber) {
  // The options fix what the simulator answers, so the texts expected below do not depend on its
  // defaults.
  ToolUnderTest tool({"--firmware", "Tavio FW 2.05 prova", "--number", "+393471234567"});

  std::wstring firmware;
  std::wstring number;
  QString firmwareShown;
  QString numberShown;
  UiScript operatorSteps;
  operatorSteps.Then(
      "the information dialog", [] { return ActiveDialog<CInfo>(); },
      [&] {
        auto* dialog = ActiveDialog<CInfo>();
        // The fields and labels are copied while the dialog is open, because the checks come after
        // it has closed.
        firmware = dialog->m_firmware;
        number = dialog->m_simNumber;
        firmwareShown = StaticText(dialog, 1031);
        numberShown = StaticText(dialog, 1032);
        ControlOf<QPushButton>(dialog, 2)->click();
      });
  operatorSteps.Start();
  tool.Trigger(kCmdDeviceInfo);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  // The whole reply, line ends and all; the control's one line shows its first.
  EXPECT_TRUE(firmware.starts_with(L"Tavio FW 2.05 prova\r\n"))
      << QString::fromStdWString(firmware).toStdString();
  EXPECT_TRUE(firmwareShown.startsWith(QStringLiteral("Tavio FW 2.05 prova\n")));
  EXPECT_EQ(number, L"+393471234567");
  EXPECT_EQ(numberShown, QStringLiteral("+393471234567"));
  // The session keeps the number with its quotes, although the dialog shows it without them.
  EXPECT_EQ(tool.App().Session()->SimNumberText, L"\"+393471234567\"");
  EXPECT_TRUE(tool.Messages().empty());
  // The version is asked before the number, after a single "vivo" for both.
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "firmware\r", "numero\r"}));
}

}  // namespace
}  // namespace tavio::test
