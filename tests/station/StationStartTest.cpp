// What a station starts from, for both front ends: the day's files queued
// over the report, each reason not to start, and the settings it runs with.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "base/UserName.h"
#include "config/ConfigDocument.h"
#include "operations/SafetyNet.h"
#include "station/StationReport.h"
#include "station/StationStart.h"
#include "tests/support/TempDir.h"

namespace tavio {
namespace {

// Binary mode keeps "\r\n" and UTF-8 bytes as given on every platform. The temporary stream closes
// at the end of the statement, so the file is complete before the caller goes on.
void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The header counts as row 1, so these units are rows 2, 3 and 4 in the messages and in the queue.
constexpr const char* kThreeRows =
    "codice POD;numeri\r\n"
    "IT001E00000001;3351234567\r\n"
    "IT001E00000002;3351234568\r\n"
    "IT001E00000003;3351234569\r\n";

// A day's files in a folder of the test; the report shows `okPods` as done.
class DayFiles {
 public:
  // Writes the units file, then the base configuration unless a test wants it missing, then one
  // report line for each POD in `okPods`. With no such POD the report file does not exist at all,
  // which is how a day starts.
  explicit DayFiles(const std::string& unitsCsv, bool withBase = true,
                    const std::vector<std::wstring>& okPods = {}) {
    WriteFile(Units(), unitsCsv);
    if (withBase) {
      ConfigDocument base;
      base.New();
      // SaveAs returns a fault or nothing, so having no value is the success here.
      EXPECT_FALSE(base.SaveAs(Base()).has_value());
    }
    for (const std::wstring& pod : okPods) {
      UnitRecord record;
      // The same row number goes into each line on purpose or not, the match is by POD code: a
      // report line saying row 2 with the POD of row 3 makes row 3 the skipped one.
      record.row = 2;
      record.podCode = pod;
      record.ok = true;
      record.verdict = L"OK";
      EXPECT_TRUE(AppendStationReport(Report(), record));
    }
  }
  std::filesystem::path Units() const { return dir_.Path() / "unità.csv"; }
  std::filesystem::path Base() const { return dir_.Path() / "base.txt"; }
  std::filesystem::path Report() const { return dir_.Path() / "registro.csv"; }
  // Reads the three files again at each call, so a test may overwrite one of them after the
  // constructor and before this.
  StationUnits Load() const { return LoadStationUnits(Units(), Base(), Report()); }

