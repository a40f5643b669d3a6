// A device operation with its journal line, as both front ends run it.
#include "operations/JournaledOperation.h"

#include <gtest/gtest.h>

#include <fstream>

#include "operations/OperationJournal.h"
#include "tests/operations/DeviceFixture.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

class JournaledOperationTest : public DeviceFixture {
 protected:
  JournalSettings OnCom3() const {
    return {.port = L"COM3", .backupFolder = {}, .journalFile = journalFile};
  }

  // The line of these texts, at the fake clock's time.
  static std::string LineOf(std::wstring port, std::wstring podCode, std::wstring simNumber,
                            std::wstring operation, std::wstring outcome, std::wstring backupFile) {
    return FormatJournalLine({FakeClock::kStart, std::move(port), std::move(podCode),
                              std::move(simNumber), std::move(operation), std::move(outcome),
                              std::move(backupFile)});
  }

  TempDir documents;
  fs::path journalFile = documents.Path() / "Tavio" / "registro-operazioni.csv";
};

TEST_F(JournaledOperationTest, TheLineNamesThePortTheDeviceTheOutcomeAndTheCopy) {
  session.Journal.podCode = L"IT001E12345678";
  session.Journal.simNumber = L"+393330000000";
  const JournaledOutcome result = RunJournaled(session, OnCom3(), kJournalSendConfig, [this] {
    session.Journal.backupFile = documents.Path() / "Backup" / "IT001E12345678_x.txt";
    session.Exchange().NoteOutcome(L"Invio configurazione eseguito con successo");
    return Outcome::Done;
  });

  EXPECT_EQ(result.outcome, Outcome::Done);
  EXPECT_TRUE(result.journaled);
  EXPECT_EQ(JournalLines(journalFile),
            (std::vector<std::string>{
                LineOf(L"COM3", L"IT001E12345678", L"+393330000000", L"Invio dati configurazione",
                       L"Invio configurazione eseguito con successo", L"IT001E12345678_x.txt")}));
}

// What one operation left (its outcome text, its copy, its settings) never
// reaches the next one's line; what the session learnt of the device does.
TEST_F(JournaledOperationTest, EachOperationStartsAfresh) {
  RunJournaled(session, OnCom3(), kJournalSendConfig, [this] {
    session.Journal.podCode = L"IT001E12345678";
    session.Journal.backupFile = documents.Path() / "copia.txt";
    session.Exchange().NoteOutcome(L"Interrotto: nessuna copia di sicurezza");
    return Outcome::Failed;
  });
  for (const Outcome outcome : {Outcome::Failed, Outcome::NotConfirmed, Outcome::Done}) {
    RunJournaled(session, {.port = L"/dev/ttyUSB0", .backupFolder = {}, .journalFile = journalFile},
                 kJournalReadLog, [outcome] { return outcome; });
  }

  auto next = [](std::wstring outcome) {
    return LineOf(L"/dev/ttyUSB0", L"IT001E12345678", L"", L"Lettura log", std::move(outcome), L"");
  };
  EXPECT_EQ(JournalLines(journalFile),
            (std::vector<std::string>{
                LineOf(L"COM3", L"IT001E12345678", L"", L"Invio dati configurazione",
                       L"Interrotto: nessuna copia di sicurezza", L"copia.txt"),
                next(L"Non riuscito"), next(L"Non confermato"), next(L"Eseguito")}));
}

// A command dispatched while an operation runs is refused: it writes no line
// and leaves the running operation's settings, outcome and copy as they were.
TEST_F(JournaledOperationTest, ARefusedOperationLeavesTheRunningOneAlone) {
  const fs::path otherJournal = documents.Path() / "altro.csv";
  JournaledOutcome refused{Outcome::Done, false};
  RunJournaled(session, OnCom3(), kJournalClearLog, [&] {
    const OperationGuard guard(session);
    session.Journal.backupFile = documents.Path() / "copia.txt";
    session.Exchange().NoteOutcome(L"Log azzerato");
    refused =
        RunJournaled(session, {.port = L"COM9", .backupFolder = "x", .journalFile = otherJournal},
                     kJournalReadLog, [this] {
                       const OperationGuard second(session);
                       return second.Acquired() ? Outcome::Done : Outcome::Refused;
                     });
    EXPECT_EQ(session.Journal.settings.port, L"COM3");
    EXPECT_EQ(session.Journal.settings.backupFolder, fs::path());
    return Outcome::Done;
  });

  EXPECT_EQ(refused.outcome, Outcome::Refused);
  EXPECT_TRUE(refused.journaled);
  EXPECT_FALSE(fs::exists(otherJournal));
  EXPECT_EQ(JournalLines(journalFile),
            (std::vector<std::string>{
                LineOf(L"COM3", L"", L"", L"Azzera log", L"Log azzerato", L"copia.txt")}));
}

