// Each question an operation asks carries its own identity: a front end with
// nobody to answer (the station) answers by it, so a question asked under
// another's identity would get that one's answer.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "operations/FactoryDefaults.h"
#include "operations/FirmwareUpdate.h"
#include "operations/SafetyNet.h"
#include "operations/TestMode.h"
#include "tests/operations/DeviceFixture.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// TestMode reports to a view, and this one ignores it all. The questions of a poll do not pass
// through it: they reach the fixture's front end, where the test reads them.
class SilentTestModeView final : public TestModeView {
 public:
  void Refresh(const TestModeFields&) override {}
  void ShowState(TestModeState) override {}
  void Close() override {}
};

// What a case runs it on; every question is answered as FakeFrontEnd's
// empty queue answers (OK: not Yes, not Retry), so each stops at its first.
struct Device {
  // Borrowed from the fixture, as is the rest: a Device is valid only while the test that built it
  // runs.
  DeviceSession& session;
  FakeLink& link;
  const fs::path& folder;  // a writable folder, empty at the start
};

// The questions in asked are the full list in order, so a case fails on an extra question as well
// as on a wrong one.
struct QuestionCase {
  const char* name;
  std::function<void(Device&)> run;
  std::vector<tavio::Question> asked;
};

void PrintTo(const QuestionCase& c, std::ostream* out) {
  *out << c.name;
}

// The cases' run functions are plain lambdas outside the fixture and reach the link only through
// Device, so they queue their replies here. Replies are used in the order given.
void Script(FakeLink& link, const Replies& replies) {
  for (const ScriptedReply& reply : replies) {
    link.Answer(reply);
  }
}

// ReadBeforeWrite works under a busy box its caller has opened, so one is opened here for the
// length of the call.
DeviceBackup ReadBefore(Device& device, const BeforeWrite& step) {
  BusyBox busy(device.session.Exchange(), BusyOwner::MainWindow, kBusyCommunicating);
  return ReadBeforeWrite(device.session, busy, step);
}

// The replies must be queued before the poll, and the view attached before it too. The view is
// declared ahead of testMode so that it is destroyed after it and the attached reference never
// dangles.
void PollOnce(Device& device, const Replies& replies) {
  Script(device.link, replies);
  SilentTestModeView view;
  TestMode testMode(device.session);
  testMode.AttachView(view);
  testMode.PollDevice();
}

const ScriptedReply kNoReply{kLinkNoReply, ""};
const ScriptedReply kAnswered{kLinkDone, "OK\r\n"};

class QuestionIdentityTest : public DeviceFixture,
                             public ::testing::WithParamInterface<QuestionCase> {
 protected:
  // GoogleTest builds a new fixture for each case, so a file that one case leaves in its folder is
  // not seen by the next.
  TempDir folder{"tavio-questions"};
};

TEST_P(QuestionIdentityTest, IsTheQuestionsOwn) {
  Device device{session, link, folder.Path()};
  GetParam().run(device);
  EXPECT_EQ(frontEnd.questions, GetParam().asked);
  // A leftover reply means the operation asked its question earlier than the case intends, even if
  // the identity happens to match.
  EXPECT_EQ(link.Unused(), 0u) << "the case's script was not run through";
}

using Q = tavio::Question;

INSTANTIATE_TEST_SUITE_P(
    Operations, QuestionIdentityTest,
    ::testing::Values(
        QuestionCase{
            "FirmwareUpdate", [](Device& d) { OnFirmwareUpdate(d.session); }, {Q::FirmwareUpdate}},
        QuestionCase{"FactoryDefaults",
                     [](Device& d) { OnFactoryDefaults(d.session); },
                     {Q::FactoryDefaults}},
        QuestionCase{"BackupReadFailed",
                     [](Device& d) {
                       d.session.Journal.settings.backupFolder = d.folder;
                       // The mode step fails, so the file is never read. The same script serves
                       // the review and log backup cases: what the read was for decides the
                       // identity, not how it failed.
                       Script(d.link, kModeStepFails);
                       ReadBefore(d, {.keepCopy = true});
                     },
                     {Q::BackupReadFailed}},
        QuestionCase{"ReviewReadFailed",
                     [](Device& d) {
                       Script(d.link, kModeStepFails);
                       // With review instead of keepCopy the same failure has to carry another
                       // identity; no backup folder is set here.
                       ReadBefore(d, {.review = true});
                     },
                     {Q::ReviewReadFailed}},
        QuestionCase{"BackupInAtMode",
                     [](Device& d) {
                       d.session.Journal.settings.backupFolder = d.folder;
                       // ERROR is how a unit in AT mode answers the first command. It is the only
                       // reply queued, so with askInAtMode the question must come before any
                       // command that would change the mode.
                       Script(d.link, {{kLinkBadReply, "\r\nERROR\r\n"}});
                       ReadBefore(d, {.keepCopy = true, .askInAtMode = true});
                     },
                     {Q::BackupInAtMode}},
        QuestionCase{"BackupWriteFailed",
                     [](Device& d) {
                       // A file where the folder should be: no copy can be written there.
                       std::ofstream(d.folder / "taken") << "x";
                       d.session.Journal.settings.backupFolder = d.folder / "taken" / "Backup";
                       // The mode step and the read both succeed here, which leaves writing the
                       // copy as the step that fails.
                       Script(d.link, Join({kScriptRunning, {{kLinkDone, "codice POD =IT1\r\n"}}}));
                       ReadBefore(d, {.keepCopy = true});
                     },
                     {Q::BackupWriteFailed}},
        QuestionCase{
            "NotAConfiguration",
            [](Device& d) {
              // The exchange itself is reported as done, so this is not ReviewReadFailed: the
              // question is about the text that came back.
              Script(d.link, Join({kScriptRunning, {{kLinkDone, "non una configurazione"}}}));
              ReadBefore(d, {.review = true});
            },
            {Q::NotAConfiguration}},
        QuestionCase{"LogBackupReadFailed",
                     [](Device& d) {
                       d.session.Journal.settings.backupFolder = d.folder;
                       Script(d.link, kModeStepFails);
                       // ReadBefore wraps only ReadBeforeWrite, so the log backup opens its own
                       // busy box.
                       BusyBox busy(d.session.Exchange(), BusyOwner::MainWindow,
                                    kBusyCommunicating);
                       KeepDeviceLogBackup(d.session, busy);
                     },
                     {Q::LogBackupReadFailed}},
        QuestionCase{"InputOutputReadFailed",
                     [](Device& d) {
                       // A poll tries a read twice before it asks, hence two missing replies for
                       // one question.
                       PollOnce(d, {kNoReply, kNoReply});
                     },
                     {Q::InputOutputReadFailed}},
        QuestionCase{"CellReadFailed",
                     [](Device& d) {
                       // The first answer gets the poll past the inputs and outputs; the two
                       // missing replies then fall on the cell read.
                       PollOnce(d, {kAnswered, kNoReply, kNoReply});
                     },
                     {Q::CellReadFailed}},
        QuestionCase{"SignalReadFailed",
                     [](Device& d) {
                       // Two answers, then two missing replies: the signal is the third read of a
                       // poll, so four replies are used in all.
                       PollOnce(d, {kAnswered, kAnswered, kNoReply, kNoReply});
                     },
                     {Q::SignalReadFailed}}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace tavio::test
