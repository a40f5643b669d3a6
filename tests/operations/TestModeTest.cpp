/*
 * Runs the test mode against a scripted link and records its dialog in the same timeline as the
 * commands and pauses, so the order between screen and line is checked too. A reading pass sends
 * "check", "cops" and "csq" and refreshes the fields after each good reply. OnStartReading loops
 * inside one call, so a test ends it from a hook that runs during a message drain or a query, or
 * by answering the error box with Cancel. Other tests cover the relay buttons, the entry from the
 * main window, the journal, and the readings with their CSV.
 */
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/PathText.h"
#include "operations/JournaledOperation.h"
#include "operations/OperationJournal.h"
#include "operations/SpreadsheetCsv.h"
#include "operations/TestMode.h"
#include "tests/operations/DeviceFixture.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

// The queries clear the buffer before sending, while the relay commands below keep it.
const std::string kCheck = "InviaComando check\\r timeout=3 expected=OK cleared";
const std::string kCops = "InviaComando cops\\r timeout=3 expected=OK cleared";
const std::string kCsq = "InviaComando csq\\r timeout=3 expected=OK cleared";
const std::string kPause500 = "pause 500";
const std::string kPause350 = "pause 350";
// The 1050 ms between passes are three short pauses, not one, so "Stop lettura" can take effect
// after 350 ms: a stopped run below shows a single kPause350 before the idle state.
const Lines kPassPause = {kPause350, kPause350, kPause350};

const ScriptedReply kCheckReply{kLinkDone, "Input=1 - Output=0\r\nOK\r\n"};
// The blanks inside the quotes must be gone on screen, where the expected name is "I TIM".
const ScriptedReply kCopsReply{kLinkDone, "+COPS: 0,0,\" I TIM \",2\r\nOK\r\n"};
const ScriptedReply kCsqReply{kLinkDone, "+CSQ: 17,99\r\nOK\r\n"};
const Replies kPassReplies = {kCheckReply, kCopsReply, kCsqReply};

// The test-mode dialog, recorded into the timeline.
class RecordingView final : public TestModeView {
 public:
  explicit RecordingView(Timeline& timeline) : timeline_(timeline) {}
  void Refresh(const TestModeFields& f) override {
    // The five fields are joined with bars in this order, and the expected strings rely on it:
    // four empty fields give "|||", then comes a bar and the status.
    timeline_.push_back("refresh " + Escaped(f.m_input) + "|" + Escaped(f.m_output) + "|" +
                        Escaped(f.m_operator) + "|" + Escaped(f.m_signal) + "|" +
                        Escaped(f.m_status));
  }
  // Any state other than Idle and Reading is recorded as RelayCommand, so a new state needs a
  // branch of its own here.
  void ShowState(TestModeState state) override {
    timeline_.push_back(state == TestModeState::Idle      ? "state Idle"
                        : state == TestModeState::Reading ? "state Reading"
                                                          : "state RelayCommand");
  }
  void Close() override { timeline_.push_back("close"); }

 private:
  Timeline& timeline_;
};

std::string Refresh(std::string_view fields, std::string_view status) {
  return "refresh " + std::string(fields) + "|" + std::string(status);
}

// The timeline of a pass with the standard replies, from fields that
// already hold their values (or from empty fields when `first`).
Lines Pass(int count, bool first) {
  // Stands for operator and signal. On the first pass both are empty, so the bar alone completes
  // "ALTO|ASSENTE||".
  const std::string before = first ? "|" : "I TIM| -79 dBm - OOOO";
  // The counter moves only when the "csq\r" reply has been handled: during pass 2 the status still
  // says "Cont = 1", and the last refresh says "Cont = 2".
  const std::string status =
      count == 1 ? "Lettura in corso ..." : "Cont = " + std::to_string(count - 1);
  return {kCheck,
          kPause500,
          Refresh("ALTO|ASSENTE|" + before, status),
          kCops,
          kPause500,
          Refresh("ALTO|ASSENTE|I TIM|" + std::string(first ? "" : " -79 dBm - OOOO"), status),
          kCsq,
          Refresh("ALTO|ASSENTE|I TIM| -79 dBm - OOOO", "Cont = " + std::to_string(count))};
}

const Lines kStartReading = {"state Reading", Refresh("|||", "Lettura in corso ...")};

class TestModeTest : public DeviceFixture {
 protected:
  TestModeTest() { testMode.AttachView(view); }

