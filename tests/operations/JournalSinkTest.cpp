// What a journal sink (the fleet registry) hears of the operations: the copy
// kept, the configuration sent and the line, each once, with a journal file
// or without.
#include "operations/JournalSink.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "config/ConfigText.h"
#include "operations/JournaledOperation.h"
#include "operations/SendConfig.h"
#include "tests/operations/DeviceFixture.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// Each call as one line: what it was told and of which operation.
class RecordingSink final : public JournalSink {
 public:
  void CopyKept(const JournalEntry& operation, const fs::path& file,
                std::wstring_view text) override {
    calls.push_back(L"copy " + operation.operation + L" " + PathToWide(file.filename()) + L": " +
                    std::wstring(text));
  }
  void ConfigurationSent(const JournalEntry& operation, std::wstring_view text) override {
    calls.push_back(L"sent " + operation.podCode + L": " + std::wstring(text));
  }
  void Journaled(const JournalEntry& entry) override {
    calls.push_back(L"line " + entry.port + L" " + entry.podCode + L" " + entry.operation + L": " +
                    entry.outcome + L" [" + entry.backupFile + L"]");
  }
  std::vector<std::wstring> calls;
};

class JournalSinkTest : public DeviceFixture {
 protected:
  JournalSinkTest() { session.Journal.sink = &sink; }

  JournalSettings OnCom3(fs::path journal) const {
    return {.port = L"COM3", .backupFolder = {}, .journalFile = std::move(journal)};
  }

  RecordingSink sink;
  TempDir documents;
  fs::path journalFile = documents.Path() / "Tavio" / "registro-operazioni.csv";
};

// The copy and the configuration come before the line that names them, and
// neither is told again with a later step or operation.
TEST_F(JournalSinkTest, TellsTheCopyTheConfigurationAndTheLineOnce) {
  RunJournaled(session, OnCom3(journalFile), kJournalSendConfig, [this] {
    session.Journal.backupFile = documents.Path() / "IT001E1_x.txt";
    session.Journal.backupText = L"codice POD =IT001E1\r\n";
    session.Journal.sentConfiguration = L"codice POD =IT001E2\r\n";
    session.NotePodCode(L"IT001E2");
    session.Exchange().NoteOutcome(L"Invio configurazione eseguito con successo");
    return Outcome::Done;
  });
  JournalStep(session, kJournalDisconnectRelay, L"Relè in DISTACCO");
  RunJournaled(session, OnCom3(journalFile), kJournalReadLog, [] { return Outcome::Done; });

  EXPECT_EQ(sink.calls,
            (std::vector<std::wstring>{
                L"copy Invio dati configurazione IT001E1_x.txt: codice POD =IT001E1\r\n",
                L"sent IT001E2: codice POD =IT001E2\r\n",
                L"line COM3 IT001E2 Invio dati configurazione: Invio configurazione eseguito con "
                L"successo [IT001E1_x.txt]",
                L"line COM3 IT001E2 Modalità di test: DISTACCO: Relè in DISTACCO [IT001E1_x.txt]",
                L"line COM3 IT001E2 Lettura log: Eseguito []"}));
  EXPECT_EQ(JournalLines(journalFile).size(), sink.calls.size() - 2);
}

// --no-journal writes no file, but the sink still hears of the operation;
// a journal that cannot be written does not keep the line from it either.
TEST_F(JournalSinkTest, IsToldWithoutAJournalFileAndWhenTheFileFails) {
  EXPECT_TRUE(RunJournaled(session, OnCom3({}), kJournalDeviceInfo, [] {
                return Outcome::Done;
              }).journaled);
  std::ofstream(documents.Path() / "Tavio") << "a file where the folder should be";
  EXPECT_FALSE(RunJournaled(session, OnCom3(journalFile), kJournalReadLog, [] {
                 return Outcome::Failed;
               }).journaled);

  EXPECT_EQ(sink.calls, (std::vector<std::wstring>{
                            L"line COM3  Lettura informazioni Tavio: Eseguito []",
                            L"line COM3  Lettura log: Non riuscito []",
                        }));
  EXPECT_FALSE(fs::exists(journalFile));
}

// What a refused operation does not do, it does not tell either.
TEST_F(JournalSinkTest, ARefusedOperationTellsNothing) {
  RunJournaled(session, OnCom3({}), kJournalSendConfig, [this] {
    const OperationGuard guard(session);
    RunJournaled(session, OnCom3({}), kJournalReadLog, [] { return Outcome::Refused; });
    return Outcome::Done;
  });
  EXPECT_EQ(sink.calls,
            (std::vector<std::wstring>{L"line COM3  Invio dati configurazione: Eseguito []"}));
}

// Script running: stopped ("watchdog", "stop"), the file written, the script started.
const Replies kSendWritten = {{kLinkDone, "OK"},
                              {kLinkDone, "OK"},
                              {kLinkDone, "--->stop"},
                              {kLinkDone, ""},
                              {kLinkDone, "--->start"}};
const Replies kSendNotWritten = {{kLinkDone, "OK"},
                                 {kLinkDone, "OK"},
                                 {kLinkDone, "--->stop"},
                                 {kLinkNoReply, ""},
                                 {kLinkDone, ""}};

// The send tells the text it wrote, in the configuration file's code page
// ("relè"), and nothing when the write failed.
TEST_F(JournalSinkTest, TheSendTellsTheConfigurationItWrote) {
  for (const bool written : {false, true}) {
    SCOPED_TRACE(written ? "written" : "not written");
    sink.calls.clear();
    ConfigData data;
    SetDefaults(data);
    data.PodCode = L"IT001E00000001";
    ConfigText text;
    FormatConfigText(data, text);
    const std::wstring body = AnsiToWide(text.Text());
    ASSERT_NE(body.find(L"IT001E00000001"), std::wstring::npos);
    Script(written ? kSendWritten : kSendNotWritten);

    RunJournaled(session, OnCom3({}), kJournalSendConfig,
                 [&] { return OnSendConfig(session, data, text); });

    std::vector<std::wstring> expected;
    if (written) {
      expected.push_back(L"sent IT001E00000001: " + body);
      expected.push_back(
          L"line COM3 IT001E00000001 Invio dati configurazione: Invio configurazione eseguito "
          L"con successo []");
    } else {
      expected.push_back(
          L"line COM3  Invio dati configurazione: Invio configurazione non riuscito []");
    }
    EXPECT_EQ(sink.calls, expected);
  }
}

}  // namespace
}  // namespace tavio::test
