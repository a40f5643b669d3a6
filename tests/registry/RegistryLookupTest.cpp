// The look-ups: which assignments a text names, newest first; everything
// recorded about a POD or a unit, newest first; the export for spreadsheets.

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>

#include "base/CodePage.h"
#include "tests/registry/RegistryFixture.h"

namespace tavio::test {
namespace {

// Three days, three benches: POD 1 on unit A (OK), POD 2 on unit B (failed),
// then POD 3 on unit B (OK), each a day after the one before.
std::unique_ptr<Registry> ThreeDaysOfBenches(RegistryTest& test) {
  // The registry is returned with the clock standing at the third day, 48 hours after the first
  // claim. The third claim can take the unit of the second because that one failed and was
  // released.
  auto registry = test.Open();
  test.Provision(*registry, L"IT001E00000001", L"+393470000001", true, L"PC-LAB");
  test.Later(std::chrono::hours(24));
  test.Provision(*registry, L"IT001E00000002", L"+393470000002", false, L"PC-UFFICIO");
  test.Later(std::chrono::hours(24));
  const ClaimResult third = registry->Claim(
      RegistryTest::Request(L"IT001E00000003", L"+393470000002", L"PC-MAGAZZINO", L"COM5"));
  // An EXPECT and not an ASSERT, since a fatal assertion returns without a value and does not
  // compile in a function that returns one. The if below then guards the dereference.
  EXPECT_TRUE(third.granted);
  if (third.granted) {
    registry->Finish(*third.granted, test.Record(*third.granted, true));
  }
  return registry;
}

// Keeps the order in which Find returns the assignments, so that a comparison checks the order as
// well as the choice.
std::vector<std::wstring> Pods(Registry& registry, std::wstring_view text,
                               std::size_t limit = kFindLimit) {
  std::vector<std::wstring> pods;
  for (const AssignmentView& view : registry.Find(text, limit)) {
    pods.push_back(view.podCode);
  }
  return pods;
}

class LookupTest : public RegistryBackEndTest {
 public:
  // The base comes first, because filling the registry already uses what the fixture sets up.
  void SetUp() override {
    RegistryBackEndTest::SetUp();
    registry_ = ThreeDaysOfBenches(*this);
  }
  std::vector<std::wstring> Pods(std::wstring_view text, std::size_t limit = kFindLimit) {
    // The qualified name is needed: inside the class, plain Pods finds the member and hides the
    // free function.
    return tavio::test::Pods(*registry_, text, limit);
  }

  std::unique_ptr<Registry> registry_;
};

struct FindCase {
  const char* name;
  std::wstring text;
  std::vector<std::wstring> pods;  // newest first
};
void PrintTo(const FindCase& c, std::ostream* out) {
  *out << c.name;
}

class FindTest : public RegistryCaseTest<FindCase> {};

TEST_P(FindTest, NamesTheAssignmentsNewestFirst) {
  const auto registry = ThreeDaysOfBenches(*this);
  EXPECT_EQ(Pods(*registry, TestCase().text), TestCase().pods);
}

// Several cases hinge on the second unit, which served two PODs: its number, whole or by its last
// digits, names both, newest first. A day picks the assignment made on it, 15 December the second
// and 16 December the third, in either notation. An empty text names all three.
INSTANTIATE_TEST_SUITE_P(
    Texts, FindTest,
    ::testing::Combine(
        ::testing::ValuesIn(BackEnds()),
        ::testing::Values(
            FindCase{"WholePod", L"IT001E00000002", {L"IT001E00000002"}},
            FindCase{"PartOfAPodInAnyCase",
                     L"it001e0000000",
                     {L"IT001E00000003", L"IT001E00000002", L"IT001E00000001"}},
            FindCase{
                "SimInInternationalForm", L"+393470000002", {L"IT001E00000003", L"IT001E00000002"}},
            FindCase{"SimInNationalForm", L"347 000 0001", {L"IT001E00000001"}},
            FindCase{"LastDigitsOfASim", L"0002", {L"IT001E00000003", L"IT001E00000002"}},
            FindCase{"DayAsTheJournalWritesIt", L"2026-12-15", {L"IT001E00000002"}},
            FindCase{"DayAsAnItalianWritesIt", L"16/12/2026", {L"IT001E00000003"}},
            FindCase{"Computer", L"pc-lab", {L"IT001E00000001"}},
            FindCase{"Port", L"com5", {L"IT001E00000003"}},
            FindCase{"WordsOfAVerdict", L"nessuna risposta", {L"IT001E00000002"}},
            FindCase{"PercentIsNoWildcard", L"100%", {}},
            FindCase{"Nothing", L"", {L"IT001E00000003", L"IT001E00000002", L"IT001E00000001"}})),
    BackEndCaseName());

// Of three assignments the limit of 2 drops the oldest, so the cut comes after the ordering.
TEST_P(LookupTest, FindStopsAtItsLimitWithTheNewest) {
  EXPECT_EQ(Pods(L"", 2), (std::vector<std::wstring>{L"IT001E00000003", L"IT001E00000002"}));
}

// The window runs from hour 20 to hour 68 after the first claim. The assignments lie at hours 0,
// 24 and 48, so the first falls outside and two remain. The rows come oldest first, the reverse of
// Find.
TEST_P(LookupTest, ExportGivesTheDaysAssignmentsForAnItalianSpreadsheet) {
  const auto from = kFirstDay + std::chrono::hours(20);
  const std::vector<AssignmentView> rows = registry_->Export(from, from + std::chrono::hours(48));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].podCode, L"IT001E00000002");
  EXPECT_EQ(rows[1].podCode, L"IT001E00000003");
  // The released row has no date of service but a release date, a reason and a name; the row in
  // service is the other way round. The SIM gets an apostrophe in front so that a spreadsheet
  // keeps it as text. The byte order mark is a literal of its own, because the c after it would
  // extend the hex escape.
  EXPECT_EQ(RegistryExportCsv(rows, RomeInWinter),
            "\xEF\xBB\xBF"
            "codice POD;numero SIM;IMEI;IMSI;versione firmware;stato;presa in carico;"
            "in servizio dal;rilasciato il;computer;porta;operatore;esito;motivo del rilascio;"
            "rilasciato da\r\n"
            "IT001E00000002;'+393470000002;;;TAVIO 01.11;rilasciato;15/12/2026 22:15:03;;"
            "15/12/2026 22:15:03;PC-UFFICIO;COM3;mrossi;Invio configurazione: nessuna risposta;"
            "Invio configurazione: nessuna risposta;mrossi\r\n"
            "IT001E00000003;'+393470000002;;;TAVIO 01.11;in servizio;16/12/2026 22:15:03;"
            "16/12/2026 22:15:03;;PC-MAGAZZINO;COM5;mrossi;OK;;\r\n");
}

class HistoryTest : public RegistryBackEndTest {};

// One POD and one unit go through a run, a release and a second run, an hour apart. Together they
// leave nine events, and the test follows each kind to what it shows.
TEST_P(HistoryTest, ShowsEverythingNewestFirstWithWhatEachSendChanged) {
  const auto registry = Open();
  // The file has doubled carriage returns and a byte E8 that is not valid UTF-8 where it stands.
  // The history must give the line ends back unchanged and the byte as U+00E8.
  const std::filesystem::path copy = Folder() / "IT001E00000001_20261214-221503.txt";
  std::ofstream(copy, std::ios::binary)
      << "codice POD =IT001E00000001\r\r\nnumeri =33312\xE8\r\r\n";

  const ClaimResult first = registry->Claim(Request(L"IT001E00000001", L"+393470000001"));
  ASSERT_TRUE(first.granted);
  UnitRecord record = Record(*first.granted, true);
  record.backupFile = copy;
  // The middle field, the value before, is left empty here: the history finds it by comparing a
  // send with the one before it.
  record.sent = {
      {"codice POD", L"", L"IT001E00000001"}, {"numeri", L"", L"3331234567"}, {"stato", L"", L"1"}};
  SignalFigures signal;
  signal.readings = {
      {record.started, L"ALTO", L"PRESENTE", L"I TIM", 14, 0, -85},
      {record.ended, L"ALTO", L"PRESENTE", L"I TIM", std::nullopt, std::nullopt, std::nullopt}};
  // The second reading above has no figures at all; it must come back with them absent and not as
  // zeros, which the comparison of the readings at the end checks.
  signal.operatorName = L"I TIM";
  signal.csqMin = signal.csqMax = 14;
  signal.csqMean = 14.0;
  record.signal = signal;
  registry->Finish(*first.granted, record);

  Later(std::chrono::hours(1));
  // The release names the unit by its SIM and ends the assignment, so the claim an hour later
  // starts a new one with its own Claimed event.
  registry->Release(L"+393470000001", L"riprogrammazione", L"lbianchi");
  Later(std::chrono::hours(1));
  const ClaimResult second = registry->Claim(Request(L"IT001E00000001", L"+393470000001"));
  ASSERT_TRUE(second.granted);
  UnitRecord again = Record(*second.granted, true);
  again.sent = {
      {"codice POD", L"", L"IT001E00000001"}, {"numeri", L"", L"3479876543"}, {"case", L"", L"0"}};
  registry->Finish(*second.granted, again);

  const std::vector<HistoryEvent> history = registry->History(L"it001e00000001");
  std::vector<HistoryKind> kinds;
  for (const HistoryEvent& event : history) {
    kinds.push_back(event.kind);
    EXPECT_EQ(event.podCode, L"IT001E00000001");
  }
  // Compares neighbours, hence the start at 1. Equal times are allowed, as one run leaves several
  // events at one moment.
  for (std::size_t i = 1; i < history.size(); ++i) {
    EXPECT_GE(history[i - 1].time, history[i].time) << "event " << i;
  }
  // At one moment, what ended the unit's run before what began it; the copy
  // was kept when the unit began.
  EXPECT_EQ(kinds,
            (std::vector<HistoryKind>{
                HistoryKind::StationUnit, HistoryKind::ConfigurationSent, HistoryKind::Claimed,
                HistoryKind::Operation, HistoryKind::Released, HistoryKind::StationUnit,
                HistoryKind::ConfigurationSent, HistoryKind::Claimed, HistoryKind::CopyKept}));

  // The indices from here on follow the list above: 1 is the second send, 3 and 4 are the release,
  // 5 and 6 the first run's record and send, and the last is the copy.
  const HistoryEvent& latestSend = history[1];
  EXPECT_EQ(latestSend.text, L"codice POD =IT001E00000001\r\nnumeri =3479876543\r\ncase =0\r\n");
  // The unchanged POD is left out. The numbers changed, case is new and so has nothing before, and
  // stato was dropped and so has nothing after; dropped keys follow those of the new send.
  ASSERT_EQ(latestSend.changes.size(), 3u);
  EXPECT_EQ(latestSend.changes[0].key, L"numeri");
  EXPECT_EQ(latestSend.changes[0].before, L"3331234567");
  EXPECT_EQ(latestSend.changes[0].after, L"3479876543");
  EXPECT_EQ(latestSend.changes[1].key, L"case");
  EXPECT_EQ(latestSend.changes[1].before, L"");
  EXPECT_EQ(latestSend.changes[2].key, L"stato");
  EXPECT_EQ(latestSend.changes[2].after, L"");
  EXPECT_TRUE(history[6].changes.empty()) << "the first send has none before it";

  // A release leaves two events: an operation with a fixed title, and the release itself with the
  // reason as title and the operator as detail.
  EXPECT_EQ(history[3].title, L"Rilascio dal registro");
  EXPECT_EQ(history[4].title, L"riprogrammazione");
  EXPECT_EQ(history[4].detail, L"lbianchi");

  const HistoryEvent& copyKept = history.back();
  EXPECT_EQ(copyKept.fileName, L"IT001E00000001_20261214-221503.txt");
  EXPECT_EQ(copyKept.text, L"codice POD =IT001E00000001\r\r\nnumeri =33312\x00E8\r\r\n");

  const HistoryEvent& measured = history[5];
  ASSERT_TRUE(measured.signal);
  EXPECT_EQ(measured.signal->operatorName, L"I TIM");
  EXPECT_EQ(measured.signal->csqMean, 14.0);
  EXPECT_EQ(measured.signal->readings, signal.readings);
}

// Recorded twice (an outbox replayed after a crash before its mark), a
// configuration sent and a copy kept are in the history once.
TEST_P(HistoryTest, ASendAndACopyRecordedAgainAreThereOnce) {
  const auto registry = Open();
  const SentConfiguration sent{Now(),
                               {L"PC-LAB", L"COM3"},
                               L"IT001E00000001",
                               L"+393331234567",
                               L"codice POD =IT001E00000001\r\n"};
  const KeptCopy copy{Now(),
                      {L"PC-LAB", L"COM3"},
                      L"IT001E00000001",
                      L"+393331234567",
                      L"IT001E00000001_copia.txt",
                      L"numeri =\r\n"};
  // Both passes hand over identical records, time included, and the second must add nothing.
  for (int time = 0; time < 2; ++time) {
    registry->RecordConfigurationSent(sent);
    registry->RecordCopy(copy);
  }
  Later(std::chrono::minutes(5));
  SentConfiguration later = sent;
  later.time = Now();
  // The time alone differs from the first send, so the time is part of what makes a send the same
  // one.
  registry->RecordConfigurationSent(later);  // the same text sent again later: a send of its own

  std::size_t sends = 0;
  std::size_t copies = 0;
  for (const HistoryEvent& event : registry->History(L"IT001E00000001")) {
    sends += event.kind == HistoryKind::ConfigurationSent ? 1 : 0;
    copies += event.kind == HistoryKind::CopyKept ? 1 : 0;
  }
  // Three calls recorded a send and two a copy: the repeated ones fall away, which leaves 2 and 1.
  EXPECT_EQ(sends, 2u);
  EXPECT_EQ(copies, 1u);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, LookupTest, ::testing::ValuesIn(BackEnds()), BackEndCaseName());
INSTANTIATE_TEST_SUITE_P(BackEnds, HistoryTest, ::testing::ValuesIn(BackEnds()), BackEndCaseName());

}  // namespace
}  // namespace tavio::test