// After an exchange that got no answer or lost the line, the unit may be
// another: the next lines name no POD or SIM until they are read again. An
// answer, even a wrong one, comes from the same unit.
struct LostCase {
  std::string name;
  int linkResult;
  bool forgets;
};
void PrintTo(const LostCase& c, std::ostream* out) {
  *out << c.name;
}
class UnitChangeTest : public JournaledOperationTest,
                       public ::testing::WithParamInterface<LostCase> {};

TEST_P(UnitChangeTest, ALostExchangeForgetsTheUnit) {
  RunJournaled(session, OnCom3(), kJournalDeviceInfo, [this] {
    session.NotePodCode(L"IT001E11111111");
    session.NoteSimNumber(L"+393331111111");
    return Outcome::Done;
  });
  RunJournaled(session, OnCom3(), kJournalReadLog, [this] {
    link.Answer(GetParam().linkResult, "");
    session.Exchange().SendCommand("vivo\r", 1000, "OK", Clear::Yes);
    return Outcome::Failed;
  });
  // Read again after the lost exchange: known again.
  RunJournaled(session, OnCom3(), kJournalReadConfig, [this] {
    link.Answer(GetParam().linkResult, "");
    session.Exchange().SendCommand("vivo\r", 1000, "OK", Clear::Yes);
    session.NotePodCode(L"IT001E11111111");
    return Outcome::Done;
  });

  const std::wstring pod = L"IT001E11111111";
  const std::wstring sim = GetParam().forgets ? L"" : L"+393331111111";
  EXPECT_EQ(
      JournalLines(journalFile),
      (std::vector<std::string>{
          LineOf(L"COM3", pod, L"+393331111111", L"Lettura informazioni Tavio", L"Eseguito", L""),
          LineOf(L"COM3", GetParam().forgets ? L"" : pod, sim, L"Lettura log", L"Non riuscito",
                 L""),
          LineOf(L"COM3", pod, sim, L"Lettura dati configurazione", L"Eseguito", L"")}));
}
INSTANTIATE_TEST_SUITE_P(LinkResults, UnitChangeTest,
                         ::testing::Values(LostCase{"NoReply", kLinkNoReply, true},
                                           LostCase{"LineLost", kLinkFailed, true},
                                           LostCase{"BadReply", kLinkBadReply, false}),
                         [](const auto& info) { return info.param.name; });

// Unit A's information read, A unplugged, B plugged in: the send to B is
// journaled with B's POD and without A's SIM.
TEST_F(JournaledOperationTest, AnotherPodIsAnotherUnit) {
  RunJournaled(session, OnCom3(), kJournalDeviceInfo, [this] {
    session.NotePodCode(L"IT001E11111111");
    session.NoteSimNumber(L"+393331111111");
    return Outcome::Done;
  });
  RunJournaled(session, OnCom3(), kJournalSendConfig, [this] {
    session.NotePodCode(L"IT001E22222222");
    return Outcome::Done;
  });
  session.Journal.ForgetUnit();  // the port dialog
  RunJournaled(session, OnCom3(), kJournalReadLog, [] { return Outcome::Done; });

  EXPECT_EQ(
      JournalLines(journalFile),
      (std::vector<std::string>{
          LineOf(L"COM3", L"IT001E11111111", L"+393331111111", L"Lettura informazioni Tavio",
                 L"Eseguito", L""),
          LineOf(L"COM3", L"IT001E22222222", L"", L"Invio dati configurazione", L"Eseguito", L""),
          LineOf(L"COM3", L"", L"", L"Lettura log", L"Eseguito", L"")}));
}

TEST_F(JournaledOperationTest, NoJournalFileNoLine) {
  const JournaledOutcome result =
      RunJournaled(session, {.port = L"COM3", .backupFolder = {}, .journalFile = {}},
                   kJournalReadLog, [] { return Outcome::Done; });
  EXPECT_TRUE(result.journaled);
  EXPECT_TRUE(fs::is_empty(documents.Path()));
}

TEST_F(JournaledOperationTest, ALineThatCannotBeWrittenIsReported) {
  std::ofstream(documents.Path() / "Tavio") << "a file where the folder should be";
  const JournaledOutcome result =
      RunJournaled(session, OnCom3(), kJournalReadLog, [] { return Outcome::Failed; });
  EXPECT_EQ(result.outcome, Outcome::Failed);
  EXPECT_FALSE(result.journaled);

  // Once the file can be written, the kept line goes first, then the new one.
  fs::remove(documents.Path() / "Tavio");
  EXPECT_TRUE(
      RunJournaled(session, OnCom3(), kJournalDeviceInfo, [] { return Outcome::Done; }).journaled);
  EXPECT_EQ(JournalLines(journalFile),
            (std::vector<std::string>{
                LineOf(L"COM3", L"", L"", L"Lettura log", L"Non riuscito", L""),
                LineOf(L"COM3", L"", L"", L"Lettura informazioni Tavio", L"Eseguito", L"")}));
}

}  // namespace
}  // namespace tavio::test
