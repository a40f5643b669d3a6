// The files the benches wrote before the registry: journals in both forms
// and station reports, each recorded once, whatever was recorded before.

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>

#include "base/CodePage.h"
#include "base/CsvText.h"
#include "operations/OperationJournal.h"
#include "station/StationReport.h"
#include "tests/registry/RegistryFixture.h"

namespace tavio::test {
namespace {

constexpr const wchar_t* kPod = L"IT001E00000001";
constexpr const wchar_t* kSim = L"+393470000001";

// Port, POD, SIM and backup file are fixed, so entries built here differ by time, operation and
// outcome alone. A test that needs two distinct lines must vary one of these three.
JournalEntry Operation(std::chrono::system_clock::time_point time, std::wstring operation,
                       std::wstring outcome) {
  return {time,
          L"COM3",
          kPod,
          kSim,
          std::move(operation),
          std::move(outcome),
          L"IT001E00000001_20261214-221503.txt"};
}

// The bytes come from the program's own header and line formatters, so a change of the written
// form reaches these tests without edits here. With mark false the text starts directly with the
// header.
std::string Journal(const std::vector<JournalEntry>& entries, char separator, bool mark = true) {
  std::string text = (mark ? std::string(kUtf8ByteOrderMark) : std::string()) +
                     JournalHeader(separator) + std::string(kCsvLineEnd);
  for (const JournalEntry& entry : entries) {
    text += FormatJournalLine(entry, RomeInWinter, separator) + std::string(kCsvLineEnd);
  }
  return text;
}

// Built like Journal, but with the byte order mark always in front and the separator left to the
// report's formatter.
std::string Report(const std::vector<UnitRecord>& records) {
  std::string text =
      std::string(kUtf8ByteOrderMark) + StationReportHeader() + std::string(kCsvLineEnd);
  for (const UnitRecord& record : records) {
    text += FormatStationReportLine(record, RomeInWinter) + std::string(kCsvLineEnd);
  }
  return text;
}

// The operations of a history, oldest first, as "operation: outcome".
std::vector<std::wstring> Operations(Registry& registry, std::wstring_view subject) {
  std::vector<std::wstring> lines;
  for (const HistoryEvent& event : registry.History(subject)) {
    if (event.kind == HistoryKind::Operation) {
      // History gives the newest event first, so inserting each line at the front turns the order
      // round: events at 23:15 and 22:15 end as 22:15, 23:15.
      lines.insert(lines.begin(), event.title + L": " + event.detail);
    }
  }
  return lines;
}

// The lines of a file do not name their computer, so the import takes it from here: PC-1 is what
// the tests later find as the bench's machine. A test that records something live first must use
// the same name for its lines to be recognised.
const ImportSource kFromBench1{L"registro-operazioni.csv", L"PC-1", L"mrossi"};

struct JournalForm {
  const char* name;
  char separator;
  bool byteOrderMark;
};
void PrintTo(const JournalForm& c, std::ostream* out) {
  *out << c.name;
}

// Each test of this suite runs once for every pairing of a back end with a journal form; JournalOf
// writes the entries in the form of the running case.
class JournalImportTest : public RegistryCaseTest<JournalForm> {
 public:
  std::string JournalOf(const std::vector<JournalEntry>& entries) const {
    return Journal(entries, TestCase().separator, TestCase().byteOrderMark);
  }
};

// The second outcome holds a semicolon and quotation marks, so it must be quoted in the file and
// unquoted again to match. The same bytes imported twice are recognised as a whole file, and the
// history must then still hold two operations, whether asked by POD or by the SIM in its national
// form.
TEST_P(JournalImportTest, EachOperationIsRecordedOnceHoweverOftenTheFileComes) {
  const auto registry = Open();
  const std::vector<JournalEntry> day = {
      Operation(kFirstDay, L"Lettura dati configurazione", L"Eseguito"),
      Operation(kFirstDay + std::chrono::minutes(2), L"Invio dati configurazione",
                L"Invio configurazione eseguito con successo; \"rilettura\" OK"),
  };
  const ImportResult first = registry->ImportJournal(JournalOf(day), kFromBench1);
  ASSERT_FALSE(first.fault) << WideToUtf8(*first.fault);
  EXPECT_FALSE(first.alreadyImported);

  const ImportResult again = registry->ImportJournal(JournalOf(day), kFromBench1);
  EXPECT_TRUE(again.alreadyImported);

  const std::vector<std::wstring> expected = {
      L"Lettura dati configurazione: Eseguito",
      L"Invio dati configurazione: Invio configurazione eseguito con successo; \"rilettura\" OK"};
  EXPECT_EQ(Operations(*registry, kPod), expected);
  EXPECT_EQ(Operations(*registry, L"3470000001"), expected);
}

// The longer file has other bytes, so it is not taken for one already imported and its lines are
// compared one by one: the first is known, the second is recorded, which gives the counts 1 and 1.
TEST_P(JournalImportTest, AJournalThatGrewAddsOnlyItsNewLines) {
  const auto registry = Open();
  std::vector<JournalEntry> day = {Operation(kFirstDay, L"Azzera log", L"Eseguito")};
  registry->ImportJournal(JournalOf(day), kFromBench1);
  day.push_back(Operation(kFirstDay + std::chrono::hours(1), L"Lettura log", L"Eseguito"));
  const ImportResult grown = registry->ImportJournal(JournalOf(day), kFromBench1);
  EXPECT_FALSE(grown.alreadyImported);
  EXPECT_EQ(grown.linesRecorded, 1);
  EXPECT_EQ(grown.linesKnown, 1);
  EXPECT_EQ(Operations(*registry, kPod),
            (std::vector<std::wstring>{L"Azzera log: Eseguito", L"Lettura log: Eseguito"}));
}

// The first entry carries 412 milliseconds and a line break, the second a text that begins with a
// carriage return and an equals sign: details that the journal's written form may change. The
// import must still match both lines to the live records.
TEST_P(JournalImportTest, AnOperationRecordedLiveIsNotRepeatedByItsJournal) {
  const auto registry = Open();
  // Line breaks become blanks in the journal; one in front keeps its text mark there.
  const std::vector<JournalEntry> live = {
      Operation(kFirstDay + std::chrono::milliseconds(412), L"Ripristino impostazioni di fabbrica",
                L"Eseguito\r\nsu due righe"),
      Operation(kFirstDay + std::chrono::seconds(5), L"Lettura log", L"\r=1+1"),
  };
  for (const JournalEntry& entry : live) {
    // The machine equals the one in kFromBench1, so that the live record and the imported line
    // speak of the same bench.
    registry->RecordOperation(entry, L"PC-1");
  }
  const ImportResult imported = registry->ImportJournal(JournalOf(live), kFromBench1);
  EXPECT_EQ(imported.linesKnown, 2);
  EXPECT_EQ(imported.linesRecorded, 0);
  // The history keeps the live texts with their line breaks; the flattened forms from the file
  // neither replace them nor stand beside them.
  EXPECT_EQ(
      Operations(*registry, kPod),
      (std::vector<std::wstring>{L"Ripristino impostazioni di fabbrica: Eseguito\r\nsu due righe",
                                 L"Lettura log: \r=1+1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, JournalImportTest,
    ::testing::Combine(::testing::ValuesIn(BackEnds()),
                       ::testing::Values(JournalForm{"SemicolonWithByteOrderMark", ';', true},
                                         JournalForm{"EarlierCommaForm", ',', true},
                                         JournalForm{"CommaFormWithoutMark", ',', false})),
    BackEndCaseName());

class ReportImportTest : public RegistryBackEndTest {
 public:
  // The unit ends at kFirstDay plus the given offset and starts 90 seconds earlier, so an offset
  // of 5 minutes means a run from 3:30 to 5:00 after kFirstDay. The offset orders the lines of a
  // report and separates units that are otherwise alike.
  UnitRecord Unit(std::wstring pod, std::wstring sim, bool ok,
                  std::chrono::system_clock::duration after) const {
    UnitRecord record;
    record.started = kFirstDay + after - std::chrono::seconds(90);
    record.ended = kFirstDay + after;
    record.port = L"COM4";
    record.row = 3;
    record.podCode = std::move(pod);
    record.simNumber = std::move(sim);
    record.firmwareVersion = L"TAVIO 01.11";
    record.ok = ok;
    record.verdict = ok ? L"OK" : L"Misura segnale: CSQ medio 6,0 sotto il minimo 10";
    SignalFigures signal;
    signal.operatorName = L"I TIM";
    signal.csqMin = 12;
    // Two decimals on purpose: the report writes one, so the value read back is 14.3 and shows
    // that it came through the file.
    signal.csqMean = 14.26;
    signal.csqMax = 17;
    signal.dbmMin = -89;
    signal.dbmMean = -84.5;
    signal.dbmMax = -79;
    record.signal = signal;
    return record;
  }
};

// The four lines are taken in order. The failed one at minute 0 leaves the POD free, the OK at
// minute 5 gives it to the first SIM, and the OK lines at minutes 9 and 12 clash with that
// assignment, by unit and by POD. Each clash yields a note and no assignment, and the import as a
// whole has no fault.
TEST_P(ReportImportTest, AnOkLineMakesItsUnitServeThePodAndTheRestStaysInTheHistory) {
  const auto registry = Open();
  const std::string report = Report({
      Unit(kPod, kSim, false, std::chrono::minutes(0)),
      Unit(kPod, kSim, true, std::chrono::minutes(5)),
      Unit(L"IT001E00000002", kSim, true, std::chrono::minutes(9)),  // the unit is taken
      Unit(kPod, L"+393470000009", true, std::chrono::minutes(12)),  // the POD is taken
  });
  const ImportResult result = registry->ImportStationReport(report, kFromBench1);
  ASSERT_FALSE(result.fault) << WideToUtf8(*result.fault);
  ASSERT_EQ(result.notes.size(), 2u);
  EXPECT_NE(result.notes[0].find(L"quel Tavio serve il POD IT001E00000001"), std::wstring::npos)
      << WideToUtf8(result.notes[0]);
  EXPECT_NE(result.notes[1].find(L"quel POD è servito dal Tavio con SIM +393470000001"),
            std::wstring::npos)
      << WideToUtf8(result.notes[1]);

  const std::vector<AssignmentView> served = registry->Find(kPod);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served.front().simNumber, kSim);
  EXPECT_EQ(served.front().state, AssignmentState::Current);
  EXPECT_EQ(served.front().bench.machine, L"PC-1");
  EXPECT_EQ(served.front().bench.port, L"COM4");
  EXPECT_EQ(served.front().firmwareVersion, L"TAVIO 01.11");
  // The assignment dates from the end of the unit's run as the report gives it, not from the
  // moment of the import.
  EXPECT_EQ(served.front().since, kFirstDay + std::chrono::minutes(5));
  EXPECT_TRUE(registry->Find(L"IT001E00000002").empty());

  // Three of the four lines name this POD, so three verdicts are expected, newest first: minutes
  // 12, 5 and 0. The refused line at minute 12 is among them, because a refusal costs the
  // assignment and not the history.
  std::vector<std::wstring> verdicts;
  for (const HistoryEvent& event : registry->History(kPod)) {
    if (event.kind == HistoryKind::StationUnit) {
      verdicts.push_back(event.simNumber + L" " + event.title);
      ASSERT_TRUE(event.signal);
      EXPECT_EQ(event.signal->csqMean, 14.3);  // as the report rounded it
      EXPECT_EQ(event.signal->dbmMin, -89);
    }
  }
  EXPECT_EQ(verdicts, (std::vector<std::wstring>{
                          L"+393470000009 OK", L"+393470000001 OK",
                          L"+393470000001 Misura segnale: CSQ medio 6,0 sotto il minimo 10"}));

  EXPECT_TRUE(registry->ImportStationReport(report, kFromBench1).alreadyImported);
  EXPECT_EQ(registry->Find(kPod).size(), 1u);
}

// The text has commas, no byte order mark, columns in another order, one unknown column, an
// apostrophe before the SIM and a POD with blanks and small letters. The import strips the
// apostrophe and the outer blanks but keeps the letters as written, while the look-up finds them
// under the POD in capitals.
TEST_P(ReportImportTest, AReportSavedAgainByASpreadsheetIsReadByItsColumnNames) {
  const auto registry = Open();
  const std::string saved =
      "note,esito,numero SIM,ora UTC,codice POD\r\n"
      "cabina nord,OK,'+393470000001,2026-12-14T21:15:03.412Z,\" it001e00000001 \"\r\n";
  const ImportResult result = registry->ImportStationReport(saved, kFromBench1);
  ASSERT_FALSE(result.fault) << WideToUtf8(*result.fault);
  const std::vector<AssignmentView> served = registry->Find(kPod);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served.front().simNumber, kSim);
  EXPECT_EQ(served.front().podCode, L"it001e00000001");
}

// Finish records the unit live, and the report then brings the same run from the same computer and
// port, so the line counts as known. It must not raise a note either, although the POD and the
// unit are already assigned: they are assigned to each other.
TEST_P(ReportImportTest, TheStationsOwnLineIsNotRepeatedByItsReport) {
  const auto registry = Open();
  const ClaimResult claim = registry->Claim(Request(kPod, kSim, L"PC-1", L"COM4"));
  ASSERT_TRUE(claim.granted);
  const UnitRecord record = Unit(kPod, kSim, true, std::chrono::minutes(3));
  registry->Finish(*claim.granted, record);
  const ImportResult result = registry->ImportStationReport(Report({record}), kFromBench1);
  EXPECT_EQ(result.linesKnown, 1);
  EXPECT_TRUE(result.notes.empty());
  std::vector<std::wstring> records;
  for (const HistoryEvent& event : registry->History(kPod)) {
    if (event.kind == HistoryKind::StationUnit) {
      records.push_back(event.bench.port + L" " + event.title);
    }
  }
  EXPECT_EQ(records, (std::vector<std::wstring>{L"COM4 OK"}));
}

class ImportFileTest : public RegistryBackEndTest {};

TEST_P(ImportFileTest, AFileOfAnotherKindIsRefusedAndNotRecorded) {
  const auto registry = Open();
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring fault;
  };
  // A table with a POD column, yet with neither the journal's nor the report's headings: one
  // familiar column is not enough to accept a file.
  const std::string units = "codice POD;numeri\r\nIT001E00000001;3331234567\r\n";
  for (const Case& c : {
           // In the second case the literal is split after the mark, because the letter c is a hex
           // digit and would otherwise be read as part of the escape before it.
           Case{"UnitsFile", units,
                L"Il file giornata.csv non è né un registro delle operazioni né un rapporto "
                L"della stazione di Tavio."},
           Case{"Utf16",
                "\xFF\xFE"
                "c\0o\0",
                L"UTF-16"},
       }) {
    const std::filesystem::path file = Folder() / "giornata.csv";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // ImportFile reads them. Each case overwrites the same file, whose name the first message
    // repeats.
    std::ofstream(file, std::ios::binary) << c.bytes;
    const ImportResult result = registry->ImportFile(file, {L"", L"PC-1", L"mrossi"});
    ASSERT_TRUE(result.fault) << c.name;
    EXPECT_NE(result.fault->find(c.fault), std::wstring::npos) << WideToUtf8(*result.fault);
  }
  // Handed straight to the journal import, the same bytes get a more precise fault, which names
  // the missing column.
  const ImportResult journal = registry->ImportJournal(units, kFromBench1);
  ASSERT_TRUE(journal.fault);
  EXPECT_NE(journal.fault->find(L"manca la colonna \"ora UTC\""), std::wstring::npos);
  EXPECT_FALSE(registry->ImportJournal(Journal({}, ';'), kFromBench1).alreadyImported);
}

// The same call takes both files, and the result shows which kind was recognised: the journal
// leaves an operation in the history, the report an assignment in service.
TEST_P(ImportFileTest, TellsAJournalFromAReport) {
  const auto registry = Open();
  const std::filesystem::path journal = Folder() / "registro-operazioni.csv";
  std::ofstream(journal, std::ios::binary)
      << Journal({Operation(kFirstDay, L"Lettura log", L"Eseguito")}, ';');
  ASSERT_FALSE(registry->ImportFile(journal, {L"", L"PC-1", L"mrossi"}).fault);
  EXPECT_EQ(Operations(*registry, kPod), (std::vector<std::wstring>{L"Lettura log: Eseguito"}));

  UnitRecord record;
  record.ended = kFirstDay;
  record.started = kFirstDay;
  record.port = L"COM3";
  record.podCode = L"IT001E00000007";
  record.simNumber = L"+393470000007";
  record.ok = true;
  record.verdict = L"OK";
  const std::filesystem::path report = Folder() / "registro-programmazione.csv";
  std::ofstream(report, std::ios::binary) << Report({record});
  ASSERT_FALSE(registry->ImportFile(report, {L"", L"PC-1", L"mrossi"}).fault);
  // The size is asserted first because front() on an empty vector is undefined.
  ASSERT_EQ(registry->Find(L"IT001E00000007").size(), 1u);
  EXPECT_EQ(registry->Find(L"IT001E00000007").front().state, AssignmentState::Current);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ReportImportTest, ::testing::ValuesIn(BackEnds()),
                         BackEndCaseName());
INSTANTIATE_TEST_SUITE_P(BackEnds, ImportFileTest, ::testing::ValuesIn(BackEnds()),
                         BackEndCaseName());

}  // namespace
}  // namespace tavio::test