  // Presses "Stop lettura" at the first message drain after `passes` passes.
  void StopAfter(int passes) {
    // The counter rises at the end of a completed pass, so the stop arrives in the pause after it;
    // a pass that is given up after an error does not count towards `passes`.
    frontEnd.onPump = [this, passes] {
      if (testMode.Fields().m_cycleCount >= passes) {
        testMode.OnStopReading();
      }
    };
  }

  // Declared before testMode, which uses it, so it is destroyed after it.
  RecordingView view{timeline};
  TestMode testMode{session};
};

TEST_F(TestModeTest, OpeningShowsEmptyFieldsAndIdle) {
  testMode.OnInitDialog();
  // The first refresh has an empty status; the prompt comes only with the idle state.
  EXPECT_EQ(timeline,
            (Lines{Refresh("|||", ""), "state Idle", Refresh("|||", "Selezionare azione ...")}));
}

TEST_F(TestModeTest, PassesFollowEachOtherAfterThreePausesUntilStopped) {
  Script(Join({kPassReplies, kPassReplies}));
  StopAfter(2);

  testMode.OnStartReading();
  EXPECT_EQ(timeline,
            Join({kStartReading,
                  Pass(1, true),
                  kPassPause,
                  Pass(2, false),
                  {kPause350, "state Idle",
                   Refresh("ALTO|ASSENTE|I TIM| -79 dBm - OOOO", "Selezionare azione ...")}}));
  EXPECT_EQ(testMode.State(), TestModeState::Idle);
  EXPECT_FALSE(testMode.Cancelled());
}

TEST_F(TestModeTest, RepliesWithoutMarkersShowNotAvailableAndStillCount) {
  // Three replies are enough for the pass: the exchanges succeed, and contents without markers are
  // no reason to ask again. "Input=1" alone loses the input as well, since "Output" is absent.
  Script({{kLinkDone, "Input=1\r\nOK"}, {kLinkDone, "+COPS: 0\r\nOK"}, {kLinkDone, "OK"}});
  StopAfter(1);

  testMode.OnStartReading();
  EXPECT_EQ(testMode.Fields().m_input, L"N/A");
  EXPECT_EQ(testMode.Fields().m_output, L"N/A");
  EXPECT_EQ(testMode.Fields().m_operator, L"Nessuna rete");
  EXPECT_EQ(testMode.Fields().m_signal, L" N/A");
  EXPECT_EQ(testMode.Fields().m_cycleCount, 1);
}

TEST_F(TestModeTest, AFailedFirstAttemptIsRepeatedHalfASecondLater) {
  Script(Join({{{kLinkNoReply, ""}}, kPassReplies}));
  StopAfter(1);

  testMode.OnStartReading();
  // Skips the two entries of kStartReading. The first pause is the wait before the repeat, the
  // second the usual one after a good "check\r".
  EXPECT_EQ(Lines(timeline.begin() + 2, timeline.begin() + 6),
            (Lines{kCheck, kPause500, kCheck, kPause500}));
  EXPECT_EQ(testMode.Fields().m_cycleCount, 1);
}

TEST_F(TestModeTest, RetryAfterTwoFailuresSkipsThePassAndReadsAgain) {
  // In the middle pass "cops\r" fails twice, with two different link results. Retry does not
  // repeat that query: after the usual pauses a new pass begins with "check\r".
  Script(Join({kPassReplies,
               {{kLinkDone, "Input=0 - Output=1"}, {kLinkFailed, ""}, {kLinkBadReply, ""}},
               kPassReplies}));
  frontEnd.answers = {kIdRetry};
  StopAfter(2);

  testMode.OnStartReading();
  // The input and output read before the failure stay on screen, and the counter stays at 1.
  const std::string ioRead = "BASSO|PRESENTE|I TIM| -79 dBm - OOOO";
  EXPECT_EQ(timeline,
            Join({kStartReading,
                  Pass(1, true),
                  kPassPause,
                  {kCheck, kPause500, Refresh(ioRead, "Cont = 1"), kCops, kPause500, kCops,
                   Message(0x35, L"Errore nella lettura dei dati cella")},
                  kPassPause,
                  Pass(2, false),
                  {kPause350, "state Idle",
                   Refresh("ALTO|ASSENTE|I TIM| -79 dBm - OOOO", "Selezionare azione ...")}}));
}

