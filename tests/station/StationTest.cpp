// The provisioning station's core pieces that need no device: which row a
// unit gets, the report line and its reading back, the signal figures.
#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "base/CodePage.h"
#include "station/Station.h"
#include "station/StationReport.h"
#include "station/StationSlot.h"
#include "station/UnitQueue.h"
#include "tests/support/FileText.h"
#include "tests/support/FixedTimeZone.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnitsRow.h"

namespace tavio {
namespace {

using test::UnitsRow;

// Rows 2..5: two free, one tied to a SIM, one more free.
std::vector<UnitsFileRow> FourRows() {
  // The queue's indexes run from 0 while the rows keep the numbers they have in the file, so index
  // 1, the row tied to a SIM, is row 3.
  return {UnitsRow(2, L"IT001E0001"), UnitsRow(3, L"IT001E0002", L"+393330000003"),
          UnitsRow(4, L"IT001E0003"), UnitsRow(5, L"IT001E0004")};
}

using Outcome = UnitQueue::ClaimOutcome;

struct TakeCase {
  // Used as the test's name, so only letters, digits and underscores may appear in it.
  const char* name;
  std::set<std::wstring> alreadyOk;  // from an earlier report
  std::wstring given;                // scanned POD; empty: none
  std::wstring sim;
  Outcome outcome;
  // The row's number in the file, not its index in the queue; 0 in the cases where no row is
  // taken.
  int expectedRow;           // when taken
  // Left empty when the claim must carry no text at all.
  std::wstring refusalPart;  // part of the refusal's text
};

void PrintTo(const TakeCase& c, std::ostream* out) {
  *out << c.name;
}

class UnitQueueTakeTest : public ::testing::TestWithParam<TakeCase> {};

TEST_P(UnitQueueTakeTest, GivesTheRightRow) {
  const TakeCase& c = GetParam();
  UnitQueue queue(FourRows(), c.alreadyOk);
  // The scanned POD must be given before Take, which uses it up. An ASSERT, because without it
  // Take would choose by SIM and the case would test something else.
  if (!c.given.empty()) {
    std::wstring refusal;
    ASSERT_TRUE(queue.GivePodCode(c.given, refusal)) << WideToUtf8(refusal);
  }
  const UnitQueue::Claim claim = queue.Take(c.sim, L"COM3");
  EXPECT_EQ(claim.outcome, c.outcome);
  if (c.outcome != Outcome::Taken) {
    ASSERT_FALSE(claim.index);
    EXPECT_NE(claim.refusal.find(c.refusalPart), std::wstring::npos) << WideToUtf8(claim.refusal);
    // Looking for an empty part succeeds in whatever text there is, so this second check is the
    // one that catches an unexpected refusal text.
    EXPECT_EQ(claim.refusal.empty(), c.refusalPart.empty()) << WideToUtf8(claim.refusal);
    return;
  }
  ASSERT_TRUE(claim.index) << WideToUtf8(claim.refusal);
  // The claim gives an index and Row turns it into the file's line: index 3 is row 5.
  EXPECT_EQ(queue.Row(*claim.index).row, c.expectedRow);
  // Take marks the row as running on the port by itself, so no other slot can get it between the
  // claim and the work.
  EXPECT_EQ(queue.Statuses()[*claim.index].state, RowState::Running);
  EXPECT_EQ(queue.Statuses()[*claim.index].port, L"COM3");
}

// In "RowsOkInAnEarlierRunAreSkipped" rows 2 and 4 are done and row 3 waits for its own SIM, so a
// unit without SIM gets row 5. "NothingLeft" has rows 2, 4 and 5 done: row 3 still waits, but not
// for this number, and the outcome is NoneLeft. A SIM whose own row is done is Refused instead,
// and is not moved on to the free row 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitQueueTakeTest,
    ::testing::Values(
        TakeCase{"NextFreeRow", {}, L"", L"+393339999999", Outcome::Taken, 2, L""},
        TakeCase{"NoSimTakesNextFreeRow", {}, L"", L"", Outcome::Taken, 2, L""},
        TakeCase{"SimMatchesItsRow", {}, L"", L"+393330000003", Outcome::Taken, 3, L""},
        TakeCase{"SimMatchIgnoresBlanks", {}, L"", L" +393330000003 ", Outcome::Taken, 3, L""},
        TakeCase{
            "ScannedPodWinsOverSim", {}, L"it001e0004", L"+393330000003", Outcome::Taken, 5, L""},
        TakeCase{"RowsOkInAnEarlierRunAreSkipped",
                 {L"IT001E0001", L"it001e0003"},
                 L"",
                 L"",
                 Outcome::Taken,
                 5,
                 L""},
        TakeCase{"SimOfARowAlreadyDone",
                 {L"IT001E0002"},
                 L"",
                 L"+393330000003",
                 Outcome::Refused,
                 0,
                 L"già programmata"},
        // No failure: the unit is told there is nothing for it.
        TakeCase{"NothingLeft",
                 {L"IT001E0001", L"IT001E0003", L"IT001E0004"},
                 L"",
                 L"+393331111111",
                 Outcome::NoneLeft,
                 0,
                 L""}),
    [](const ::testing::TestParamInfo<TakeCase>& info) { return std::string(info.param.name); });

// The "numero SIM" cell as a spreadsheet may hold it; the unit says "+39...".
struct SimCellCase {
  const char* name;
  std::wstring cell;
};

void PrintTo(const SimCellCase& c, std::ostream* out) {
  *out << c.name;
}

class UnitQueueSimCellTest : public ::testing::TestWithParam<SimCellCase> {};

TEST_P(UnitQueueSimCellTest, TheUnitsSimMatchesItsRowAsANumber) {
  // Row 2 is free and comes first, so a number that failed to match would give row 2. Getting row
  // 3 proves that the two spellings were taken as the same number.
  UnitQueue queue({UnitsRow(2, L"IT001E0001"), UnitsRow(3, L"IT001E0002", GetParam().cell)});
  const UnitQueue::Claim claim = queue.Take(L"+393330000003", L"COM3");
  ASSERT_TRUE(claim.index) << WideToUtf8(claim.refusal);
  EXPECT_EQ(queue.Row(*claim.index).row, 3);
}

// Each spelling must come to the same digits as "+393330000003": separators are dropped, a leading
// "00" counts as "+", and the ten national digits count as having 39 in front.
INSTANTIATE_TEST_SUITE_P(Cells, UnitQueueSimCellTest,
                         ::testing::Values(SimCellCase{"WithoutPlus", L"393330000003"},
                                           SimCellCase{"WithBlanks", L"+39 333 0000003"},
                                           SimCellCase{"WithDoubleZero", L"0039 333-000.0003"},
                                           SimCellCase{"National", L"3330000003"}),
                         [](const ::testing::TestParamInfo<SimCellCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(UnitQueueTest, ARowTiedToASimGoesToNoOtherUnit) {
  // Both rows are tied to other numbers, so there is no free row to fall back on for "+393".
  UnitQueue queue({UnitsRow(2, L"A", L"+391"), UnitsRow(3, L"B", L"+392")});
  const UnitQueue::Claim claim = queue.Take(L"+393", L"COM1");
  EXPECT_FALSE(claim.index);
  // A claim that gets nothing does not mean the work is over: both rows still wait for their own
  // units.
  EXPECT_FALSE(queue.AllDone());
}

TEST(UnitQueueTest, AFailedUnitGivesItsRowBackAndADoneOneKeepsIt) {
  UnitQueue queue({UnitsRow(2, L"A"), UnitsRow(3, L"B")});
  const auto first = queue.Take(L"", L"COM1");
  const auto second = queue.Take(L"", L"COM2");
  ASSERT_TRUE(first.index && second.index);
  // Finish has not been called yet, so the second claim must pass over the row that is running.
  EXPECT_NE(*first.index, *second.index);
  EXPECT_FALSE(queue.Take(L"", L"COM3").index);  // both running: none for a third unit

  // A failure puts the row back among the waiting ones with its verdict, while success below takes
  // the other out for good. That leaves the failed row as the only one the third unit can get.
  queue.Finish(*first.index, false, L"Invio configurazione: errore", L"+391");
  queue.Finish(*second.index, true, L"OK", L"+392");
  EXPECT_EQ(queue.Statuses()[*first.index].verdict, L"Invio configurazione: errore");
  const auto again = queue.Take(L"+393", L"COM3");
  ASSERT_TRUE(again.index);
  EXPECT_EQ(*again.index, *first.index);
  // The row shows the unit it runs for now, not the failure of the one before.
  EXPECT_EQ(queue.Statuses()[*first.index].attempts, 2);
  EXPECT_EQ(queue.Statuses()[*first.index].verdict, L"");
  EXPECT_EQ(queue.Statuses()[*first.index].simNumber, L"+393");
  // The last row is running, not done, so a slot must not take the queue as finished yet.
  EXPECT_FALSE(queue.AllDone());
  queue.Finish(*again.index, true, L"OK", L"+393");
  EXPECT_TRUE(queue.AllDone());
}

TEST(UnitQueueTest, AScannedPodMustBeAWaitingRow) {
  // The second argument marks the row of IT002 as done in an earlier run, which gives the two
  // refusals below different reasons.
  UnitQueue queue({UnitsRow(2, L"IT001"), UnitsRow(3, L"IT002")}, {L"IT002"});
  std::wstring refusal;
  EXPECT_FALSE(queue.GivePodCode(L"IT999", refusal));
  EXPECT_NE(refusal.find(L"non è nel file"), std::wstring::npos);
  EXPECT_FALSE(queue.GivePodCode(L"it002", refusal));
  EXPECT_NE(refusal.find(L"già programmata"), std::wstring::npos);
  EXPECT_TRUE(queue.GivePodCode(L" it001 ", refusal));
  // The code kept is the one in the file, not the text as scanned: blanks and letter case of the
  // scan are gone.
  EXPECT_EQ(queue.GivenPodCode(), L"IT001");
  // Taken once: the next unit gets no given row.
  EXPECT_TRUE(queue.Take(L"", L"COM1").index);
  EXPECT_EQ(queue.GivenPodCode(), L"");
}

// Four threads empty one queue together. Each keeps the indexes it got, and the totals then show
// whether a row was handed out twice or left behind.
TEST(UnitQueueTest, SlotsTakingAtOnceNeverShareARow) {
  std::vector<UnitsFileRow> rows;
  for (int i = 0; i < 400; ++i) {
    rows.push_back(UnitsRow(i + 2, L"POD" + std::to_wstring(i)));
  }
  UnitQueue queue(rows);
  // Sized before the threads start, so the outer vector never moves. Each thread writes only to
  // its own element, and no lock is needed.
  std::vector<std::vector<std::size_t>> taken(4);
  std::vector<std::thread> slots;
  for (std::size_t slot = 0; slot < taken.size(); ++slot) {
    // The slot number is captured by value because the loop variable changes while the thread
    // runs. The rest is shared by reference and lives until after the joins.
    slots.emplace_back([&, slot] {
      const std::wstring port = L"COM" + std::to_wstring(slot + 1);
      // An empty index ends the loop. Each row is finished as done and none comes back, so that
      // happens once no row is left to take.
      while (const auto index = queue.Take(L"", port).index) {
        taken[slot].push_back(*index);
        queue.Finish(*index, true, L"OK", L"");
      }
    });
  }
  // The joins must come before the vectors are read, as they make the threads' writes visible
  // here.
  for (std::thread& slot : slots) {
    slot.join();
  }
  // A multiset keeps repeats. A row taken twice with none left out would make 401 entries and 400
  // different ones, and a row left out would lower both counts, so the two checks together mean
  // once each.
  std::multiset<std::size_t> all;
  for (const auto& indexes : taken) {
    all.insert(indexes.begin(), indexes.end());
  }
  EXPECT_EQ(all.size(), rows.size());
  EXPECT_EQ(std::set<std::size_t>(all.begin(), all.end()).size(), rows.size());
  EXPECT_TRUE(queue.AllDone());
}

// ---------------------------------------------------------------------------
// The report

StatusReading Reading(std::optional<int> rssi, std::wstring operatorName = L"Rete Demo") {
  // Builds a reading as the unit would give it, with the dBm figure derived from the CSQ level and
  // left empty where the level says nothing.
  StatusReading reading;
  reading.input = L"ALTO";
  reading.output = L"ASSENTE";
  reading.operatorName = std::move(operatorName);
  // Levels 0 to 31 convert as -113 + 2 * level, so 17 gives -79 dBm. The value 99 means "not
  // known" in the +CSQ reply and gets no dBm, as does a missing reading.
  reading.rssi = rssi;
  reading.dbm =
      rssi && *rssi >= 0 && *rssi <= 31 ? std::optional<int>(-113 + 2 * *rssi) : std::nullopt;
  return reading;
}

// A unit that reached each step. Its values are chosen for the report's hard cases: times that
// cross an hour, a phone number with "+", and an operator name that looks like a formula and holds
// both a separator and quotes.
UnitRecord OkRecord() {
  UnitRecord record;
  record.started = std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours(7) +
                   std::chrono::minutes(59) + std::chrono::seconds(30);
  // 07:59:30 plus 41.3 s is 08:00:11.300 UTC, so the start and the end fall in different hours and
  // a line that used the wrong one would show it.
  record.ended = record.started + std::chrono::milliseconds(41300);
  record.port = L"COM3";
  record.row = 4;
  record.podCode = L"IT001E00000003";
  record.simNumber = L"+393330000003";
  record.firmwareVersion = L"Tavio FW 1.11";
  record.backupFile = "IT001E0_20260305-085930.txt";
  // Each entry holds the field, its old value and its new one; the report line lists only the
  // field names.
  record.changed = {{"codice POD", L"X", L"IT001E00000003"}, {"numeri", L"", L"3331"}};
  record.readBack = L"OK";
  // The 99 in the middle is left out of the figures: CSQ goes from 17 to 20 with mean 18,5, and
  // dBm from -79 to -73 with mean -76,0. The operator's name comes from the last reading.
  record.signal = FiguresOf({Reading(17), Reading(99), Reading(20, L"=Rete; \"Demo\"")});
  record.ok = true;
  record.verdict = L"OK";
  return record;
}

TEST(StationReportTest, HeaderIsTheSpreadsheetsOne) {
  EXPECT_EQ(StationReportHeader(),
            "ora locale;ora UTC;porta;riga;codice POD;numero SIM;versione firmware;copia di "
            "sicurezza;campi cambiati;rilettura;gestore;CSQ min;CSQ medio;CSQ max;dBm min;dBm "
            "medio;dBm max;esito;secondi");
}

TEST(StationReportTest, LineHoldsEveryColumnForAnItalianSpreadsheet) {
  // The time is the unit's end, 08:00:11.3 UTC, one hour later in Rome's winter. Cells that a
  // spreadsheet would take as a formula get a leading "'", as with the phone number. The
  // operator's name also holds ";" and quotes, so the cell is quoted and its quotes doubled. The
  // dBm figures are numbers and keep their plain minus sign.
  EXPECT_EQ(FormatStationReportLine(OkRecord(), test::RomeInWinter),
            "2026-03-05 09:00:11;2026-03-05T08:00:11.300Z;COM3;4;IT001E00000003;'+393330000003;"
            "Tavio FW 1.11;IT001E0_20260305-085930.txt;codice POD, numeri;OK;"
            "\"'=Rete; \"\"Demo\"\"\";17;18,5;20;-79;-76,0;-73;OK;41,3");
}

// The units file's other columns (a "note") follow "secondi", under their names.
TEST(StationReportTest, TheRowsNotesFollowTheSeconds) {
  UnitRecord record = OkRecord();
  // The second note starts with "=", to show that cells copied from the units file get the same
  // "'" mark as the tool's own.
  record.notes = {{L"note", L"cabina nord"}, {L"armadio", L"=2"}};
  EXPECT_TRUE(
      FormatStationReportLine(record, test::RomeInWinter).ends_with(";41,3;cabina nord;'=2"));
  // The header takes its extra names from the same notes as the line, in the same order, which
  // keeps names and values in step.
  EXPECT_TRUE(StationReportHeader(record.notes).ends_with(";esito;secondi;note;armadio"));
  EXPECT_EQ(StationReportHeader(), StationReportHeader({}));
}

TEST(StationReportTest, AUnitsPdfIsNamedAsItsCopyIs) {
  UnitRecord record = OkRecord();
  // Named by the POD and the local time of the unit's end, 09:00:11, the same moment as in its
  // report line.
  EXPECT_EQ(UnitReportFileName(record, test::RomeInWinter).wstring(),
            L"IT001E00000003_20260305-090011.pdf");
  // A "/" would make a folder of the first part and a "." would read as an extension, so both
  // become "_".
  record.podCode = L"CON.1/a";
  EXPECT_EQ(UnitReportFileName(record, test::RomeInWinter).wstring(),
            L"CON_1_a_20260305-090011.pdf");
  // A unit that never got a row has no POD, and its file still needs a name.
  record.podCode.clear();
  EXPECT_EQ(UnitReportFileName(record, test::RomeInWinter).wstring(),
            L"senza-POD_20260305-090011.pdf");
}

TEST(StationReportTest, AFailedUnitLeavesTheColumnsItDidNotReachEmpty) {
  UnitRecord record;
  record.started = OkRecord().started;
  record.ended = record.started + std::chrono::seconds(3);
  record.port = L"/dev/ttyUSB0";
  record.simNumber = L"Nessuna SIM";
  // The line break inside the verdict must not cut the record in two. Its two characters become
  // two blanks, as the expected line shows.
  record.verdict = L"Scelta riga: Nessuna riga libera\r\nper questa unità";
  // The separators stay for each column not reached, so "esito" and "secondi" are still under
  // their names. The 3 s from start to end give "3,0".
  EXPECT_EQ(FormatStationReportLine(record, test::RomeInWinter),
            "2026-03-05 08:59:33;2026-03-05T07:59:33.000Z;/dev/ttyUSB0;;;Nessuna SIM;;;;;;;;;;;;"
            "Scelta riga: Nessuna riga libera  per questa unità;3,0");
}

TEST(StationReportTest, AppendedLinesAreReadBackAsDoneRows) {
  test::TempDir folder;
  // The "sub" folder does not exist yet, so the first append has to create it along with the file.
  const auto report = folder.Path() / "sub" / "report.csv";
  UnitRecord ok = OkRecord();
  UnitRecord failed = OkRecord();
  failed.podCode = L"IT001E00000004";
  failed.ok = false;
  failed.verdict = L"Misura segnale: segnale debole";
  UnitRecord formula = OkRecord();
  formula.podCode = L"-IT5";  // written with its leading "'"
  UnitRecord markedFormula = OkRecord();
  markedFormula.podCode = L"'=IT9";  // a mark of its own, kept on the way back
  for (const UnitRecord* record : {&ok, &failed, &formula, &markedFormula}) {
    ASSERT_TRUE(AppendStationReport(report, *record));
  }
  const std::string text = test::ReadAll(report);
  EXPECT_TRUE(text.starts_with(std::string(kUtf8ByteOrderMark) + StationReportHeader() + "\r\n"));
  // One header and four records: the header is written once, with the first line, and not again by
  // the later appends.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
  // The failed unit is missing, so a rerun offers its row again. The two codes that look like
  // formulas come back just as they were, which a rerun needs to match them with the units file.
  EXPECT_EQ(LoadProvisionedPods(report),
            (std::set<std::wstring>{L"IT001E00000003", L"-IT5", L"'=IT9"}));
}

// The report is asked before the first unit whether it can be written, and
// leaves nothing behind when it is new.
TEST(StationReportTest, AWritableReportIsToldBeforeTheFirstUnit) {
  test::TempDir folder;
  const auto fresh = folder.Path() / "nuova" / "rapporto.csv";
  // No value means that the report can be written; otherwise the text says why not.
  EXPECT_EQ(StationReportWriter(fresh).CheckWritable(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(fresh));
  // The check has created the folder, or is_empty would throw, but whatever it tried inside is
  // gone again.
  EXPECT_TRUE(std::filesystem::is_empty(fresh.parent_path()));

  // A folder that cannot be made: a file stands where it would go.
  { std::ofstream(folder.Path() / "file") << "x"; }
  // The parent of this path is a plain file, so the folder cannot be made on any system or with
  // any rights.
  const std::optional<std::wstring> refused =
      StationReportWriter(folder.Path() / "file" / "rapporto.csv").CheckWritable();
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->starts_with(L"impossibile creare la cartella ")) << WideToUtf8(*refused);
}

// A line that cannot be written is kept and goes, before its own, with the
// next one that can: nothing is lost and nothing is written twice.
TEST(StationReportTest, ALineThatCannotBeWrittenGoesWithTheNextOne) {
  test::TempDir folder;
  const auto report = folder.Path() / "rapporto.csv";
  // A folder where the report should be refuses every line.
  std::filesystem::create_directories(report);
  // The same writer must live through both appends, because the lines not yet written are kept in
  // it and not on disk.
  StationReportWriter writer(report);
  UnitRecord first = OkRecord();
  first.podCode = L"IT001E00000001";
  UnitRecord second = OkRecord();
  second.podCode = L"IT001E00000002";
  EXPECT_FALSE(writer.Append(first));
  // The refused line is counted as pending, so a front end can tell that the report on disk is
  // behind.
  EXPECT_EQ(writer.Unwritten(), 1u);

  // With the folder gone the path is free, and the next append can create the report as a new
  // file.
  std::filesystem::remove(report);
  EXPECT_TRUE(writer.Append(second));
  EXPECT_EQ(writer.Unwritten(), 0u);
  EXPECT_EQ(LoadProvisionedPods(report),
            (std::set<std::wstring>{L"IT001E00000001", L"IT001E00000002"}));
  const std::string text = test::ReadAll(report);
  // The header and two records: the kept line went in once, and the header was not repeated for
  // it.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

// A report a spreadsheet saved again with "," goes on in that form, and the
// rerun reads its lines by the names of its columns.
TEST(StationReportTest, AReportSavedWithCommasGoesOnWithCommas) {
  test::TempDir folder;
  const auto report = folder.Path() / "report.csv";
  {
    // The inner block closes the stream, so the content is on disk before the append looks at the
    // header to find the separator.
    std::ofstream out(report, std::ios::binary);
    out << "note,ora locale,ora UTC,porta,riga,codice POD,esito\r\nprima,x,y,COM1,2,IT9,OK\r\n";
  }
  ASSERT_TRUE(AppendStationReport(report, OkRecord()));
  const std::string text = test::ReadAll(report);
  // The first "OK" with a line break ends the file's own record. Skipping these four characters
  // leaves the text of the appended line.
  const std::string added = text.substr(text.find("OK\r\n") + 4);
  // The part without the times is compared, because the append here uses the machine's own time
  // zone.
  EXPECT_NE(added.find(",COM3,4,IT001E00000003,'+393330000003,"), std::string::npos) << added;
  const StationReportRead read = LoadStationReport(report);
  EXPECT_EQ(read.fault, std::nullopt);
  // The appended line's columns are the tool's, not the file's; only what
  // the file's header names is read, so its own lines count.
  EXPECT_TRUE(read.provisionedPods.contains(L"IT9"));
}

// The station's ports end their units at the same moment: the first lines of
// a new report, from several threads at once, must come after its header.
TEST(StationReportTest, UnitsEndingAtOnceStartANewReportWithItsHeader) {
  test::TempDir folder;
  // A race does not show at each attempt, so the start of a new report is tried twenty times, each
  // with a file of its own.
  for (int round = 0; round < 20; ++round) {
    const auto report = folder.Path() / ("report" + std::to_string(round) + ".csv");
    std::vector<std::thread> slots;
    std::atomic<int> ready{0};
    for (int slot = 0; slot < 6; ++slot) {
      slots.emplace_back([&, slot] {
        UnitRecord record = OkRecord();
        record.podCode = L"IT" + std::to_wstring(slot);
        ++ready;
        // Each thread waits until all six are running. Without this the first could be done before
        // the last had started, and the appends would not meet.
        while (ready < 6) {
        }
        EXPECT_TRUE(AppendStationReport(report, record));
      });
    }
    for (std::thread& slot : slots) {
      slot.join();
    }
    const std::string text = test::ReadAll(report);
    ASSERT_TRUE(text.starts_with(std::string(kUtf8ByteOrderMark) + StationReportHeader() + "\r\n"))
        << text;
    // One header and six records. A thread that wrote a second header, or one that overwrote
    // another's line, would change the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;
    // Six different PODs went in, so six coming back means that no line was lost or mixed with
    // another.
    EXPECT_EQ(LoadProvisionedPods(report).size(), 6u) << text;
  }
  // Nothing left beside the reports.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    // Whatever else the writers may have used to take turns must be gone too, so anything but a
    // report counts as left behind.
    EXPECT_EQ(entry.path().extension(), ".csv") << entry.path();
  }
}

struct ReportTextCase {
  const char* name;
  std::string text;
  std::set<std::wstring> pods;
  // By default the text is an acceptable report, and the case looks only at the PODs.
  std::optional<std::wstring> fault = std::nullopt;
};

void PrintTo(const ReportTextCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadProvisionedPodsTest : public ::testing::TestWithParam<ReportTextCase> {};

// The fault is compared as well as the PODs, since an empty set alone could mean either a report
// with nothing done or a file that is no report.
TEST_P(ReadProvisionedPodsTest, TakesOnlyOkLinesOfAReport) {
  const StationReportRead read = ReadStationReport(GetParam().text);
  EXPECT_EQ(read.provisionedPods, GetParam().pods);
  EXPECT_EQ(read.fault, GetParam().fault);
}

// Taken from the writer's own function, so the cases read the columns in the order in which they
// are written.
const std::string kHeader = StationReportHeader() + "\r\n";

// In "ShortLineAndCutLastLine" the first record has no verdict and the last ends inside a quoted
// cell, as after a write cut short; both are passed over and IT2 still counts. An empty file is no
// fault, as a new report starts that way. The UTF-16 text gives its length of 6 because it holds
// zero bytes, at the first of which a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadProvisionedPodsTest,
    ::testing::Values(
        ReportTextCase{"Empty", "", {}}, ReportTextCase{"HeaderOnly", "\xEF\xBB\xBF" + kHeader, {}},
        ReportTextCase{"WithoutByteOrderMark",
                       kHeader + "a;b;COM1;2;IT1;s;f;c;x;OK;g;1;1,0;1;-1;-1,0;-1;OK;1,0\r\n",
                       {L"IT1"}},
        ReportTextCase{"FailedLineIsNotDone",
                       kHeader + "a;b;COM1;2;IT1;s;f;c;x;OK;g;1;1,0;1;-1;-1,0;-1;Rilettura: x;1\n",
                       {}},
        ReportTextCase{"ShortLineAndCutLastLine",
                       kHeader + "a;b;COM1\r\na;b;COM1;2;IT2;s;f;c;x;OK;g;;;;;;;OK;1\r\n"
                                 "a;b;COM1;2;\"IT3",
                       {L"IT2"}},
        ReportTextCase{"NotAReport",
                       "\"ora locale\";\"ora UTC\";\"porta\";\"codice POD\"\r\nx;y;z;OK\r\n",
                       {},
                       L"non è un rapporto della stazione: manca la colonna \"esito\" "
                       L"nell'intestazione"},
        ReportTextCase{"AnotherFilesHeader",
                       "codice;numeri\r\nIT1;333\r\n",
                       {},
                       L"non è un rapporto della stazione: manca la colonna \"codice POD\" "
                       L"nell'intestazione"},
        // Saved again by a spreadsheet: "," between cells, a column added in
        // front, the verdict moved, quotes, and the text marks it hides gone.
        ReportTextCase{"SavedAgainBySpreadsheet",
                       "verificato,ora locale,esito,porta,\"codice POD\",numero SIM\r\n"
                       "sì,x,OK,COM1,IT1,+39\r\n"
                       "no,x,\"Rilettura: diversa, numeri\",COM1,IT2,+39\r\n"
                       ",x,OK,COM1,-IT3,\r\n"
                       ",x,OK,COM1,'-IT4,\r\n",
                       {L"IT1", L"-IT3", L"-IT4"}},
        ReportTextCase{"Utf16",
                       std::string("\xFF\xFEo\0r\0", 6),
                       {},
                       L"è in UTF-16 (\"testo Unicode\"): salvarlo come CSV con separatore \";\" "
                       L"o CSV UTF-8"}),
    [](const ::testing::TestParamInfo<ReportTextCase>& info) {
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// Replies and figures

TEST(StationRepliesTest, FirmwareVersionIsTheFirstLineThatSaysSomething) {
  EXPECT_EQ(FirmwareVersionOf(L"Tavio FW 1.11 (sim)\r\nOK\r\n"), L"Tavio FW 1.11 (sim)");
  // Empty lines are passed over and the blanks around the text are dropped.
  EXPECT_EQ(FirmwareVersionOf(L"\r\n  Tavio FW 2.0  \r\nOK"), L"Tavio FW 2.0");
  // The closing "OK" is the end of the reply, not a version, so a unit that says nothing else
  // gives an empty text.
  EXPECT_EQ(FirmwareVersionOf(L"OK\r\n"), L"");
  EXPECT_EQ(FirmwareVersionOf(L""), L"");
}

TEST(StationRepliesTest, FiguresCountOnlyPassesWithALevel) {
  // Three of the five passes have a level: 10, 31 and 0. The mean is 41 / 3, about 13.7, and
  // dividing by all five would give 8.2.
  const SignalFigures figures = FiguresOf(
      {Reading(10), Reading(99), Reading(std::nullopt), Reading(31), Reading(0, L"Ultimo")});
  // The passes without a level are kept among the readings even though they stay out of the
  // figures.
  EXPECT_EQ(figures.readings.size(), 5u);
  EXPECT_EQ(figures.operatorName, L"Ultimo");
  // Level 0 is a real, very weak level, so it must set the minimum and not be taken as missing.
  EXPECT_EQ(figures.csqMin, 0);
  EXPECT_EQ(figures.csqMax, 31);
  ASSERT_TRUE(figures.csqMean);
  EXPECT_DOUBLE_EQ(*figures.csqMean, 41.0 / 3);
  // The ends of the scale: -113 + 2 * 0 is -113, and -113 + 2 * 31 is -51.
  EXPECT_EQ(figures.dbmMin, -113);
  EXPECT_EQ(figures.dbmMax, -51);

  const SignalFigures none = FiguresOf({Reading(99), Reading(std::nullopt)});
  EXPECT_FALSE(none.csqMean || none.csqMin || none.dbmMax);
  // Readings without a level and no readings at all are told apart by their text, since the
  // operator has to look for different causes.
  EXPECT_NE(SignalFault(none, 10).find(L"nessuna lettura con un livello"), std::wstring::npos);
  EXPECT_NE(SignalFault(FiguresOf({}), 10).find(L"nessuna lettura completata"), std::wstring::npos);
}

TEST(StationRepliesTest, SignalPassesFromTheLeastMean) {
  // The mean decides, not the weakest pass: 9 and 11 make 10, which equals the minimum and passes
  // although 9 is below it.
  EXPECT_EQ(SignalFault(FiguresOf({Reading(9), Reading(11)}), 10), L"");
  // 9 and 10 make 9,5, which is compared as it is and not rounded up to 10.
  EXPECT_EQ(SignalFault(FiguresOf({Reading(9), Reading(10)}), 10),
            L"segnale debole: CSQ medio 9,5, minimo 10");
}

}  // namespace
}  // namespace tavio