 private:
  test::TempDir dir_{"tavio-station-start"};
};

// ---------------------------------------------------------------------------
// The files

struct LoadCase {
  // Becomes the last part of the test's name, so it must be unique in its suite and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::string unitsCsv;
  bool withBase;
  std::vector<std::wstring> okPods;  // in the report already
  std::wstring faultPart;            // empty: accepted
  std::vector<RowState> states;      // the queue's rows when accepted
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* out) {
  *out << c.name;
}

class LoadStationUnitsTest : public testing::TestWithParam<LoadCase> {};

// One body for both outcomes: a case with a `faultPart` expects no queue and that text among the
// faults, one without it expects no faults and the rows in the given states.
TEST_P(LoadStationUnitsTest, QueuesTheRowsOrSaysWhyNot) {
  const LoadCase& c = GetParam();
  const DayFiles files(c.unitsCsv, c.withBase, c.okPods);
  const StationUnits units = files.Load();
  if (!c.faultPart.empty()) {
    EXPECT_EQ(units.queue, nullptr);
    std::wstring listed;
    for (const std::wstring& fault : units.faults) {
      // The faults are joined so that the text may be in whichever of them, and the line break
      // after each keeps a match from running over two.
      listed += fault + L"\n";
    }
    EXPECT_NE(listed.find(c.faultPart), std::wstring::npos) << WideToUtf8(listed);
    return;
  }
  EXPECT_TRUE(units.faults.empty()) << WideToUtf8(units.faults.empty() ? L"" : units.faults[0]);
  // Must be an ASSERT: the loop below goes through the pointer, and a null one would end the whole
  // test program instead of this case.
  ASSERT_NE(units.queue, nullptr);
  std::vector<RowState> states;
  for (const RowStatus& status : units.queue->Statuses()) {
    states.push_back(status.state);
  }
  // Comparing whole vectors checks the number of rows and their order as well as their states.
  EXPECT_EQ(states, c.states);
}

// The report's POD is given in lower case to show that the match ignores case. In the refused file
// the POD of row 2 comes again on the next line, so the fault names row 3. A missing base refuses
// the start even though the units file is good.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadStationUnitsTest,
    testing::Values(
        LoadCase{"EveryRowWaits",
                 kThreeRows,
                 true,
                 {},
                 L"",
                 {RowState::Waiting, RowState::Waiting, RowState::Waiting}},
        LoadCase{"RowsTheReportShowsOkAreSkipped",
                 kThreeRows,
                 true,
                 {L"it001e00000002"},
                 L"",
                 {RowState::Waiting, RowState::Skipped, RowState::Waiting}},
        LoadCase{"AFileWithOnlyItsHeaderIsListed",
                 "codice POD;numeri\r\n",
                 true,
                 {},
                 L"solo l'intestazione",
                 {}},
        LoadCase{"ARefusedRowIsListed",
                 "codice POD;numeri\r\nIT001E00000001;3351234567\r\nIT001E00000001;3351234568\r\n",
                 true,
                 {},
                 L"Riga 3",
                 {}},
        LoadCase{"AMissingBaseIsListed", kThreeRows, false, {}, L"Configurazione di base: ", {}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The rows' SMS length warnings come with the queue, in the units file's words.
TEST(LoadStationUnitsWarnings, ComeWithTheQueue) {
  // The bytes C3 80 are "À" in UTF-8. That letter is not in the GSM 7-bit alphabet, which has only
  // the small "à", so the whole SMS must go as UCS-2, where one message holds 70 characters
  // instead of 160. The second row leaves its cell empty and must give no warning.
  const DayFiles files(
      "codice POD;comando reset\r\n"
      "IT001E00000001;RESET UTENZA $POD ATTIVIT\xC3\x80\r\n"
      "IT001E00000002;\r\n");
  const StationUnits units = files.Load();
  // A warning does not refuse the file: the queue is there together with it.
  ASSERT_NE(units.queue, nullptr);
  EXPECT_EQ(units.warnings,
            std::vector<std::wstring>{
                L"Riga 2, colonna \"comando reset\": Il comando reset è in UCS-2 per il carattere "
                L"«À»: al massimo 70 caratteri per SMS (ora 37, 1 SMS)"});
}

// A report given that exists but is no station report (another day's units
// file, say), or that cannot be written, is refused before anything is sent,
// and says why; the units file itself is fine.
TEST(LoadStationUnitsReport, AFileThatIsNoReportIsRefusedWithWhy) {
  const DayFiles files(kThreeRows);
  // The units file's content stands in the report's place. It has a "codice POD" column, so the
  // missing one that the message names is "esito".
  WriteFile(files.Report(), kThreeRows);
  const StationUnits units = files.Load();
  EXPECT_EQ(units.queue, nullptr);
  // A fault of the report goes to `reportFault` and stays out of `faults`, so a front end can tell
  // which file to blame.
  EXPECT_TRUE(units.faults.empty());
  EXPECT_EQ(units.reportFault,
            L"Rapporto " + PathToWide(files.Report()) +
                L": non è un rapporto della stazione: manca la colonna \"esito\" "
                L"nell'intestazione");
}

TEST(LoadStationUnitsReport, AReportThatCannotBeWrittenIsRefused) {
  const DayFiles files(kThreeRows);
  // A plain file where a folder is needed makes creating the folder fail whatever rights the user
  // has, so the test does not depend on permissions.
  WriteFile(files.Report().parent_path() / "cartella", "un file, non una cartella");
  const StationUnits units = LoadStationUnits(
      files.Units(), files.Base(), files.Report().parent_path() / "cartella" / "registro.csv");
  EXPECT_EQ(units.queue, nullptr);
  ASSERT_TRUE(units.reportFault.has_value());
  // Only a part is compared, since the message may go on with details that differ between systems.
  EXPECT_NE(units.reportFault->find(L"impossibile creare la cartella"), std::wstring::npos)
      << WideToUtf8(*units.reportFault);
}

// ---------------------------------------------------------------------------
// The reasons not to start

struct RefusalCase {
  // Also the test's name, under the same limits as in LoadCase.
  const char* name;
  std::vector<std::wstring> okPods;  // in the report already
  std::filesystem::path firmwareFolder;
  std::wstring firmwareVersion;
  // No value means that no Documents folder is known, which matters only if `backupFolder` is
  // empty too.
  std::optional<std::filesystem::path> documentsFolder;
  std::filesystem::path backupFolder;
  StationRefusal expected;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

// Must name each POD of kThreeRows: with one left out a row would still wait and NothingLeft would
// not be the answer.
const std::vector<std::wstring> kEveryPod = {L"IT001E00000001", L"IT001E00000002",
                                             L"IT001E00000003"};
// Only a value to compare paths with; the tests here never create this folder.
const std::filesystem::path kDocuments = std::filesystem::path("Documenti");

class StationRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Several reasons may hold at once and only one is told. The cases fix the order: nothing left to
// do, then half a firmware choice, then no place for the backups.
TEST_P(StationRefusalTest, TellsTheFirstReason) {
  const RefusalCase& c = GetParam();
  const DayFiles files(kThreeRows, true, c.okPods);
  const StationUnits units = files.Load();
  ASSERT_NE(units.queue, nullptr);
  StationStartChoices choices;
  choices.reportFile = files.Report();
  choices.firmwareFolder = c.firmwareFolder;
  choices.firmwareVersion = c.firmwareVersion;
  choices.documentsFolder = c.documentsFolder;
  choices.backupFolder = c.backupFolder;
  const StationStart start = CheckStationStart(*units.queue, choices);
  // The variant holds either a refusal or the settings to run with. A null pointer here means the
  // check let the station start.
  const StationRefusal* refusal = std::get_if<StationRefusal>(&start);
  ASSERT_NE(refusal, nullptr) << "the station would start";
  EXPECT_EQ(*refusal, c.expected);
}

// Two cases hold more than one reason, to pin the order. "EveryRowDoneComesBeforeTheFirmware" has
// a firmware folder without version and no place for the copies, yet tells NothingLeft. The last
// case has one row done, two waiting and the firmware complete, so only the missing folders
// remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationRefusalTest,
    testing::Values(RefusalCase{"EveryRowDone", kEveryPod, "", L"", kDocuments, "",
                                StationRefusal::NothingLeft},
                    RefusalCase{"EveryRowDoneComesBeforeTheFirmware", kEveryPod, "fw", L"",
                                std::nullopt, "", StationRefusal::NothingLeft},
                    RefusalCase{"FirmwareFolderWithoutVersion",
                                {},
                                "fw",
                                L"",
                                kDocuments,
                                "",
                                StationRefusal::FirmwareHalfGiven},
                    RefusalCase{"FirmwareVersionWithoutFolder",
                                {},
                                "",
                                L"1.11",
                                kDocuments,
                                "",
                                StationRefusal::FirmwareHalfGiven},
                    RefusalCase{"HalfFirmwareComesBeforeTheCopies",
                                {},
                                "",
                                L"1.11",
                                std::nullopt,
                                "",
                                StationRefusal::FirmwareHalfGiven},
                    RefusalCase{"NoDocumentsAndNoBackupFolder",
                                {L"IT001E00000001"},
                                "fw",
                                L"1.11",
                                std::nullopt,
                                "",
                                StationRefusal::NoDocumentsFolder}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The settings

struct SettingsCase {
  const char* name;
  std::optional<std::filesystem::path> documentsFolder;
  std::filesystem::path backupFolder;
  // Asking for a journal is not enough to get one: it also needs a Documents folder to go in.
  bool journal;
  std::filesystem::path firmwareFolder;
  std::wstring firmwareVersion;
  std::filesystem::path expectedBackup;
  std::filesystem::path expectedJournal;  // empty: none
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
  *out << c.name;
}

class StationSettingsTest : public testing::TestWithParam<SettingsCase> {};

TEST_P(StationSettingsTest, TakeTheChoicesAndTheDocumentsFolder) {
  const SettingsCase& c = GetParam();
  // One row is already done, so the queue is partly used and still has work, which must not stop
  // the station.
  const DayFiles files(kThreeRows, true, {L"IT001E00000002"});
  const StationUnits units = files.Load();
  ASSERT_NE(units.queue, nullptr);
  StationStartChoices choices;
  choices.reportFile = files.Report();
  // The seconds and the least signal differ, so a mix-up between the two numbers would show below.
  choices.signalSeconds = 7;
  choices.minSignal = 14;
  choices.firmwareFolder = c.firmwareFolder;
  choices.firmwareVersion = c.firmwareVersion;
  choices.documentsFolder = c.documentsFolder;
  choices.backupFolder = c.backupFolder;
  choices.journal = c.journal;
  choices.once = true;
  choices.identifyModule = false;
  const StationStart start = CheckStationStart(*units.queue, choices);
  const StationSettings* settings = std::get_if<StationSettings>(&start);
  // The streamed text is evaluated only when the assertion fails. The variant then holds a
  // refusal, so std::get does not throw.
  ASSERT_NE(settings, nullptr) << "refused: " << static_cast<int>(std::get<StationRefusal>(start));
  EXPECT_EQ(settings->signalTime, std::chrono::seconds(7));
  EXPECT_EQ(settings->minSignal, 14);
  EXPECT_EQ(settings->firmwareFolder, c.firmwareFolder);
  EXPECT_EQ(settings->firmwareVersion, c.firmwareVersion);
  EXPECT_EQ(settings->backupFolder, c.expectedBackup);
  EXPECT_EQ(settings->journalFile, c.expectedJournal);
  EXPECT_EQ(settings->reportFile, files.Report());
  // Not among the choices: the operator is taken from the system's user.
  EXPECT_EQ(settings->stationOperator, SystemUserName());
  EXPECT_TRUE(settings->once);
  EXPECT_FALSE(settings->identifyModule);
}

// A backup folder given wins over the one under Documents but does not move the journal. Without a
// Documents folder the station still starts if a backup folder is given, and the journal is left
// out without a refusal although it was asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationSettingsTest,
    testing::Values(
        // The desktop's: everything under the Documents folder.
        SettingsCase{"UnderTheDocumentsFolder", kDocuments, "", true, "", L"",
                     BackupFolderIn(kDocuments), JournalFileIn(kDocuments)},
        SettingsCase{"WithTheFirmwareAndItsVersion", kDocuments, "", true, "fw", L"Tavio FW 1.11",
                     BackupFolderIn(kDocuments), JournalFileIn(kDocuments)},
        SettingsCase{"ABackupFolderGiven", kDocuments, "copie", true, "", L"", "copie",
                     JournalFileIn(kDocuments)},
        SettingsCase{"NoJournalAsked", kDocuments, "", false, "", L"", BackupFolderIn(kDocuments),
                     ""},
        SettingsCase{"NoDocumentsFolderNoJournal", std::nullopt, "copie", true, "", L"", "copie",
                     ""}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavio
