// The station's own front end: how it answers each question an operation can
// ask it, by the question's identity and not by its text, and why a step
// that met a question fails.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "config/ConfigChecks.h"
#include "operations/FactoryDefaults.h"
#include "operations/FirmwareUpdate.h"
#include "operations/SafetyNet.h"
#include "operations/TestMode.h"
#include "station/UnattendedFrontEnd.h"

namespace tavio {
namespace {

constexpr unsigned kQuestionFlags = kMbIconQuestion | kMbYesNo | kMbTaskModal;
constexpr unsigned kGoOnFlags = kMbIconQuestion | kMbYesNo | kMbDefButton2 | kMbTaskModal;
constexpr unsigned kRetryFlags = kMbIconWarning | kMbRetryCancel | kMbTaskModal;

class StationFrontEnd {
 protected:
  std::atomic<bool> stop{false};
  UnattendedFrontEnd frontEnd{[](std::wstring_view) {}, stop};
};

struct AnswerCase {
  const char* name;
  Question question;
  std::wstring text;
  unsigned flags;
  int answer;
  std::wstring reason;  // of a step that then fails; empty: the step's own "otherwise"
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.name;
}

class StationAnswerTest : public StationFrontEnd, public ::testing::TestWithParam<AnswerCase> {};

// Each question the station meets gets today's answer; one answered No or
// Cancel stops its operation, and the step then fails with a statement of
// what could not be done, never the question. A question answered Yes is no
// reason: a step failing after it says why on its own. A step whose
// operation went on to the end passes.
TEST_P(StationAnswerTest, IsAnsweredAsTheStationMeansIt) {
  const AnswerCase& c = GetParam();
  frontEnd.ForgetStep();
  EXPECT_EQ(frontEnd.Ask(c.question, c.text, L"Tavio", c.flags), c.answer);
  EXPECT_EQ(StationAnswer(c.question), c.answer);
  EXPECT_EQ(frontEnd.StepFault(Outcome::Done, L"non riuscito"), std::nullopt);
  EXPECT_EQ(frontEnd.StepFault(Outcome::Failed, L"non riuscito"),
            c.reason.empty() ? L"non riuscito" : c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    TheStationsQuestions, StationAnswerTest,
    ::testing::Values(
        AnswerCase{"FirmwareUpdate", Question::FirmwareUpdate,
                   std::wstring(kFirmwareUpdateQuestion), kQuestionFlags, kIdYes, L""},
        // Another wording gets the same answer: the station goes by the identity.
        AnswerCase{"FirmwareUpdateReworded", Question::FirmwareUpdate,
                   L"Aggiornare adesso il firmware del Tavio?", kQuestionFlags, kIdYes, L""},
        AnswerCase{"BackupInAtMode", Question::BackupInAtMode, std::wstring(kBackupInAtMode),
                   kGoOnFlags, kIdYes, L""},
        AnswerCase{"BackupReadFailed", Question::BackupReadFailed, std::wstring(kBackupReadFailed),
                   kGoOnFlags, kIdNo, L"impossibile leggere la configurazione"},
        AnswerCase{"BackupWriteFailed", Question::BackupWriteFailed,
                   BackupWriteFailedText("Backup"), kGoOnFlags, kIdNo,
                   L"impossibile salvare la copia nella cartella delle copie di "
                   L"sicurezza"},
        AnswerCase{"ReviewReadFailed", Question::ReviewReadFailed, std::wstring(kReviewReadFailed),
                   kGoOnFlags, kIdNo,
                   L"impossibile leggere la configurazione per mostrare le "
                   L"modifiche"},
        AnswerCase{"NotAConfiguration", Question::NotAConfiguration,
                   NotAConfigurationText(3, {}, true), kGoOnFlags, kIdNo,
                   L"la risposta del Tavio non è una configurazione"},
        AnswerCase{"InputOutputReadFailed", Question::InputOutputReadFailed,
                   std::wstring(kInputOutputReadFailed), kRetryFlags, kIdCancel,
                   L"lettura dei dati I/O non riuscita"},
        AnswerCase{"CellReadFailed", Question::CellReadFailed, std::wstring(kCellReadFailed),
                   kRetryFlags, kIdCancel, L"lettura dei dati cella non riuscita"},
        AnswerCase{"SignalReadFailed", Question::SignalReadFailed, std::wstring(kSignalReadFailed),
                   kRetryFlags, kIdCancel, L"lettura del livello di segnale non riuscita"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// A question the station has no answer for: asked with an identity it does
// not answer, or with a question's buttons and no identity at all.
struct UnansweredCase {
  const char* name;
  std::optional<Question> question;  // none: a plain message box with a question's buttons
  std::wstring text;
  unsigned flags;
  int safeAnswer;
};

void PrintTo(const UnansweredCase& c, std::ostream* out) {
  *out << c.name;
}

class UnansweredQuestionTest : public StationFrontEnd,
                               public ::testing::TestWithParam<UnansweredCase> {
 protected:
  int Put(const UnansweredCase& c) {
    return c.question ? frontEnd.Ask(*c.question, c.text, L"Tavio", c.flags)
                      : frontEnd.ShowMessageBox(c.text, L"Tavio", c.flags);
  }
};

// It gets the answer that sends nothing more, and fails the step with the
// question as its reason even when the operation then ends as done: the
// unit ends, and its verdict names the question.
TEST_P(UnansweredQuestionTest, FailsTheStepWithTheQuestionAsItsReason) {
  const UnansweredCase& c = GetParam();
  frontEnd.ForgetStep();
  EXPECT_EQ(Put(c), c.safeAnswer);
  const std::wstring reason = std::wstring(kUnansweredQuestion) + OneLine(c.text);
  EXPECT_EQ(frontEnd.StepFault(Outcome::Done, L"non riuscito"), reason);
  EXPECT_EQ(frontEnd.StepFault(Outcome::NotConfirmed, L"non riuscito"), reason);
  // A message shown after it does not hide it.
  frontEnd.ShowMessageBox(L"Errore nell'esecuzione del comando", L"Tavio", kMbTaskModal);
  EXPECT_EQ(frontEnd.StepFault(Outcome::Failed, L"non riuscito"), reason);
  // The next step starts clean.
  frontEnd.ForgetStep();
  EXPECT_EQ(frontEnd.StepFault(Outcome::Done, L"non riuscito"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    NotTheStations, UnansweredQuestionTest,
    ::testing::Values(UnansweredCase{"FactoryDefaults", Question::FactoryDefaults,
                                     std::wstring(kFactoryDefaultsQuestion), kQuestionFlags, kIdNo},
                      UnansweredCase{"LogBackupReadFailed", Question::LogBackupReadFailed,
                                     std::wstring(kLogBackupReadFailed), kGoOnFlags, kIdNo},
                      UnansweredCase{"UseMovedAdapter", Question::UseMovedAdapter,
                                     L"L'adattatore ora è sulla porta COM4.\nUsare la porta COM4?",
                                     kQuestionFlags, kIdNo},
                      UnansweredCase{"NoCallers", Question::NoCallers,
                                     std::wstring(kNoCallersQuestion), kQuestionFlags, kIdNo},
                      UnansweredCase{"YesNoWithoutIdentity", std::nullopt,
                                     std::wstring(kFirmwareUpdateQuestion), kQuestionFlags, kIdNo},
                      UnansweredCase{"RetryCancelWithoutIdentity", std::nullopt,
                                     std::wstring(kInputOutputReadFailed), kRetryFlags, kIdCancel}),
    [](const ::testing::TestParamInfo<UnansweredCase>& info) {
      return std::string(info.param.name);
    });

class StepFaultTest : public StationFrontEnd, public ::testing::Test {};

TEST_F(StepFaultTest, TheFirstQuestionWithoutAnAnswerIsTheReason) {
  frontEnd.ForgetStep();
  frontEnd.Ask(Question::NoCallers, kNoCallersQuestion, L"Tavio", kQuestionFlags);
  frontEnd.Ask(Question::FactoryDefaults, kFactoryDefaultsQuestion, L"Tavio", kQuestionFlags);
  EXPECT_EQ(
      frontEnd.StepFault(Outcome::Done, L""),
      std::wstring(kUnansweredQuestion) + L"Nessun chiamante abilitato. Vuoi proseguire comunque?");
}

TEST_F(StepFaultTest, AFailedStepWithoutQuestionsReportsItsLastMessageOrWhyNot) {
  frontEnd.ForgetStep();
  EXPECT_EQ(frontEnd.StepFault(Outcome::Failed, L"lettura non riuscita"), L"lettura non riuscita");
  EXPECT_EQ(frontEnd.ShowMessageBox(L"Mancata risposta\r\nal comando", L"Tavio", kMbTaskModal),
            kIdOk);
  EXPECT_EQ(frontEnd.ShowMessageBox(L"Errore nella lettura dati\n", L"Tavio", kMbTaskModal), kIdOk);
  EXPECT_EQ(frontEnd.StepFault(Outcome::Failed, L"lettura non riuscita"),
            L"Errore nella lettura dati");
  EXPECT_EQ(frontEnd.StepFault(Outcome::Done, L"lettura non riuscita"), std::nullopt);
}

// The signal step's detail: the time left, and the level of the last pass
// (none before the first, "not known" for the module's 99).
TEST(SignalCountdownTest, TellsTheTimeLeftAndTheLastLevel) {
  StatusReading level;
  level.rssi = 18;
  level.dbm = -77;
  StatusReading unknown;
  unknown.rssi = 99;
  StatusReading noCsq;
  EXPECT_EQ(SignalCountdown(std::chrono::seconds(30), nullptr), L"Lettura segnale: ancora 30 s");
  EXPECT_EQ(SignalCountdown(std::chrono::seconds(12), &level),
            L"Lettura segnale: ancora 12 s · CSQ 18 (-77 dBm)");
  EXPECT_EQ(SignalCountdown(std::chrono::seconds(0), &unknown),
            L"Lettura segnale: ancora 0 s · segnale non noto");
  EXPECT_EQ(SignalCountdown(std::chrono::seconds(5), &noCsq),
            L"Lettura segnale: ancora 5 s · segnale non noto");
}

}  // namespace
}  // namespace tavio
