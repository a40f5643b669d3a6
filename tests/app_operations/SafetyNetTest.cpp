// The safety net of the device operations that overwrite the device: the
// copy of its configuration kept first, the review of what a send changes,
// and the journal; against the simulator at the device's speed.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string_view>

#include "app/AggiornaFW.h"
#include "app/CommandIds.h"
#include "app/DatiGenerali.h"
#include "app/Differenze.h"
#include "app/Info.h"
#include "app/MainFrame.h"
#include "app/QtText.h"
#include "base/CodePage.h"
#include "config/ConfigDocument.h"
#include "config/ConfigText.h"
#include "config/ToolSettings.h"
#include "operations/FirmwareFiles.h"
#include "operations/OperationJournal.h"
#include "operations/SafetyNet.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/app_operations/UiScript.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// Names for the bool arguments of ToolUnderTest, which takes the copy first and the review second;
// swapped values would still compile.
constexpr bool kBackupOn = true;
constexpr bool kBackupOff = false;
constexpr bool kReviewOn = true;
constexpr bool kReviewOff = false;

// The text with "\r\n" line ends, as put into the simulator's config.txt and as a send must leave
// it there. A configuration that cannot be formatted gives an empty string.
std::string ConfigBytes(const ConfigData& data) {
  ConfigText text;
  return FormatConfigText(data, text) ? std::string(text.Text()) : std::string();
}

// What the tool holds after start-up: File > Nuovo.
ConfigData DefaultConfiguration() {
  ConfigData data;
  SetDefaults(data);
  return data;
}

// Differs from the defaults in the POD code, which the copy's file name starts with, and in two
// callers, which the review cases replace.
ConfigData DeviceConfiguration() {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = L"IT001E12345678";
  data.Callers = L"3331112222;3334445555";
  return data;
}

// The file read-config saves for `data` (File > Salva after the read).
std::string SavedBytes(const ConfigData& data, const fs::path& scratch) {
  ConfigDocument document;
  document.Data = data;
  const fs::path file = scratch / "saved-by-read-config.txt";
  // SaveAs returns something that tests true on an error, hence EXPECT_FALSE. ConfigBytes could
  // not stand in for the saved file, whose lines end in "\r\r\n" and not in "\r\n".
  EXPECT_FALSE(document.SaveAs(file));
  return ReadAll(file);
}

// The error_code keeps a backup folder that is missing, or that is really a file, from throwing:
// the loop then has nothing to visit and the result is empty, which the tests that expect no copy
// rely on.
std::vector<fs::path> Backups(const ToolUnderTest& tool) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(BackupFolderIn(tool.DocumentsFolder()), error)) {
    files.push_back(entry.path());
  }
  // The order of a directory listing is unspecified; sorting makes the result the same on each
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

// The journal's lines after its header.
std::vector<std::string> JournalOf(const ToolUnderTest& tool) {
  return JournalLines(JournalFileIn(tool.DocumentsFolder()));
}

// What reading the device's configuration sends. One such read serves both the copy and the
// review, so it comes once before a send even with both switched on.
const std::vector<std::string> kReadSequence{"vivo\r", "config\r"};

// The write command carries the byte count of the formatted text: 300 bytes would give
// "AT#wscript=\"config.txt\",300\r". Unlike the firmware's command, it has no ",1" at the end. The
// text itself is not in the list, so tests compare it through the simulator's config.txt.
std::vector<std::string> SendSequence(const ConfigData& sent) {
  return {"vivo\r", "watchdog\r", "stop\r",
          "AT#wscript=\"config.txt\"," + std::to_string(ConfigBytes(sent).size()) + "\r",
          "AT#execscr\r"};
}

// `first` is taken by value, so the append works on a copy and the shared kReadSequence stays as
// it is.
std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// What the review dialog showed.
struct Review {
  // Plain copies of what the widgets held, because the checks run after the dialog has gone.
  QString caption;
  QString summary;
  bool tableShown = false;
  std::vector<std::vector<QString>> rows;
  bool cancelIsDefault = false;
  bool wraps = false;
  bool aRowTakesSeveralLines = false;
};

// Must be called while the dialog is on screen: isVisible() of the table is true only when its
// window is shown as well, and the row heights are those of the live layout.
Review Read(CDifferenze* dialog) {
  Review review;
  review.caption = dialog->windowTitle();
  review.summary = StaticText(dialog, CDifferenze::kSummaryId);
  auto* table = ControlOf<QTableWidget>(dialog, CDifferenze::kTableId);
  review.tableShown = table->isVisible();
  review.wraps = table->wordWrap();
  for (int row = 0; row < table->rowCount(); ++row) {
    // The columns are the field's label, the value on the device and the value to be sent.
    review.rows.push_back(
        {table->item(row, 0)->text(), table->item(row, 1)->text(), table->item(row, 2)->text()});
    // A row counts as several lines when it is higher than twice the font. With a font height of
    // 16, a row of 24 is one line with its margins and a row of 48 is more than one. A single such
    // row sets the flag for good.
    review.aRowTakesSeveralLines =
        review.aRowTakesSeveralLines || table->rowHeight(row) > 2 * table->fontMetrics().height();
  }
  // Button 2 is the one that cancels and button 1 the one that sends. Both are checked, so that
  // Enter cannot send by accident.
  review.cancelIsDefault = ControlOf<QPushButton>(dialog, 2)->isDefault() &&
                           !ControlOf<QPushButton>(dialog, 1)->isDefault();
  return review;
}

struct ReviewCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must differ from the other cases.
  std::string name;
  // Changes the configuration to be sent.
  std::function<void(ConfigData&)> edit;
  // The rows the review must show, in order. An empty list means that the table is hidden and the
  // summary says there is no difference.
  std::vector<std::vector<QString>> rows;
  bool wrapped = false;  // a value too long for one line of its cell
};
// Found by GoogleTest through argument-dependent lookup; a failed case is then reported by its
// name and not as a dump of its bytes.
void PrintTo(const ReviewCase& c, std::ostream* out) {
  *out << c.name;
}

// Long enough to need several lines in its cell. The row is compared with the whole text, "$POD",
// "$OUT" and "$IN" included, so neither a shortened nor a filled-in message would pass.
const std::wstring kLongReply(
    L"Distacco eseguito sul punto di fornitura $POD: uscita $OUT, ingresso $IN; per il "
    L"ripristino inviare il comando di ripristino dal numero abilitato. Ripetere se necessario.");

class SendReviewTest : public ::testing::TestWithParam<ReviewCase> {};

// The copy is kept, the changes are shown, and "Invia" sends: the device
// sees the read's sequence, then the send's own sequence unchanged.
TEST_P(SendReviewTest, KeepsTheDeviceConfigurationShowsTheChangesAndSendsOnInvia) {
  ToolUnderTest tool({}, kBackupOn);
  const ConfigData device = DeviceConfiguration();
  // Puts the configuration on the simulated device before the operation starts, which is where the
  // read finds it.
  std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << ConfigBytes(device);
  // The edit is applied to the device's own configuration, so the two differ only in what the case
  // changes.
  ConfigData toSend = device;
  GetParam().edit(toSend);
  tool.App().Document().Data = toSend;

  Review review;
  std::size_t sentBeforeReview = 0;
  // Starts as true, the value that fails, so that a step that never looked cannot pass as a good
  // result.
  bool busyBoxDuringReview = true;
  UiScript operatorSteps;
  operatorSteps.Then(
      "the review", [] { return ActiveDialog<CDifferenze>(); },
      [&] {
        auto* dialog = ActiveDialog<CDifferenze>();
        review = Read(dialog);
        sentBeforeReview = tool.Commands().size();
        busyBoxDuringReview = tool.App().Front().BusyBox() != nullptr;
        ControlOf<QPushButton>(dialog, 1)->click();
      });
  operatorSteps.Start();
  tool.Trigger(kCmdSendConfiguration);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  EXPECT_EQ(review.caption, QStringLiteral("Invio configurazione"));
  EXPECT_EQ(review.rows, GetParam().rows);
  EXPECT_EQ(review.tableShown, !GetParam().rows.empty());
  if (GetParam().rows.empty()) {
    EXPECT_TRUE(review.summary.startsWith(QStringLiteral("Nessuna differenza")))
        << review.summary.toStdString();
  }
  EXPECT_TRUE(review.cancelIsDefault);
  EXPECT_TRUE(review.wraps);
  EXPECT_EQ(review.aRowTakesSeveralLines, GetParam().wrapped);
  // When the review opens, only the two commands of the read have gone out: nothing that changes
  // the device is sent before the operator agrees.
  EXPECT_EQ(sentBeforeReview, kReadSequence.size());
  EXPECT_FALSE(busyBoxDuringReview) << "the busy box stands aside while the operator looks";

  EXPECT_EQ(tool.Commands(), Joined(kReadSequence, SendSequence(toSend)));
  EXPECT_EQ(Seen(tool.Messages()),
            std::vector<SeenMessage>{Information(L"Invio configurazione eseguito con successo")});
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), ConfigBytes(toSend));

  const std::vector<fs::path> backups = Backups(tool);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0].filename().string().starts_with("IT001E12345678_"))
      << backups[0].filename();
  // The copy must hold what the device had before the send, not the configuration that replaced
  // it.
  EXPECT_EQ(ReadAll(backups[0]), SavedBytes(device, tool.DocumentsFolder()));

  const std::vector<std::string> journal = JournalOf(tool);
  ASSERT_EQ(journal.size(), 1u);
  // The fields from the port on are port, POD code, SIM number, operation, outcome and the copy's
  // file name. The POD is that of the configuration sent; the SIM number is empty because no
  // information was read in this run.
  EXPECT_NE(journal[0].find("\"COM1\";\"" + WideToUtf8(toSend.PodCode) +
                            "\";\"\";\"Invio dati configurazione\";\"Invio configurazione "
                            "eseguito con successo\";\"" +
                            backups[0].filename().string() + "\""),
            std::string::npos)
      << journal[0];
}

// The last argument names the instances after the cases, for instance
// "Cases/SendReviewTest.<test>/OneField".
INSTANTIATE_TEST_SUITE_P(
    Cases, SendReviewTest,
    ::testing::Values(
        ReviewCase{"NoDifference", [](ConfigData&) {}, {}},
        ReviewCase{"OneField",
                   [](ConfigData& data) { data.Callers = L"3339998888"; },
                   {{QStringLiteral("Chiamanti abilitati (CLI)"),
                     QStringLiteral("3331112222;3334445555"), QStringLiteral("3339998888")}}},
        ReviewCase{"ALongMessageWhole",
                   [](ConfigData& data) { data.DisconnectReply = kLongReply; },
                   {{QStringLiteral("Risposta DISTACCO"),
                     ToQString(DeviceConfiguration().DisconnectReply), ToQString(kLongReply)}},
                   true}),
    [](const auto& info) { return info.param.name; });

// The copy is made before the review opens, so cancelling there leaves it in place, while the
// device, still in script mode, has only been read.
TEST(SafetyNetTest, AnnullaSendsNothingMoreButKeepsTheCopy) {
  ToolUnderTest tool({}, kBackupOn);
  const ConfigData device = DeviceConfiguration();
  std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << ConfigBytes(device);
  // The document holds the start-up defaults apart from this code, so the review has differences
  // to show.
  tool.App().Document().Data.PodCode = L"IT001E00000000";

  UiScript operatorSteps;
  operatorSteps.Then(
      "the review", [] { return ActiveDialog<CDifferenze>(); },
      [] { ControlOf<QPushButton>(ActiveDialog<CDifferenze>(), 2)->click(); });
  operatorSteps.Start();
  tool.Trigger(kCmdSendConfiguration);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  EXPECT_EQ(tool.Commands(), kReadSequence);
  EXPECT_TRUE(tool.Messages().empty());
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), ConfigBytes(device));
  EXPECT_EQ(tool.SimState("mode"), "script");
  EXPECT_EQ(Backups(tool).size(), 1u);
  // The busy box steps aside for the review and must not come back, or stay behind, once the send
  // has been called off.
  EXPECT_EQ(tool.App().Front().BusyBox(), nullptr);
  const std::vector<std::string> journal = JournalOf(tool);
  ASSERT_EQ(journal.size(), 1u);
  // A cancelled send is journalled too, with an outcome of its own that says nothing was sent.
  EXPECT_NE(journal[0].find("\"Annullato dopo il confronto: nulla inviato\""), std::string::npos)
      << journal[0];
}