TEST_F(TestModeTest, CancelAfterTwoFailuresClosesTheDialogStraightFromReading) {
  Script({{kLinkNoReply, ""}, {kLinkNoReply, ""}});
  frontEnd.answers = {kIdCancel};

  testMode.OnStartReading();
  EXPECT_EQ(timeline, Join({kStartReading,
                            {kCheck, kPause500, kCheck,
                             Message(0x35, L"Errore nella lettura dei dati I/O"), "close"}}));
  EXPECT_TRUE(testMode.Cancelled());
  // Cancel closes the dialog without going through Idle, so no idle refresh follows "close".
  EXPECT_EQ(testMode.State(), TestModeState::Reading);
}

TEST_F(TestModeTest, ErrorTextOfEachQuery) {
  Script({kCheckReply, kCopsReply, {kLinkFailed, ""}, {kLinkFailed, ""}});
  frontEnd.answers = {kIdCancel};
  testMode.OnStartReading();
  // "close" is the last entry, so the box is the one before it. The other two error texts appear
  // in the tests above.
  EXPECT_EQ(timeline.end()[-2], Message(0x35, L"Errore nella lettura del livello segnale"));
}

TEST_F(TestModeTest, StopDuringAQueryEndsThePassWithoutUsingTheReply) {
  // The third member of a scripted reply is called while that exchange runs. The reply is valid,
  // yet "Altro" must not reach the operator field.
  Script(Join({kPassReplies, {kCheckReply, {kLinkDone, "+COPS: 0,0,\"Altro\"", [this] {
                                              testMode.OnStopReading();
                                            }}}}));
  // The first pass completes; "Stop lettura" is pressed while the second's "cops\r" runs.
  testMode.OnStartReading();
  EXPECT_EQ(testMode.Fields().m_operator, L"I TIM");
  EXPECT_EQ(testMode.Fields().m_cycleCount, 1);
  EXPECT_EQ(Lines(timeline.end() - 5, timeline.end()),
            (Lines{kPause500, Refresh("ALTO|ASSENTE|I TIM| -79 dBm - OOOO", "Cont = 1"), kCops,
                   "state Idle",
                   Refresh("ALTO|ASSENTE|I TIM| -79 dBm - OOOO", "Selezionare azione ...")}));
}

