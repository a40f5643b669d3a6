/*
 * Drives the firmware update at two levels: FirmwareUpdate directly, through the calls its dialog
 * would make, and OnFirmwareUpdate as entered from the main window. Script files are written to a
 * temporary folder, the fake link answers each send, and RecordingView writes what the dialog
 * would show into the same timeline as the link's commands, so their relative order is checked
 * too. The fixtures rely on base class order: the folders must exist before DeviceFixture receives
 * their path.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "operations/FirmwareUpdate.h"
#include "tests/operations/DeviceFixture.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

const std::string kQuestion = Message(0x24, L"Vuoi davvero eseguire l'aggiornamento firmware?");
const std::string kBusyAt =
    "busy text: Impostazione Tavio in modalità AT\\nAggiornamento firmware ...";
const std::string kReadyLog =
    "log =Tavio pronto per l'aggiornamento firmware.\\r\\nPremere \"Aggiorna FW\" per "
    "continuare\\r\\n";

// The script files, each with a size worth checking: an empty one and one
// that fills the buffer exactly.
const std::string kFiles[][2] = {
    {"unit_f.pyo", std::string("\x01\x02\x00\xFF", 4) + "abcdef"},
    {"unit_io.pyo", ""},
    {"unit_sms.pyo", std::string(1234, 's')},
    {"unit_gsm.pyo", std::string(kBufferSize, 'g')},
    {"unit_run.pyo", "run"},
};

// The size appears twice: as announced to the device in the command and as counted in the body
// sent. For "unit_run.pyo" and 3 the line holds ",3,1" and ends in "body=3".
std::string SendLine(const std::string& name, std::size_t size) {
  return "InviaFileBin AT#wscript=\"" + name + "\"," + std::to_string(size) +
         ",1\\r timeout=10 expected=>>> kept body=" + std::to_string(size);
}

// The firmware dialog, recorded into the timeline; log changes show as the
// text added ("log +") or the whole new text ("log =").
class RecordingView final : public FirmwareView {
 public:
  explicit RecordingView(Timeline& timeline) : timeline_(timeline) {}
  // Each call brings the whole log, so the added part is worked out against the text seen last:
  // after "ab", a log of "abc" is recorded as "log +c".
  void RefreshLog(const std::wstring& log) override {
    // Every string starts with the empty one, so without the second test the first log would be
    // recorded as an addition.
    if (log.starts_with(shown_) && !shown_.empty()) {
      timeline_.push_back("log +" + Escaped(std::wstring_view(log).substr(shown_.size())));
    } else {
      timeline_.push_back("log =" + Escaped(log));
    }
    shown_ = log;
  }
  void EnableButtons(bool update, bool close) override {
    timeline_.push_back(std::string("buttons update=") + (update ? "on" : "off") +
                        " close=" + (close ? "on" : "off"));
  }
  void EndDialog() override { timeline_.push_back("end dialog"); }
  void Progress(const FirmwareProgress& p) override {
    timeline_.push_back("progress " + std::to_string(p.filesSent) + "/" +
                        std::to_string(p.fileCount) + " " + std::string(p.fileName) + " " +
                        std::to_string(p.fileBytes));
  }

 private:
  Timeline& timeline_;
  // The log as last recorded. Clearing the timeline does not reset it, so later additions still
  // show as "log +".
  std::wstring shown_;
};

// A base class rather than a member of the fixtures, so that the files are on disk before
// DeviceFixture is constructed with the folder's path.
class ScriptFolder {
 protected:
  ScriptFolder() {
    for (const auto& [name, bytes] : kFiles) {
      Write(name, bytes);
    }
  }
  void Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the bytes from being translated as line ends, which would change the sizes
    // under test. The temporary stream closes at the end of the statement, so the file is complete
    // on return.
    std::ofstream(folder.Path() / name, std::ios::binary) << bytes;
  }
  std::wstring PathOf(const std::string& name) { return PathToWide(folder.Path() / name); }

  TempDir folder{"tavio-firmware"};
};

class FirmwareTest : public ScriptFolder, public DeviceFixture {
 protected:
  // Bases are constructed in the order they are listed, so folder is ready when its path is passed
  // on here.
  FirmwareTest() : DeviceFixture(folder.Path()) { update.AttachView(view); }

  // Declared before update, so the view is destroyed after the object it is attached to.
  RecordingView view{timeline};
  FirmwareUpdate update{session};
};

// The upload up to and including the restart of the script.
Lines UploadLines() {
  // "log =" because the upload starts a new log instead of adding to the ready text.
  Lines lines = {"buttons update=off close=off", "log =Aggiornamento firmware:\\r\\n"};
  std::size_t sent = 0;
  for (const auto& [name, bytes] : kFiles) {
    lines.push_back("log +Invio file <" + name + "> (" + std::to_string(bytes.size()) +
                    " bytes) in corso ...\\r\\n");
    lines.push_back(SendLine(name, bytes.size()));
    // Progress is reported after the send and counts from 1: the first file has 4 + 6 bytes and
    // gives "progress 1/5 unit_f.pyo 10".
    lines.push_back("progress " + std::to_string(++sent) + "/5 " + name + " " +
                    std::to_string(bytes.size()));
    // The pause follows every file, the last one included, so it also separates that file from the
    // restart.
    lines.push_back("pause 1000");
  }
  lines.push_back("log +Ripristino modo Script\\r\\n");
  // The restart clears the exchange buffer first, unlike the file sends, which are expected as
  // "kept".
  lines.push_back(kExecScrCleared);
  // Only closing is possible again; the update button stays off after the upload, whether or not
  // the restart worked.
  lines.push_back("buttons update=off close=on");
  return lines;
}

// One reply for each of the five files and a sixth for the restart, whose result the caller picks.
Replies UploadReplies(int restartResult) {
  return {{kLinkDone, "OK"}, {kLinkDone, "OK"}, {kLinkDone, "OK"},
          {kLinkDone, "OK"}, {kLinkDone, "OK"}, {restartResult, "--->start"}};
}

TEST_F(FirmwareTest, UploadsTheFiveFilesWholeInOrderAndStartsTheScript) {
  DirtyBuffer();
  update.OnInitDialog();
  Script(UploadReplies(kLinkDone));

  update.OnUpdateFirmware();
  EXPECT_EQ(timeline, Join({{kReadyLog},
                            UploadLines(),
                            {"log +Aggiornamento firmware eseguito con successo\\r\\n"}}));
  ASSERT_EQ(link.Calls().size(), 7u);  // the first left the buffer dirty
  // Call 0 is the one from DirtyBuffer(), so file i is call i + 1; the seventh call is the
  // restart.
  for (std::size_t i = 0; i < 5; ++i) {
    // The timeline holds only sizes. Comparing the bodies also catches a file cut at its zero
    // byte, which unit_f.pyo has as its third byte.
    EXPECT_EQ(link.Calls()[i + 1].body, kFiles[i][1]) << kFiles[i][0];
  }
  EXPECT_EQ(update.State(), FirmwareState::Finished);
  EXPECT_FALSE(update.RestoreOnClose());

  // Closing after a finished upload sends nothing; the button works once.
  timeline.clear();
  EXPECT_TRUE(update.OnCancel());
  // Called a second time to show that a finished update cannot be started again: no log line, no
  // button change, no command.
  update.OnUpdateFirmware();
  EXPECT_TRUE(timeline.empty());
}

// Where the program folder is root's, the files may come from the user's own
// folder: only when the program folder lacks one, and the log says so. The
// device sees the same sequence either way.
struct EmptyProgramFolder {
  // Held in a base of its own for the same reason as the script folder: DeviceFixture needs the
  // path in its constructor.
  TempDir programFolder{"tavio-program"};
};

class FirmwareFromUserFolder : public ScriptFolder,
                               public EmptyProgramFolder,
                               public DeviceFixture {
 protected:
  FirmwareFromUserFolder() : DeviceFixture(programFolder.Path()) {
    session.SetUserFirmwareFolder(folder.Path());
  }
};

TEST_F(FirmwareFromUserFolder, TakenWhenTheProgramFolderLacksAFileAndLogged) {
  // Four of five in the program folder are not enough.
  std::ofstream(programFolder.Path() / "unit_f.pyo", std::ios::binary) << "old";
  FirmwareUpdate update(session);
  RecordingView view(timeline);
  update.AttachView(view);
  EXPECT_EQ(update.Folder(), folder.Path());
  DirtyBuffer();
  update.OnInitDialog();
  Script(UploadReplies(kLinkDone));
  update.OnUpdateFirmware();
  Lines expected = UploadLines();
  // Two lines come first, the buttons and the heading of the new log; the folder line goes in
  // after them and before the first file.
  expected.insert(expected.begin() + 2,
                  "log +File dalla cartella <" + WideToUtf8(PathToWide(folder.Path())) + ">\\r\\n");
  EXPECT_EQ(
      timeline,
      Join({{kReadyLog}, expected, {"log +Aggiornamento firmware eseguito con successo\\r\\n"}}));
  ASSERT_EQ(link.Calls().size(), 7u);  // the first left the buffer dirty
  for (std::size_t i = 0; i < 5; ++i) {
    // The bodies must be those of the user's folder: the "old" unit_f.pyo in the program folder is
    // never mixed in.
    EXPECT_EQ(link.Calls()[i + 1].body, kFiles[i][1]) << kFiles[i][0];
  }
}

TEST_F(FirmwareFromUserFolder, TheProgramFolderWinsWhenItHasAllFive) {
  for (const auto& [name, bytes] : kFiles) {
    // The prefix makes unit_gsm.pyo eight bytes larger than the buffer, yet the folder is still
    // chosen: what counts here is that all five files are present.
    std::ofstream(programFolder.Path() / name, std::ios::binary) << "program " << bytes;
  }
  EXPECT_EQ(session.FirmwareFolder(), programFolder.Path());
  FirmwareUpdate update(session);
  EXPECT_EQ(update.Folder(), programFolder.Path());
}

TEST_F(FirmwareFromUserFolder, NeitherCompleteNamesTheProgramFoldersFile) {
  // Now the user's folder is one file short and the program folder is empty, so the choice falls
  // back to the program folder.
  std::filesystem::remove(folder.Path() / "unit_run.pyo");
  EXPECT_EQ(session.FirmwareFolder(), programFolder.Path());
}

// A failed restart leaves the upload done but the script stopped. Each OnCancel() then tries
// again, and returns false until the device answers, which keeps the dialog open.
TEST_F(FirmwareTest, FailedRestartIsLoggedAndRetriedOnEveryClose) {
  update.OnInitDialog();
  Script(UploadReplies(kLinkNoReply));
  update.OnUpdateFirmware();
  EXPECT_EQ(timeline.back(), "log +Errore nel ripristino del modo Script\\r\\n");
  EXPECT_EQ(update.State(), FirmwareState::RestartFailed);
  EXPECT_TRUE(update.RestoreOnClose());

  timeline.clear();
  link.Answer(kLinkFailed, "");
  EXPECT_FALSE(update.OnCancel());
  link.Answer(kLinkDone, "--->start");
  EXPECT_TRUE(update.OnCancel());
  // Both attempts log and send anew. The successful one adds no line after its command.
  EXPECT_EQ(timeline, (Lines{"log +Ripristino modo Script\\r\\n", kExecScrCleared,
                             "log +Errore nel ripristino del modo Script\\r\\n",
                             "log +Ripristino modo Script\\r\\n", kExecScrCleared}));
}

// No file has been sent, yet closing must still restart the script, because the dialog is entered
// with the device in AT mode.
TEST_F(FirmwareTest, ClosingBeforeTheUploadStartsTheScriptAgain) {
  update.OnInitDialog();
  link.Answer(kLinkDone, "--->start");
  EXPECT_TRUE(update.OnCancel());
  EXPECT_EQ(timeline, (Lines{kReadyLog, "log +Ripristino modo Script\\r\\n", kExecScrCleared}));
}

TEST_F(FirmwareTest, FailedTransferEndsTheDialogWithTheScriptStopped) {
  // Two files go through and the third send fails; its kLinkBadReply appears as <3> in the
  // message.
  Script({{kLinkDone, "OK"}, {kLinkDone, "OK"}, {kLinkBadReply, "ERROR"}});
  update.OnUpdateFirmware();
  // The message follows the failed send directly: no progress line, no pause and no restart
  // command before the dialog ends.
  EXPECT_EQ(Lines(timeline.end() - 4, timeline.end()),
            (Lines{"log +Invio file <unit_sms.pyo> (1234 bytes) in corso ...\\r\\n",
                   SendLine("unit_sms.pyo", 1234),
                   MessageLine(0x2030, L"Attenzione ",
                               L"Errore <3> nell'invio del file <" + PathOf("unit_sms.pyo") + L">"),
                   "end dialog"}));
  EXPECT_EQ(update.State(), FirmwareState::Ended);

  // The dialog has ended: its close rules send nothing more.
  timeline.clear();
  EXPECT_TRUE(update.OnCancel());
  EXPECT_TRUE(timeline.empty());
}

TEST_F(FirmwareTest, FileGoneAtUploadTimeStopsBeforeIt) {
  // Removed after the fixture was set up, so the loss shows only when the upload reaches the third
  // file.
  std::filesystem::remove(folder.Path() / "unit_sms.pyo");
  Script({{kLinkDone, "OK"}, {kLinkDone, "OK"}});
  update.OnUpdateFirmware();
  // The message comes right after the second file's pause. There is no "Invio file" line for the
  // missing file, so it is opened before it is announced.
  EXPECT_EQ(Lines(timeline.end() - 3, timeline.end()),
            (Lines{"pause 1000",
                   MessageLine(0x2030, L"Attenzione ",
                               L"Errore apertura file <" + PathOf("unit_sms.pyo") + L">"),
                   "end dialog"}));
  EXPECT_EQ(link.Calls().size(), 2u);
}

TEST_F(FirmwareTest, FileGrownPastTheBufferIsNeverSentCutShort) {
  // 65537 bytes, one more than allowed; unit_gsm.pyo, with exactly kBufferSize, is the largest
  // that still goes out.
  Write("unit_f.pyo", std::string(kBufferSize + 1, 'f'));
  update.OnUpdateFirmware();
  EXPECT_EQ(Lines(timeline.end() - 2, timeline.end()),
            (Lines{MessageLine(0x2030, L"Attenzione ",
                               L"File troppo grande <" + PathOf("unit_f.pyo") +
                                   L">: supera i 65536 byte ammessi"),
                   "end dialog"}));
  EXPECT_TRUE(link.Calls().empty());
}

TEST_F(FirmwareTest, CloseAndUpdateRequestsWaitWhileFilesGoOut) {
  Replies replies = UploadReplies(kLinkDone);
  bool closeRefused = false;
  // The hook acts while the first file's send is still under way, like a user pressing both
  // buttons during the transfer.
  replies[0].during = [this, &closeRefused] {
    closeRefused = !update.OnCancel();
    update.OnUpdateFirmware();
  };
  Script(replies);

  update.OnUpdateFirmware();
  EXPECT_TRUE(closeRefused);
  // Five files and the restart. A nested update that was let through would have sent more.
  EXPECT_EQ(link.Calls().size(), 6u);
  EXPECT_EQ(update.State(), FirmwareState::Finished);
}

// Entering the update from the main window.
struct EntryCase {
  std::string name;
  int answer;
  std::string fileToBreak;  // removed, or made one byte too large when it ends in "+"
  Replies replies;
  Lines expected;
  Outcome outcome;
};
void PrintTo(const EntryCase& c, std::ostream* out) {
  *out << c.name;
}

// Has no FirmwareUpdate of its own, since OnFirmwareUpdate hands the dialog one.
class FirmwareEntry : public ScriptFolder,
                      public DeviceFixture,
                      public ::testing::WithParamInterface<EntryCase> {
 protected:
  FirmwareEntry() : DeviceFixture(folder.Path()) {}
};

std::vector<EntryCase> EntryCases() {
  // A running script has to be stopped first: "vivo", "watchdog" and "stop" are the three
  // commands, matching the three replies of the ScriptRunning row.
  const Lines atFromScript = {kQuestion,
                              kBusyOpen,
                              kVivo,
                              kPause200,
                              "busy text: Tavio in modalità Script",
                              "InviaComando watchdog\\r timeout=3 expected=OK cleared",
                              kPause200,
                              "InviaComando stop\\r timeout=3 expected=--->stop cleared",
                              kPause200,
                              kBusyAt,
                              kBusyDestroyed,
                              "firmware dialog"};
  // Rows that reach the dialog still expect Failed, as no upload takes place in it. In the two
  // file rows the last expected line is a placeholder, because the real message needs the path of
  // the temporary folder.
  return {
      {"ScriptRunning",
       kIdYes,
       "",
       {{kLinkDone, "OK"}, {kLinkDone, "OK"}, {kLinkDone, "--->stop"}},
       atFromScript,
       Outcome::Failed},
      // "AT\r" goes out on a cleared buffer here.
      {"AtMode",
       kIdYes,
       "",
       {{kLinkDone, "ERROR"}, {kLinkDone, "OK"}},
       {kQuestion, kBusyOpen, kVivo, kPause200, "InviaComando AT\\r timeout=3 expected=OK cleared",
        kPause200, "busy text: Tavio in modalità AT\\nAggiornamento firmware ...", kBusyDestroyed,
        "firmware dialog"},
       Outcome::Failed},
      {"AnsweredNo", kIdNo, "", {}, {kQuestion}, Outcome::NotConfirmed},
      {"AtModeFails",
       kIdYes,
       "",
       {{kLinkDone, "ERROR"}, {kLinkDone, "ERROR"}},
       {kQuestion, kBusyOpen, kVivo, kPause200, "InviaComando AT\\r timeout=3 expected=OK cleared",
        kPause200, kBusyDestroyed, Message(0, L"Errore nell'esecuzione del comando")},
       Outcome::Failed},
      // Every file is checked before anything is sent.
      {"FileMissing", kIdYes, "unit_gsm.pyo", {}, {kQuestion, "missing"}, Outcome::Failed},
      {"FileTooLarge", kIdYes, "unit_run.pyo+", {}, {kQuestion, "too large"}, Outcome::Failed},
  };
}

TEST_P(FirmwareEntry, ConfirmsChecksTheFilesAndEntersAtMode) {
  // A copy, because the "+" is removed and the placeholder line replaced below; GetParam() returns
  // a const reference.
  EntryCase c = GetParam();
  // "unit_run.pyo+" becomes "unit_run.pyo", rewritten with 65537 bytes; a name without "+" is
  // deleted instead.
  if (c.fileToBreak.ends_with("+")) {
    c.fileToBreak.pop_back();
    Write(c.fileToBreak, std::string(kBufferSize + 1, 'x'));
    c.expected.back() = MessageLine(
        0x2030, L"Attenzione ",
        L"File troppo grande <" + PathOf(c.fileToBreak) + L">: supera i 65536 byte ammessi");
  } else if (!c.fileToBreak.empty()) {
    std::filesystem::remove(folder.Path() / c.fileToBreak);
    c.expected.back() = MessageLine(0x2030, L"Attenzione ",
                                    L"Errore apertura file <" + PathOf(c.fileToBreak) + L">");
  }
  frontEnd.answers = {c.answer};
  DirtyBuffer();
  Script(c.replies);

  // The dialogs here are closed at once without a restart: the update did not succeed.
  EXPECT_EQ(OnFirmwareUpdate(session), c.outcome);
  EXPECT_EQ(timeline, c.expected);
  EXPECT_FALSE(frontEnd.BusyShown());
  EXPECT_EQ(link.Unused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Firmware, FirmwareEntry, ::testing::ValuesIn(EntryCases()),
                         [](const auto& info) { return info.param.name; });

// Needs nine replies: two to enter AT mode, six for an upload whose restart fails, and one for the
// restart on closing. The outcome is Done because that last restart succeeds.
TEST_F(FirmwareTest, UpdateThroughItsDialogSucceedsOnceTheScriptRuns) {
  frontEnd.answers = {kIdYes};
  Script({{kLinkDone, "ERROR"}, {kLinkDone, "OK"}});
  Script(UploadReplies(kLinkNoReply));
  link.Answer(kLinkDone, "--->start");
  // Stands in for the user: opens the dialog, updates and closes. It works on the operation's own
  // FirmwareUpdate, not on the fixture's update member.
  frontEnd.onFirmwareDialog = [](FirmwareUpdate& dialog) {
    dialog.OnInitDialog();
    dialog.OnUpdateFirmware();
    EXPECT_TRUE(dialog.OnCancel());
  };
  EXPECT_EQ(OnFirmwareUpdate(session), Outcome::Done);
  EXPECT_EQ(link.Unused(), 0u);
}

}  // namespace
}  // namespace tavio::test