struct FailedBackupCase {
  std::string name;
  int answer;
  // The complete list of commands expected in the run, the failed read included.
  std::vector<std::string> sent;
};
void PrintTo(const FailedBackupCase& c, std::ostream* out) {
  *out << c.name;
}

class FailedBackupTest : public ::testing::TestWithParam<FailedBackupCase> {};

// A device whose configuration cannot be read: the operator is asked, No
// by default; No ends the send, Yes sends as without the copy.
TEST_P(FailedBackupTest, TheOperatorIsAskedAndObeyed) {
  ToolUnderTest tool({"--error", "config"}, kBackupOn);
  // Kept to prove that after No the device still holds the same bytes, whatever the simulator
  // started with.
  const std::string before = tool.Sim().ReadStateFile("config.txt");
  const ConfigData toSend = DeviceConfiguration();
  tool.App().Document().Data = toSend;
  bool busyBoxDuringQuestion = true;
  // The handler is set before the Trigger and looks at the busy box at the moment the question is
  // put, which could not be found out afterwards.
  tool.OnMessage([&](const MessageBoxRequest&) {
    busyBoxDuringQuestion = tool.App().Front().BusyBox() != nullptr;
  });

  tool.AnswerNext(GetParam().answer);
  tool.Trigger(kCmdSendConfiguration);

  ASSERT_FALSE(tool.Messages().empty());
  const MessageBoxRequest& question = tool.Messages().front();
  EXPECT_EQ(Seen(question), Question(std::wstring(kBackupReadFailed)));
  EXPECT_NE(question.flags & kMbDefButton2, 0u) << "No must be the default";
  EXPECT_FALSE(busyBoxDuringQuestion);
  EXPECT_EQ(tool.Commands(), GetParam().sent);
  EXPECT_TRUE(Backups(tool).empty());
  // No step presses "Invia" here, and still the Yes case must run to its end: with nothing read
  // from the device there is nothing to compare, so the send goes on without a review.
  if (GetParam().answer == kIdYes) {
    EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), ConfigBytes(toSend));
    EXPECT_EQ(Seen(tool.Messages()).back(),
              Information(L"Invio configurazione eseguito con successo"));
  } else {
    EXPECT_EQ(tool.Messages().size(), 1u);
    EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), before);
  }
  // One line whichever answer was given.
  EXPECT_EQ(JournalOf(tool).size(), 1u);
}

// The Yes case expects the failed read followed by the full send of DeviceConfiguration(), the
// same value the test puts into the document.
INSTANTIATE_TEST_SUITE_P(
    Answers, FailedBackupTest,
    ::testing::Values(FailedBackupCase{"NoSendsNothingMore", kIdNo, kReadSequence},
                      FailedBackupCase{"YesSendsWithoutCopy", kIdYes,
                                       Joined(kReadSequence, SendSequence(DeviceConfiguration()))}),
    [](const auto& info) { return info.param.name; });

TEST(SafetyNetTest, ABackupThatCannotBeWrittenAsksTheSameWay) {
  ToolUnderTest tool({}, kBackupOn);
  // Only the parent folder is made. The next line puts a file at the backup folder's own path, so
  // that the folder cannot be created and the copy has nowhere to go.
  fs::create_directories(tool.DocumentsFolder() / "Tavio");
  std::ofstream(BackupFolderIn(tool.DocumentsFolder())) << "a file where the folder should be";

  tool.AnswerNext(kIdNo);
  tool.Trigger(kCmdSendConfiguration);

  ASSERT_EQ(tool.Messages().size(), 1u);
  // Only the beginning and the end of the text are compared; what stands between them is left
  // open.
  EXPECT_TRUE(tool.Messages()[0].text.starts_with(L"Impossibile salvare la copia di sicurezza"));
  EXPECT_TRUE(tool.Messages()[0].text.ends_with(L"Proseguire senza copia di sicurezza?"));
  // The read itself worked and only the writing failed, so both commands of the read are listed,
  // and nothing after them since the answer was No.
  EXPECT_EQ(tool.Commands(), kReadSequence);
}

// Off, the device sees exactly the operation's own sequence; the choice is kept.
// (The review is a setting of its own, off here.)
TEST(SafetyNetTest, TheItemTurnsTheCopyOffAndIsRemembered) {
  // With the review on, the configuration would be read even without the copy, and the plain send
  // sequence expected below would not hold.
  ToolUnderTest tool({}, kBackupOn, kReviewOff);
  QAction* item = tool.App().MainWindow()->Action(kCmdBackupBeforeWrite);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isCheckable());
  EXPECT_TRUE(item->isChecked());

  tool.Trigger(kCmdBackupBeforeWrite);
  EXPECT_FALSE(item->isChecked());
  // Reads the stored setting and not the menu item, which shows that the choice was written at
  // once and not only on exit.
  EXPECT_FALSE(ReadBackupBeforeWriteSetting());
  tool.Trigger(kCmdSendConfiguration);
  // The list covers the whole run, so it also shows that switching the item sent nothing.
  EXPECT_EQ(tool.Commands(), SendSequence(tool.App().Document().Data));
  EXPECT_TRUE(Backups(tool).empty());

  tool.Trigger(kCmdBackupBeforeWrite);
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(ReadBackupBeforeWriteSetting());
}

TEST(SafetyNetTest, FactoryResetKeepsACopyAfterTheQuestion) {
  ToolUnderTest tool({}, kBackupOn);
  const ConfigData device = DeviceConfiguration();
  std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << ConfigBytes(device);

  tool.AnswerNext(kIdYes);
  tool.Trigger(kCmdFactoryDefaults);

  // "vivo" comes twice: once for the read that makes the copy, and once for the reset, whose own
  // sequence stays as it is without a copy.
  EXPECT_EQ(tool.Commands(),
            (std::vector<std::string>{"vivo\r", "config\r", "vivo\r", "azzeraconf\r"}));
  EXPECT_EQ(Seen(tool.Messages()).back(),
            Information(L"Ripristino configurazione di fabbrica eseguita con successo"));
  const std::vector<fs::path> backups = Backups(tool);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadAll(backups[0]), SavedBytes(device, tool.DocumentsFolder()));

  // File > "Apri copia di sicurezza ..." starts in the backup folder and
  // opens the copy as any configuration file.
  QString startFolder;
  // The handler stands in for the operator and must be set before the Trigger. It notes the folder
  // before it selects a file, since the selection might change the dialog's directory.
  tool.OnFileDialog([&](QFileDialog& dialog) {
    startFolder = dialog.directory().absolutePath();
    dialog.selectFile(ToQString(backups[0].wstring()));
    return static_cast<int>(QDialog::Accepted);
  });
  tool.Trigger(kCmdOpenBackup);
  EXPECT_EQ(ToPath(startFolder), BackupFolderIn(tool.DocumentsFolder()));
  // Full circle: the copy made from the device's reply opens as a configuration equal to the one
  // the device had before the reset.
  EXPECT_EQ(tool.App().Document().Data, device);
}

TEST(SafetyNetTest, FirmwareUpdateKeepsACopyBeforeStoppingTheScript) {
  ToolUnderTest tool({}, kBackupOn);
  // One byte a file is enough, because nothing is uploaded; the files must only exist, or the
  // update would end with the missing-file message before the dialog opens.
  for (const FirmwareFile& file : FirmwareFiles) {
    std::ofstream(tool.ProgramFolder() / std::string(file.name), std::ios::binary) << "x";
  }
  UiScript operatorSteps;
  operatorSteps.Then(
      "the firmware dialog", [] { return ActiveDialog<CAggiornaFW>(); },
      [] { ControlOf<QPushButton>(ActiveDialog<CAggiornaFW>(), 2)->click(); });
  operatorSteps.Start();
  tool.AnswerNext(kIdYes);
  tool.Trigger(kCmdFirmwareUpdate);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  // The copy's "vivo" and "config" come before "watchdog" and "stop": the running script answers
  // "config", so the copy has to be read while it still runs.
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "config\r", "vivo\r", "watchdog\r",
                                                       "stop\r", "AT#execscr\r"}));
  EXPECT_EQ(Backups(tool).size(), 1u);
}

// One line per operation, failures included, each with what the operator saw.
TEST(SafetyNetTest, TheJournalGetsALinePerOperation) {
  // Makes the simulator fail the log-clearing command, so that the three operations end in three
  // ways: done, failed and not confirmed.
  ToolUnderTest tool({"--error", "azzeralog"});
  UiScript operatorSteps;
  operatorSteps.Then(
      "the information dialog", [] { return ActiveDialog<CInfo>(); },
      [] { ControlOf<QPushButton>(ActiveDialog<CInfo>(), 2)->click(); });
  operatorSteps.Start();
  tool.Trigger(kCmdDeviceInfo);
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  tool.Trigger(kCmdClearLog);
  tool.AnswerNext(kIdNo);
  tool.Trigger(kCmdFactoryDefaults);

  const std::vector<std::string> journal = JournalOf(tool);
  ASSERT_EQ(journal.size(), 3u);
  // The number is written with an apostrophe before it, and the POD field is empty because reading
  // the information does not supply the code.
  EXPECT_NE(journal[0].find("\"COM1\";\"\";\"'+393330000000\";\"Lettura informazioni Tavio\";"
                            "\"Eseguito\";\"\""),
            std::string::npos)
      << journal[0];
  // The failure's line repeats the text of the message box. That is message 0, since the
  // information read before it put up a dialog of its own and no message.
  EXPECT_NE(journal[1].find("\"Azzera log\";\"" + WideToUtf8(tool.Messages()[0].text) + "\""),
            std::string::npos)
      << journal[1];
  EXPECT_NE(journal[2].find("\"Ripristino configurazione di fabbrica\";\"Non confermato\""),
            std::string::npos)
      << journal[2];
}

// Units provisioned one after another on one port: unit A's information
// read, A unplugged (it falls silent), unit B plugged in, a configuration
// sent to B. The tool learns that the unit may have changed from an exchange
// that got no answer, or from a POD code other than the one it knew; either
// way the send's line names the POD sent to B and not A's SIM number.
struct NextUnitCase {
  std::string name;
  // Simulator options, added to the end of unit A's line in the units file.
  std::string unitA;  // how A leaves
  // What the operator does on A after its information, and in the gap.
  std::function<void(ToolUnderTest&)> onA;
  std::function<void(ToolUnderTest&)> inTheGap;
  // The journal lines expected between the information read on A, which is common to both cases,
  // and the send to B.
  std::vector<std::string> linesBeforeTheSend;  // from the port on
};
void PrintTo(const NextUnitCase& c, std::ostream* out) {
  *out << c.name;
}
class NextUnitTest : public ::testing::TestWithParam<NextUnitCase> {};

// The configuration sent later carries a third POD code, so the journal can have got that code
// neither from unit A nor from what unit B held.
constexpr std::string_view kUnitAPod = "IT001E11111111";
constexpr std::string_view kUnitASim = "+393331111111";
constexpr std::string_view kUnitBPod = "IT001E22222222";
constexpr std::string_view kUnitBSim = "+393332222222";

// A journal line from its port on (without its times).
std::string FromThePort(const std::string& line) {
  // Cuts off the times, which differ on each run: a line such as <times>;"COM1";"";... is kept
  // from "COM1" on. A line without the port comes back whole, so it shows up as a difference and
  // is not lost.
  const std::size_t port = line.find("\"COM1\"");
  return port == std::string::npos ? line : line.substr(port);
}

std::string InfoLineOfA() {
  return "\"COM1\";\"\";\"'" + std::string(kUnitASim) +
         "\";\"Lettura informazioni Tavio\";\"Eseguito\";\"\"";
}

// Also what makes unit A's SIM number known to the tool. An ASSERT that fails in here leaves only
// this function, not the test that called it.
void ReadInformation(ToolUnderTest& tool) {
  UiScript operatorSteps;
  operatorSteps.Then(
      "the information dialog", [] { return ActiveDialog<CInfo>(); },
      [] { ControlOf<QPushButton>(ActiveDialog<CInfo>(), 2)->click(); });
  operatorSteps.Start();
  tool.Trigger(kCmdDeviceInfo);
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
}

TEST_P(NextUnitTest, TheSendToTheNextUnitNamesItsPodAndNotTheSimOfTheOneBefore) {
  TempDir folder("tavio-units");
  const fs::path unitsFile = folder.Path() / "units.txt";
  // One line of options per unit, in the order in which they are plugged in. The stream is closed
  // at the end of the statement, before the simulator is started with the file.
  std::ofstream(unitsFile) << "--pod " << kUnitAPod << " --number " << kUnitASim << " "
                           << GetParam().unitA << "\n"
                           << "--pod " << kUnitBPod << " --number " << kUnitBSim << " --gap 300\n";
  ToolUnderTest tool({"--units", unitsFile.string()});

  // The order is the point of the test: A's number is learnt first, then the case acts on A, then
  // in the silence, and only after B has been seen does the send follow.
  ReadInformation(tool);
  GetParam().onA(tool);
  GetParam().inTheGap(tool);
  UiScript bench;
  // Waits for the simulator's own log to report unit B. No operation is in progress here to keep
  // the script going, so RunUntilDone does it. The 20 seconds leave room for the case in which A
  // stays for 5000 ms.
  bench.Then(
      "unit B plugged in",
      [&] {
        return tool.Sim().ReadStateFile("units.log").find("unit 2 plugged in") != std::string::npos;
      },
      {}, std::chrono::seconds(20));
  bench.Start();
  bench.RunUntilDone();
  ASSERT_TRUE(bench.Finished()) << bench.Failure();

  ConfigData toB = DefaultConfiguration();
  toB.PodCode = L"IT001E00000042";
  tool.App().Document().Data = toB;
  tool.Trigger(kCmdSendConfiguration);

  ASSERT_FALSE(tool.Messages().empty());
  EXPECT_EQ(Seen(tool.Messages().back()),
            Information(L"Invio configurazione eseguito con successo"));
  // Each unit keeps its files in a folder of its own, so finding the text under "unit2" shows that
  // B received it.
  EXPECT_EQ(ReadAll(tool.Sim().StateDir() / "unit2" / "config.txt"), ConfigBytes(toB));
  std::vector<std::string> lines;
  for (const std::string& line : JournalOf(tool)) {
    lines.push_back(FromThePort(line));
  }
  std::vector<std::string> expected = GetParam().linesBeforeTheSend;
  // The information read on A is the first line in both cases, so it is put before the lines of
  // the case.
  expected.insert(expected.begin(), InfoLineOfA());
  // The SIM field must be empty: A's number no longer applies, and B's information was never read.
  expected.push_back(
      "\"COM1\";\"IT001E00000042\";\"\";\"Invio dati configurazione\";\"Invio configurazione "
      "eseguito con successo\";\"\"");
  EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bench, NextUnitTest,
    ::testing::Values(
        // A leaves after answering the "vivo" of the next command; the
        // operator's try in the silence gets no answer.
        NextUnitCase{"ATryInTheSilenceGetsNoAnswer",
                     "--unplug-after-vivo 1",
                     [](ToolUnderTest&) {},
                     [](ToolUnderTest& tool) { tool.Trigger(kCmdDeviceInfo); },
                     {"\"COM1\";\"\";\"\";\"Lettura informazioni Tavio\";\"Mancata risposta al "
                      "messaggio di lettura versione firmware\";\"\""}},
        // A's POD read too; A leaves with nothing asked of it, so only the
        // POD sent tells that B is another unit.
        NextUnitCase{"AnotherPodCode",
                     "--unplug-after-ms 5000",
                     [](ToolUnderTest& tool) {
                       // Reading the configuration opens its dialog, which has to be closed for
                       // the Trigger to return. The read makes A's POD code known, so that the
                       // different code sent later tells the units apart.
                       UiScript operatorSteps;
                       operatorSteps.Then(
                           "the configuration dialog", [] { return ActiveDialog<CDatiGenerali>(); },
                           [] {
                             ControlOf<QPushButton>(ActiveDialog<CDatiGenerali>(), 2)->click();
                           });
                       operatorSteps.Start();
                       tool.Trigger(kCmdReadConfiguration);
                       ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
                     },
                     [](ToolUnderTest&) {},
                     {"\"COM1\";\"" + std::string(kUnitAPod) + "\";\"'" + std::string(kUnitASim) +
                      "\";\"Lettura dati configurazione\";\"Eseguito\";\"\""}}),
    [](const auto& info) { return info.param.name; });

// The journal held open elsewhere (here: a folder in its place): the
// operator is told once in the run, in a message and in the status bar, and
// no line is lost; they are written with the first line that can be.
TEST(SafetyNetTest, AJournalThatCannotBeWrittenIsToldOnceAndLosesNoLine) {
  ToolUnderTest tool;
  const fs::path journal = JournalFileIn(tool.DocumentsFolder());
  // A folder at the journal's own path cannot be opened as a file, so each attempt to write a line
  // fails until it is removed.
  fs::create_directories(journal);
  // Counts afresh at each call, by the message text, since the reset's question is among the
  // messages as well.
  const auto warnings = [&tool] {
    return std::count_if(tool.Messages().begin(), tool.Messages().end(), [](const auto& message) {
      return message.text.find(L"Impossibile scrivere il registro delle operazioni") !=
             std::wstring::npos;
    });
  };
  // Two operations, two lines that cannot be written, but only one warning.
  for (int run = 0; run < 2; ++run) {
    tool.AnswerNext(kIdNo);
    tool.Trigger(kCmdFactoryDefaults);
  }
  EXPECT_EQ(warnings(), 1);
  // The status bar's label is found by its object name; the test depends on that name staying
  // "Notice".
  const auto* notice = tool.App().MainWindow()->findChild<QLabel*>(QStringLiteral("Notice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), QStringLiteral("Registro operazioni non scritto"));

  // Works only because the folder is empty. From here on the journal file can be created.
  fs::remove(journal);
  tool.AnswerNext(kIdNo);
  tool.Trigger(kCmdFactoryDefaults);
  EXPECT_EQ(warnings(), 1);
  const std::vector<std::string> lines = JournalOf(tool);
  // The two lines held back and the one of the third operation. If lines were dropped while the
  // journal was blocked, only one would be here.
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("\"Ripristino configurazione di fabbrica\";\"Non confermato\""),
              std::string::npos)
        << line;
  }
}

// The configuration changes while the device's copy is read (File > Nuovo
// runs in the operation's message drain): the review, the bytes sent and the
// journal's POD code are all the configuration as it was when "Invio" began.
TEST(SafetyNetTest, TheReviewShowsWhatIsSentWhenTheConfigurationChangesMeanwhile) {
  // The reply to "config" is held back for 1500 ms, which gives the first step time to act while
  // the read is still waiting.
  ToolUnderTest tool({"--delay-on", "config=1500"}, kBackupOn);
  const ConfigData device = DeviceConfiguration();
  std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << ConfigBytes(device);
  ConfigData toSend = device;
  toSend.PodCode = L"IT001E00000042";
  toSend.Callers = L"3339998888";
  tool.App().Document().Data = toSend;

  Review review;
  bool replacedDuringTheRead = false;
  UiScript operatorSteps;
  operatorSteps
      .Then(
          "the copy being read",
          [&] {
            // The exact list is the sign that the read is under way: "config" has gone out and
            // nothing has followed it.
            return tool.Commands() == std::vector<std::string>{"vivo\r", "config\r"};
          },
          [&] {
            // Runs File > Nuovo while the Trigger of the send has not yet returned, and so
            // replaces the document in the middle of the operation.
            tool.Trigger(kCmdFileNew);
            replacedDuringTheRead = tool.App().Document().Data != toSend;
          })
      .Then(
          "the review", [] { return ActiveDialog<CDifferenze>(); },
          [&] {
            review = Read(ActiveDialog<CDifferenze>());
            ControlOf<QPushButton>(ActiveDialog<CDifferenze>(), 1)->click();
          });
  operatorSteps.Start();
  tool.Trigger(kCmdSendConfiguration);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  // Without a real change of the document during the read, the checks below would pass and prove
  // nothing.
  ASSERT_TRUE(replacedDuringTheRead);
  // The right-hand values are those of `toSend`. Had the review read the document again, it would
  // show the defaults that File > Nuovo put there.
  EXPECT_EQ(review.rows,
            (std::vector<std::vector<QString>>{
                {QStringLiteral("Codice POD"), QStringLiteral("IT001E12345678"),
                 QStringLiteral("IT001E00000042")},
                {QStringLiteral("Chiamanti abilitati (CLI)"),
                 QStringLiteral("3331112222;3334445555"), QStringLiteral("3339998888")}}));
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), ConfigBytes(toSend));
  EXPECT_EQ(tool.Commands(), Joined(kReadSequence, SendSequence(toSend)));
  const std::vector<std::string> journal = JournalOf(tool);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find("\"IT001E00000042\""), std::string::npos) << journal[0];
}

// Yes to going on without a copy: the review says that none was kept, and
// the whole line is seen.
TEST(SafetyNetTest, AfterYesWithoutACopyTheReviewSaysNoneWasKept) {
  // The copy fails as in the test above, with a file at the backup folder's path, but the read
  // works, so there is still something to compare and the review opens.
  ToolUnderTest tool({}, kBackupOn);
  fs::create_directories(tool.DocumentsFolder() / "Tavio");
  std::ofstream(BackupFolderIn(tool.DocumentsFolder())) << "a file where the folder should be";
  tool.App().Document().Data.Callers = L"3339998888";

  Review review;
  bool summaryFits = false;
  UiScript operatorSteps;
  operatorSteps.Then(
      "the review", [] { return ActiveDialog<CDifferenze>(); },
      [&] {
        auto* dialog = ActiveDialog<CDifferenze>();
        review = Read(dialog);
        auto* summary = ControlOf<QLabel>(dialog, CDifferenze::kSummaryId);
        // Compares the height the wrapped text needs at the label's present width with the height
        // it has; a smaller label would cut off the end, where the sentence about the copy stands.
        summaryFits = summary->heightForWidth(summary->width()) <= summary->height();
        // Cancels, so the device has seen no more than the read.
        ControlOf<QPushButton>(dialog, 2)->click();
      });
  operatorSteps.Start();
  tool.AnswerNext(kIdYes);
  tool.Trigger(kCmdSendConfiguration);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  ASSERT_FALSE(tool.Messages().empty());
  EXPECT_TRUE(tool.Messages()[0].text.starts_with(L"Impossibile salvare la copia di sicurezza"));
  EXPECT_TRUE(Backups(tool).empty());
  EXPECT_FALSE(review.summary.contains(QStringLiteral("salvata nella copia di sicurezza")))
      << review.summary.toStdString();
  EXPECT_TRUE(review.summary.contains(
      QStringLiteral("Nessuna copia di sicurezza della configurazione attuale è stata salvata.")))
      << review.summary.toStdString();
  EXPECT_TRUE(summaryFits);
  EXPECT_EQ(tool.Commands(), kReadSequence);
}

struct SettingsCase {
  std::string name;
  bool copy;
  bool review;
};
void PrintTo(const SettingsCase& c, std::ostream* out) {
  *out << c.name;
}

class SafetySettingsTest : public ::testing::TestWithParam<SettingsCase> {};

// The copy and the review each work without the other; with both off the
// device sees exactly the send's own sequence.
TEST_P(SafetySettingsTest, EachWorksWithoutTheOther) {
  const SettingsCase& settings = GetParam();
  ToolUnderTest tool({}, settings.copy, settings.review);
  const ConfigData device = DeviceConfiguration();
  std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << ConfigBytes(device);
  ConfigData toSend = device;
  toSend.Callers = L"3339998888";
  tool.App().Document().Data = toSend;

  // Stays false when no review opens; this flag and not Finished() is checked, since in the cases
  // without a review the step has nothing to wait for.
  bool reviewed = false;
  Review review;
  UiScript operatorSteps;
  operatorSteps.Then(
      "the review", [] { return ActiveDialog<CDifferenze>(); },
      [&] {
        reviewed = true;
        review = Read(ActiveDialog<CDifferenze>());
        ControlOf<QPushButton>(ActiveDialog<CDifferenze>(), 1)->click();
      },
      std::chrono::minutes(10));
  // The step's limit of ten minutes is far longer than the send takes, so that waiting in vain for
  // a review does not count as a failure while the send is running.
  operatorSteps.Start();
  tool.Trigger(kCmdSendConfiguration);

  EXPECT_EQ(reviewed, settings.review);
  const std::vector<fs::path> backups = Backups(tool);
  EXPECT_EQ(backups.size(), settings.copy ? 1u : 0u);
  if (settings.review) {
    EXPECT_EQ(review.rows,
              (std::vector<std::vector<QString>>{{QStringLiteral("Chiamanti abilitati (CLI)"),
                                                  QStringLiteral("3331112222;3334445555"),
                                                  QStringLiteral("3339998888")}}));
    // The summary must end by saying what became of the copy, with its file name if there is one.
    // at() makes a missing copy fail the test with an exception instead of reading past the end,
    // as the size check above does not stop it.
    const QString copyText =
        settings.copy
            ? QStringLiteral(
                  "La configurazione attuale è stata salvata nella copia di sicurezza <%1>.")
                  .arg(ToQString(backups.at(0).filename().wstring()))
            : QStringLiteral(
                  "Nessuna copia di sicurezza della configurazione attuale è stata salvata.");
    EXPECT_TRUE(review.summary.endsWith(copyText)) << review.summary.toStdString();
  }
  // Either setting needs the device's configuration, so the read comes before the send if one of
  // them is on, and only once if both are.
  EXPECT_EQ(tool.Commands(), settings.copy || settings.review
                                 ? Joined(kReadSequence, SendSequence(toSend))
                                 : SendSequence(toSend));
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), ConfigBytes(toSend));
  EXPECT_EQ(Seen(tool.Messages()),
            std::vector<SeenMessage>{Information(L"Invio configurazione eseguito con successo")});
}

// All four combinations of the two settings.
INSTANTIATE_TEST_SUITE_P(Settings, SafetySettingsTest,
                         ::testing::Values(SettingsCase{"Both", kBackupOn, kReviewOn},
                                           SettingsCase{"CopyAlone", kBackupOn, kReviewOff},
                                           SettingsCase{"ReviewAlone", kBackupOff, kReviewOn},
                                           SettingsCase{"Neither", kBackupOff, kReviewOff}),
                         [](const auto& info) { return info.param.name; });

// "Mostra le modifiche prima di inviare" is its own item, on by default,
// and the choice is kept; the copy item is left as it was.
TEST(SafetyNetTest, TheReviewItemIsASettingOfItsOwnAndIsRemembered) {
  ToolUnderTest tool({}, kBackupOn, kReviewOn);
  QAction* item = tool.App().MainWindow()->Action(kCmdReviewBeforeSend);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isCheckable());
  EXPECT_TRUE(item->isChecked());

  // Triggering the item switches it. The copy's item and its stored setting are checked as well,
  // to catch the two settings sharing a state.
  tool.Trigger(kCmdReviewBeforeSend);
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(ReadReviewBeforeSendSetting());
  EXPECT_TRUE(tool.App().MainWindow()->Action(kCmdBackupBeforeWrite)->isChecked());
  EXPECT_TRUE(ReadBackupBeforeWriteSetting());

  tool.Trigger(kCmdReviewBeforeSend);
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(ReadReviewBeforeSendSetting());
}

// The device's configuration with what the tool does not know: a line of
// another key, a second POD code, bytes that are no character of the code
// page. The copy holds every byte of it, as received, with Save's line ends.
TEST(SafetyNetTest, TheCopyKeepsTheReplyAsReceived) {
  ToolUnderTest tool({}, kBackupOn);
  // Starts from a valid configuration and spoils it in places. If a key searched for below were
  // not in the text, find() would give npos and insert() would throw, so the test cannot go on
  // with an unchanged text.
  std::string held = ConfigBytes(DeviceConfiguration());
  // Put in before the "numeri =" line, each with its own line end: a key the tool does not know
  // and a second POD code.
  held.insert(held.find("numeri ="), "chiave futura =42\r\ncodice POD =IT001E99999999\r\n");
  // The inner search finds the key and the outer one the end of its line, so the bytes land at the
  // end of that value.
  held.insert(held.find("\r\n", held.find("comando distacco =")), "\x81\x8d\x8f");
  std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << held;

  tool.AnswerNext(kIdYes);
  tool.Trigger(kCmdFactoryDefaults);

  const std::vector<fs::path> backups = Backups(tool);
  ASSERT_EQ(backups.size(), 1u);
  // The name is taken from the first POD code in the text, not from the second.
  EXPECT_TRUE(backups[0].filename().string().starts_with("IT001E12345678_")) << backups[0];
  std::string expected;
  // Copies line by line and turns "\r\n" into "\r\r\n": "ab\r\n" becomes "ab\r\r\n". `held` must
  // end in "\r\n": otherwise the last search gives npos, npos + 2 wraps round to 1 and the loop
  // does not end.
  for (std::size_t start = 0; start < held.size();) {
    const std::size_t end = held.find("\r\n", start);
    expected += held.substr(start, end - start) + "\r\r\n";
    start = end + 2;
  }
  EXPECT_EQ(ReadAll(backups[0]), expected);
  EXPECT_EQ(Seen(tool.Messages()).back(),
            Information(L"Ripristino configurazione di fabbrica eseguita con successo"));
}

struct UnreadableCase {
  std::string name;
  unsigned command;
  // Decides between the two reactions: with the review on the operator is asked, with it off only
  // warned.
  bool review;
  int answer;  // to the question, when the review asks one
  std::vector<std::string> sent;
};
void PrintTo(const UnreadableCase& c, std::ostream* out) {
  *out << c.name;
}

class UnreadableReplyTest : public ::testing::TestWithParam<UnreadableCase> {};

// A reply that is not a configuration is kept all the same, and the operator
// is told so; a send whose changes cannot be shown asks first, No by default.
TEST_P(UnreadableReplyTest, IsKeptAndTheOperatorIsTold) {
  const UnreadableCase& c = GetParam();
  ToolUnderTest tool({}, kBackupOn, c.review);
  // The first line makes the text no configuration, but the second still has a POD code, from
  // which the copy takes its name.
  const std::string held = "configurazione interrotta\r\ncodice POD =IT001E12345678\r\n";
  std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << held;
  ConfigText heldText;
  heldText.Assign(held);
  ConfigData partial;
  // Parsed here as well to get the error number the tool's message is built with. The check after
  // it makes sure that the text really is refused; otherwise the test would cover the wrong path.
  const int error = ParseConfigText(heldText, partial);
  ASSERT_NE(error, 0);

  // The answer queued is for the first question that comes: the reset asks for its confirmation
  // before the copy is read, while a send asks only once the reply has proved unreadable.
  if (c.command == kCmdFactoryDefaults) {
    tool.AnswerNext(kIdYes);
  } else {
    tool.AnswerNext(c.answer);
  }
  tool.Trigger(c.command);

  const std::vector<fs::path> backups = Backups(tool);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0].filename().string().starts_with("IT001E12345678_")) << backups[0];
  EXPECT_EQ(ReadAll(backups[0]), "configurazione interrotta\r\r\ncodice POD =IT001E12345678\r\r\n");
  // The expected text comes from the same function the tool uses, so the wording and the file name
  // are checked separately below; comparing the two alone would not notice a wrong text.
  const std::wstring told = NotAConfigurationText(error, backups[0], c.review);
  EXPECT_NE(told.find(L"La risposta del Tavio non è una configurazione che il programma può "
                      L"aprire"),
            std::wstring::npos);
  EXPECT_NE(told.find(backups[0].filename().wstring()), std::wstring::npos);
  const std::vector<SeenMessage> seen = Seen(tool.Messages());
  const SeenMessage expected = c.review ? Question(told) : Warning(told);
  // Searched for among all messages, since the reset's question and the final success message may
  // stand around it.
  EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end());
  EXPECT_EQ(tool.Commands(), c.sent);
}

// The send that goes on after Yes carries the start-up defaults, because the test leaves the
// document alone. It needs no click on "Invia", as there are no differences to show.
INSTANTIATE_TEST_SUITE_P(
    Operations, UnreadableReplyTest,
    ::testing::Values(UnreadableCase{"FactoryResetGoesOn",
                                     kCmdFactoryDefaults,
                                     kReviewOff,
                                     kIdYes,
                                     {"vivo\r", "config\r", "vivo\r", "azzeraconf\r"}},
                      UnreadableCase{"SendWithReviewStopsOnNo", kCmdSendConfiguration, kReviewOn,
                                     kIdNo, kReadSequence},
                      UnreadableCase{"SendWithReviewGoesOnOnYes", kCmdSendConfiguration, kReviewOn,
                                     kIdYes,
                                     Joined(kReadSequence, SendSequence(DefaultConfiguration()))}),
    [](const auto& info) { return info.param.name; });

struct AtModeCase {
  std::string name;
  int answer;
  std::vector<std::string> sent;
};
void PrintTo(const AtModeCase& c, std::ostream* out) {
  *out << c.name;
}

class FirmwareInAtModeTest : public ::testing::TestWithParam<AtModeCase> {};

// A module left in AT mode by an upload that stopped half-way: the copy
// step does not start its script; the operator is asked (No by default), and
// on Yes the update's own sequence follows unchanged.
TEST_P(FirmwareInAtModeTest, TheCopyIsNotReadByStartingTheScript) {
  // Starts the simulated module in AT mode, with its script not running.
  ToolUnderTest tool({"--at-mode"}, kBackupOn);
  for (const FirmwareFile& file : FirmwareFiles) {
    std::ofstream(tool.ProgramFolder() / std::string(file.name), std::ios::binary) << "x";
  }
  UiScript operatorSteps;
  // The dialog opens only after Yes. After No the script has no step at all and counts as
  // finished, so the ASSERT below holds in both cases.
  if (GetParam().answer == kIdYes) {
    operatorSteps.Then(
        "the firmware dialog", [] { return ActiveDialog<CAggiornaFW>(); },
        [] { ControlOf<QPushButton>(ActiveDialog<CAggiornaFW>(), 2)->click(); });
  }
  operatorSteps.Start();
  // Two questions come in this order: whether to update, answered Yes in both cases, and then
  // whether to go on without a copy, answered as the case says.
  tool.AnswerNext(kIdYes);
  tool.AnswerNext(GetParam().answer);
  tool.Trigger(kCmdFirmwareUpdate);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  ASSERT_GE(tool.Messages().size(), 2u);
  // Message 0 is the update's own question, so the one about the missing copy is message 1.
  EXPECT_EQ(Seen(tool.Messages()[1]), Question(std::wstring(kBackupInAtMode)));
  EXPECT_NE(tool.Messages()[1].flags & kMbDefButton2, 0u) << "No must be the default";
  EXPECT_EQ(tool.Commands(), GetParam().sent);
  EXPECT_TRUE(Backups(tool).empty());
  if (GetParam().answer == kIdNo) {
    // After No the module must be as it was found: a script started just to read the copy would
    // show here as "script".
    EXPECT_EQ(tool.SimState("mode"), "at");
    const std::vector<std::string> journal = JournalOf(tool);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_NE(journal[0].find("\"Interrotto: nessuna copia di sicurezza\""), std::string::npos)
        << journal[0];
  }
}

// The first "vivo" belongs to the copy step, which ends there. After Yes the update sends its own
// "vivo" and then "AT", with no "watchdog" or "stop" since no script is running; "AT#execscr"
// comes from closing the dialog.
INSTANTIATE_TEST_SUITE_P(Answers, FirmwareInAtModeTest,
                         ::testing::Values(AtModeCase{"NoSendsNothingMore", kIdNo, {"vivo\r"}},
                                           AtModeCase{
                                               "YesGoesOnAsWithoutTheCopy",
                                               kIdYes,
                                               {"vivo\r", "vivo\r", "AT\r", "AT#execscr\r"}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavio::test