// "Stop lettura" pressed while one query of the first pass is on the line.
// The desktop tool holds the press back until the next message drain, as a
// single-threaded tool would; it must still end the pass when that query
// returns, before its reply is used.
struct HeldStopCase {
  std::string name;
  Replies replies;  // the last one is the query during which the press is made
  Lines expected;   // after kStartReading
};
void PrintTo(const HeldStopCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<HeldStopCase> HeldStopCases() {
  const std::string io = "ALTO|ASSENTE||";
  const std::string idle = "Selezionare azione ...";
  const std::string reading = "Lettura in corso ...";
  // No expected list has a pause after its last query: the messages are drained as soon as it
  // returns, and the stop ends the pass there. DuringAFailedCops shows that the stop also wins
  // over the repeat of a failed query.
  return {
      {"DuringCheck", {kCheckReply}, {kCheck, "state Idle", Refresh("|||", idle)}},
      {"DuringCops",
       {kCheckReply, kCopsReply},
       {kCheck, kPause500, Refresh(io, reading), kCops, "state Idle", Refresh(io, idle)}},
      {"DuringAFailedCops",
       {kCheckReply, {kLinkNoReply, ""}},
       {kCheck, kPause500, Refresh(io, reading), kCops, "state Idle", Refresh(io, idle)}},
      {"DuringCsq",
       kPassReplies,
       {kCheck, kPause500, Refresh(io, reading), kCops, kPause500,
        Refresh("ALTO|ASSENTE|I TIM|", reading), kCsq, "state Idle",
        Refresh("ALTO|ASSENTE|I TIM|", idle)}},
  };
}

class StopHeldDuringQuery : public TestModeTest,
                            public ::testing::WithParamInterface<HeldStopCase> {};

TEST_P(StopHeldDuringQuery, EndsThePassWhenTheQueryReturns) {
  const HeldStopCase& c = GetParam();
  Replies replies = c.replies;
  bool pressed = false;
  // The press is only noted during the query; the next drain delivers it. The flag is cleared
  // first there, so one press gives one call.
  replies.back().during = [&] { pressed = true; };
  Script(replies);
  frontEnd.onPump = [&] {
    if (pressed) {
      pressed = false;
      testMode.OnStopReading();
    }
  };

  testMode.OnStartReading();
  EXPECT_EQ(timeline, Join({kStartReading, c.expected}));
  EXPECT_EQ(testMode.Fields().m_cycleCount, 0);
  EXPECT_EQ(testMode.State(), TestModeState::Idle);
}

INSTANTIATE_TEST_SUITE_P(TestMode, StopHeldDuringQuery, ::testing::ValuesIn(HeldStopCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(TestModeTest, StopSeenAfterAFailedExchangeShowsNoErrorBox) {
  Script({{kLinkNoReply, ""}});
  // The stop comes at the first drain, which follows the first "check\r"; one reply is scripted
  // because no second attempt is made.
  frontEnd.onPump = [this] { testMode.OnStopReading(); };

  testMode.OnStartReading();
  EXPECT_EQ(timeline, Join({kStartReading,
                            {kCheck, "state Idle", Refresh("|||", "Selezionare azione ...")}}));
}

TEST_F(TestModeTest, NewStartResetsTheCounterAndKeepsTheFields) {
  Script(Join({kPassReplies, kPassReplies}));
  // The hook stays in place for both runs. The second one completes a pass only because the
  // counter goes back to 0; with the old count it would be stopped at its first drain.
  StopAfter(1);
  testMode.OnStartReading();
  timeline.clear();

  testMode.OnStartReading();
  EXPECT_EQ(Lines(timeline.begin(), timeline.begin() + 3),
            (Lines{"state Reading",
                   Refresh("ALTO|ASSENTE|I TIM| -79 dBm - OOOO", "Lettura in corso ..."), kCheck}));
  EXPECT_EQ(testMode.Fields().m_cycleCount, 1);
}

// One relay button against one device answer.
struct RelayCase {
  std::string name;
  bool disconnect;
  ScriptedReply reply;
  bool confirmed;
};
void PrintTo(const RelayCase& c, std::ostream* out) {
  *out << c.name;
}

// Success needs kLinkDone and OK somewhere in the reply. NoReply and BadReply carry OK in their
// text and still fail, because the link result counts as well.
const RelayCase kRelayCases[] = {
    {"DisconnectOk", true, {kLinkDone, "distacco\r\r\nOK\r\n"}, true},
    {"RestoreOkInsideText", false, {kLinkDone, "xxOKxx"}, true},
    {"ReplyWithoutOk", true, {kLinkDone, "ERROR"}, false},
    {"NoReply", false, {kLinkNoReply, "OK"}, false},
    {"Failed", true, {kLinkFailed, ""}, false},
    {"BadReply", false, {kLinkBadReply, "OK"}, false},
};

// Each switch of the relay is a line of its own, with what the operator was
// told; the test mode's own line follows when the dialog closes.
TEST_F(TestModeTest, EachRelaySwitchIsItsOwnJournalLine) {
  const TempDir documents;
  const std::filesystem::path journal = documents.Path() / "registro.csv";
  link.Answer(kLinkDone, "distacco\r\r\nOK\r\n");
  link.Answer(kLinkNoReply, "");
  RunJournaled(session, {.port = L"COM3", .backupFolder = {}, .journalFile = journal},
               kJournalTestMode, [this] {
                 // The results are ignored and Done is returned, so the line for the test mode
                 // says "Eseguito" although the second switch failed.
                 testMode.OnDisconnectRelay();
                 testMode.OnRestoreRelay();
                 return Outcome::Done;
               });

  auto line = [](std::wstring operation, std::wstring outcome) {
    return FormatJournalLine(
        {FakeClock::kStart, L"COM3", L"", L"", std::move(operation), std::move(outcome), L""});
  };
  const std::vector<std::string> lines = JournalLines(journal);
  ASSERT_EQ(lines.size(), 3u);
  // The clock moves with the pauses: compare what follows the two times.
  auto texts = [](const std::string& l) { return l.substr(l.find(";\"COM3\"")); };
  EXPECT_EQ(texts(lines[0]), texts(line(L"Modalità di test: DISTACCO",
                                        L"Comando \"Distacco\" eseguito con successo")));
  EXPECT_EQ(texts(lines[1]),
            texts(line(L"Modalità di test: RIPRISTINO", L"Errore nell'esecuzione del comando")));
  EXPECT_EQ(texts(lines[2]), texts(line(L"Modalità di test", L"Eseguito")));
}

class RelayCommand : public TestModeTest, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(RelayCommand, ExchangeAndMessage) {
  const RelayCase& c = GetParam();
  const std::string word = c.disconnect ? "Distacco" : "Ripristino";
  const std::string command = c.disconnect ? "distacco" : "ripristino";
  DirtyBuffer();
  link.Answer(c.reply);

  EXPECT_EQ(c.disconnect ? testMode.OnDisconnectRelay() : testMode.OnRestoreRelay(), c.confirmed);
  const std::wstring success = c.disconnect ? L"Comando \"Distacco\" eseguito con successo"
                                            : L"Comando \"Ripristino\" eseguito con successo";
  // The message comes after the busy window has gone and before the idle state, so the relay state
  // lasts until the operator has closed the box.
  EXPECT_EQ(
      timeline,
      (Lines{"state RelayCommand",
             "busy TestModeDialog: Invio comando \"" + word + "\" in corso ...\\nAttendere",
             "InviaComando " + command + "\\r timeout=2 expected=OK kept", kBusyDestroyed,
             kPause200, Message(0, c.confirmed ? success : L"Errore nell'esecuzione del comando"),
             "state Idle"}));
  EXPECT_EQ(testMode.State(), TestModeState::Idle);
}

INSTANTIATE_TEST_SUITE_P(TestMode, RelayCommand, ::testing::ValuesIn(kRelayCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(TestModeTest, NothingElseStartsWhileARelayCommandRuns) {
  // Both presses are made while "distacco\r" is running; the single recorded call shows that
  // neither sent a command.
  link.Answer(kLinkDone, "OK", [this] {
    testMode.OnStartReading();
    EXPECT_FALSE(testMode.OnRestoreRelay());
  });
  EXPECT_TRUE(testMode.OnDisconnectRelay());
  ASSERT_EQ(link.Calls().size(), 1u);
  EXPECT_EQ(link.Calls()[0].command, "distacco\r");
}

TEST_F(TestModeTest, RelayButtonsDoNothingWhileReading) {
  // The relay press and the second start come during the first query; three calls in all mean that
  // the pass went on undisturbed.
  Script(Join({{{kLinkDone, "Input=1 - Output=0",
                 [this] {
                   EXPECT_FALSE(testMode.OnDisconnectRelay());
                   testMode.OnStartReading();
                 }}},
               {kCopsReply, kCsqReply}}));
  StopAfter(1);
  testMode.OnStartReading();
  EXPECT_EQ(link.Calls().size(), 3u);
}

// Entering test mode from the main window.
struct EntryCase {
  std::string name;
  Replies replies;
  Lines expected;
  Outcome outcome;
};
void PrintTo(const EntryCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<EntryCase> EntryCases() {
  const std::string vivo = kVivo;
  // kLinkDone alone does not prove a running script: in ScriptStopped the reply is ERROR, and the
  // script is started. For that start kLinkDone is enough, even with an empty reply. If the start
  // fails, a message takes the place of the dialog.
  return {
      {"ScriptRunning",
       {{kLinkDone, "OK"}},
       {kBusyOpen, vivo, "busy text: Tavio in modalità Script", kPause200, kBusyDestroyed,
        "test-mode dialog"},
       Outcome::Done},
      {"ScriptStopped",
       {{kLinkDone, "ERROR"}, {kLinkDone, ""}},
       {kBusyOpen, vivo, kPause200, kExecScrKept,
        "busy text: Impostazione Tavio in modalità Script", kPause200, kBusyDestroyed,
        "test-mode dialog"},
       Outcome::Done},
      {"ScriptDoesNotStart",
       {{kLinkNoReply, ""}, {kLinkBadReply, ""}},
       {kBusyOpen, vivo, kPause200, kExecScrKept, kBusyDestroyed,
        Message(0x30, L"Errore nel passaggio al modo Script")},
       Outcome::Failed},
  };
}

class TestModeEntry : public DeviceFixture, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(TestModeEntry, BringsTheScriptUpAndOpensTheDialog) {
  const EntryCase& c = GetParam();
  DirtyBuffer();
  Script(c.replies);
  EXPECT_EQ(OnTestMode(session), c.outcome);
  EXPECT_EQ(timeline, c.expected);
  EXPECT_FALSE(frontEnd.BusyShown());
}

INSTANTIATE_TEST_SUITE_P(TestMode, TestModeEntry, ::testing::ValuesIn(EntryCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(DeviceFixture, TestModeCancelledInItsDialogEndsAsFailed) {
  // The first reply answers the entry check, the other two let "check\r" fail twice.
  Script({{kLinkDone, "OK"}, {kLinkNoReply, ""}, {kLinkNoReply, ""}});
  frontEnd.answers = {kIdCancel};
  bool closed = false;
  RecordingView view(timeline);
  // Plays the part of the dialog: the hook attaches a view and starts reading, as the operator
  // would. The view is a local that outlives the OnTestMode call.
  frontEnd.onTestModeDialog = [&](TestMode& testMode) {
    testMode.AttachView(view);
    testMode.OnInitDialog();
    testMode.OnStartReading();
    closed = timeline.back() == "close";
  };
  // The script was running, but a cancelled dialog still makes the whole operation fail.
  EXPECT_EQ(OnTestMode(session), Outcome::Failed);
  EXPECT_TRUE(closed);
}

// The dialog's readings, kept as the chart keeps them.
class ReadingsView final : public TestModeView {
 public:
  void Refresh(const TestModeFields&) override {}
  void ShowState(TestModeState) override {}
  void Close() override {}
  // The base class gives AddReading a body, which is why RecordingView can leave it out.
  void AddReading(const StatusReading& reading) override { readings.push_back(reading); }
  std::vector<StatusReading> readings;
};

TEST_F(DeviceFixture, EachCompletedPassGivesOneReadingStampedWhenItCompletes) {
  TestMode testMode(session);
  ReadingsView view;
  testMode.AttachView(view);
  Script(Join(
      {kPassReplies,
       // Retried: no reading for this pass.
       {kCheckReply, {kLinkNoReply, ""}, {kLinkNoReply, ""}},
       {{kLinkDone, "Input=0 - Output=1\r\nOK"},
        {kLinkDone, "+COPS: 0\r\nOK"},
        {kLinkDone, "+CSQ: 99,99\r\nOK"}},
       {kCheckReply, kCopsReply, {kLinkDone, "ERROR"}},
       // Stopped while "cops\r" runs: no reading either.
       {kCheckReply, {kLinkDone, "+COPS: 0,0,\"Altro\"", [&] { testMode.OnStopReading(); }}}}));
  frontEnd.answers = {kIdRetry};

  testMode.OnStartReading();
  using std::chrono::milliseconds;
  const auto at = [](int ms) { return FakeClock::kStart + milliseconds(ms); };
  // A pass takes 1000 ms of pauses up to its "csq\r", and 1050 ms separate two passes;
  // the retried pass took 500 + 500 (cops retry) + 1050.
  const std::vector<StatusReading> expected = {
      {at(1000), L"ALTO", L"ASSENTE", L"I TIM", 17, 99, -79},
      {at(1000 + 1050 + 1000 + 1050 + 1000), L"BASSO", L"PRESENTE", L"Nessuna rete", 99, 99,
       std::nullopt},
      {at(5100 + 1050 + 1000), L"ALTO", L"ASSENTE", L"I TIM", std::nullopt, std::nullopt,
       std::nullopt},
  };
  EXPECT_EQ(view.readings, expected);
}

TEST_F(DeviceFixture, SavedReadingsAreTheCsvAndAFailedSaveIsReported) {
  TestMode testMode(session);
  const TempDir folder("tavio-csv");
  const std::vector<StatusReading> readings = {
      {FakeClock::kStart, L"ALTO", L"ASSENTE", L"I TIM", 17, 99, -79},
      {FakeClock::kStart + std::chrono::seconds(2), L"BASSO", L"ASSENTE", L"I TIM", 99, 99,
       std::nullopt},
  };
  EXPECT_TRUE(testMode.SaveReadings(folder.Path() / "letture.csv", readings));
  // Binary mode, so the CR LF pairs are compared as they were written.
  std::ifstream in(folder.Path() / "letture.csv", std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration.
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // For a spreadsheet set to Italian (spelled out in SpreadsheetCsvTest).
  EXPECT_EQ(saved, FormatSpreadsheetCsv(readings));
  EXPECT_TRUE(saved.starts_with("\xEF\xBB\xBF" + SpreadsheetCsvHeader() + "\r\n")) << saved;
  EXPECT_TRUE(timeline.empty());

  // The parent folder does not exist, so the file cannot be created; the box names the full path.
  const std::filesystem::path missing = folder.Path() / "missing" / "letture.csv";
  EXPECT_FALSE(testMode.SaveReadings(missing, readings));
  EXPECT_EQ(timeline, (Lines{Message(kMbIconWarning, L"Errore nel salvataggio del file CSV\n" +
                                                         PathToWide(missing))}));
}

}  // namespace
}  // namespace tavio::test
