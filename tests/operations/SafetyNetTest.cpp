// The safety net's pieces that need no device: the journal's lines and file,
// the backup's name and file.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "config/ConfigDocument.h"
#include "config/ConfigText.h"
#include "operations/OperationJournal.h"
#include "operations/SafetyNet.h"
#include "tests/support/FileText.h"
#include "tests/support/FixedTimeZone.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 2026-03-05 07:08:09 UTC.
const std::chrono::system_clock::time_point kTime =
    std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + 7h + 8min + 9s;

// Only the outcome varies. The time is fixed, so formatting the same outcome again gives the very
// line that was appended, and tests can compare whole files.
JournalEntry Entry(std::wstring outcome) {
  return JournalEntry{kTime,
                      L"COM3",
                      L"IT001E12345678",
                      L"+393330000000",
                      L"Invio dati configurazione",
                      std::move(outcome),
                      L"IT001E_x.txt"};
}

// The fields after the two times.
std::string TextFields(const std::string& line) {
  // Skips two separators: from "local";"utc";"COM3";... the part starting at "COM3" is left.
  // Neither time contains a semicolon, so the plain search is enough.
  std::size_t separator = line.find(';');
  separator = line.find(';', separator + 1);
  return line.substr(separator + 1);
}

struct GuardCase {
  std::string name;
  std::wstring outcome;
  // The outcome field as it stands in the file, with its surrounding quotes.
  std::string written;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would dump the struct's bytes.
void PrintTo(const GuardCase& c, std::ostream* out) {
  *out << c.name;
}

class JournalTextTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(JournalTextTest, TextsNeitherRunAsFormulasNorBreakTheLine) {
  const std::string line = FormatJournalLine(Entry(GetParam().outcome));
  // Each field is quoted. The SIM number starts with a plus sign, which a spreadsheet would take
  // for a formula, so it gets a leading apostrophe in all the cases.
  EXPECT_EQ(TextFields(line),
            "\"COM3\";\"IT001E12345678\";\"'+393330000000\";\"Invio dati configurazione\";" +
                GetParam().written + ";\"IT001E_x.txt\"");
  // The formatted line carries no line end of its own; AppendJournalLine adds it. A line feed
  // inside an outcome becomes a space.
  EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, JournalTextTest,
    ::testing::Values(GuardCase{"Plain", L"Invio configurazione eseguito con successo",
                                "\"Invio configurazione eseguito con successo\""},
                      // The formula rule's wiring (its cases in CsvTextTest).
                      GuardCase{"Formula", L"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
                      GuardCase{"TwoLines", L"Impossibile leggere\nProseguire?",
                                "\"Impossibile leggere Proseguire?\""},
                      GuardCase{"Accents", L"Modalità", "\"Modalit\xC3\xA0\""},
                      GuardCase{"Empty", L"", "\"\""}),
    [](const auto& info) { return info.param.name; });

TEST(JournalTest, TimesAreLocalAndUtc) {
  const std::string line = FormatJournalLine(Entry(L"x"));
  // Without a zone argument the machine's own zone is used, so the expected local time is computed
  // here; only the UTC field can be a literal.
  EXPECT_EQ(line.substr(0, line.find(';')), "\"" + LocalTimeText(kTime) + "\"");
  EXPECT_NE(line.find(";\"2026-03-05T07:08:09.000Z\";"), std::string::npos) << line;
  // With the zone fixed at UTC+1, 07:08:09 UTC must read 08:08:09 in the first field and stay
  // 07:08:09 in the second.
  EXPECT_TRUE(FormatJournalLine(Entry(L"x"), RomeInWinter)
                  .starts_with("\"2026-03-05 08:08:09\";\"2026-03-05T07:08:09.000Z\";"));
}

TEST(JournalTest, IsCreatedWithItsHeaderAndOnlyEverAppendedTo) {
  const TempDir documents;
  const fs::path file = JournalFileIn(documents.Path());
  // The journal lies in a folder that does not exist yet; the first append has to create it along
  // with the file.
  ASSERT_TRUE(AppendJournalLine(file, Entry(L"uno")));
  const std::string first = ReadAll(file);
  // Byte order mark, header, then the entry, each row ended by CR LF.
  EXPECT_EQ(first,
            "\xEF\xBB\xBF" + JournalHeader() + "\r\n" + FormatJournalLine(Entry(L"uno")) + "\r\n");
  ASSERT_TRUE(AppendJournalLine(file, Entry(L"due")));
  // The second append adds exactly one row: no second mark or header, and the earlier bytes
  // unchanged.
  EXPECT_EQ(ReadAll(file), first + FormatJournalLine(Entry(L"due")) + "\r\n");
}

#ifndef _WIN32
// Two tools appending at once, each a process of its own, starting together on
// a journal that does not exist yet: one header, every line whole, none lost.
TEST(JournalTest, TwoProcessesAppendingAtOnceNeitherInterleaveNorRepeatTheHeader) {
  const TempDir documents;
  const fs::path file = JournalFileIn(documents.Path());
  constexpr int kLinesEach = 200;
  // A long outcome makes each write large enough to be torn if it were not one append.
  const std::wstring padding(300, L'x');
  // The pipe serves as a starting gate: no byte is ever written to it, and its end of file is the
  // signal.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::vector<pid_t> children;
  for (const wchar_t* writer : {L"A", L"B"}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      char go = 0;
      // Each child must close its inherited copy of the write end. While a single copy is open,
      // read does not report end of file and the children would wait forever.
      close(ready[1]);
      // At end of file read returns 0, which counts as started; only -1 is an error.
      const bool started = read(ready[0], &go, 1) >= 0;  // both wait for the same start
      bool written = started;
      for (int line = 0; line < kLinesEach; ++line) {
        // The append stands left of the && so that it still runs after an earlier failure; the
        // result stays false once any append has failed.
        written = AppendJournalLine(
                      file, Entry(std::wstring(writer) + std::to_wstring(line) + padding)) &&
                  written;
      }
      // Ends the child here, before it can go on with the parent's part of the test. Unlike exit,
      // _exit runs no atexit handlers and does not flush the stdio buffers copied from the parent.
      // The status tells the parent whether all 200 appends succeeded.
      _exit(written ? 0 : 1);
    }
    children.push_back(child);
  }
  close(ready[0]);
  close(ready[1]);  // end of file: both children start at once
  // Both children must have ended before the file is read. The exit status means something only
  // after a normal exit, so WIFEXITED is tested first and a child killed by a signal counts as a
  // failure.
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string text = ReadAll(file);
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix.
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
  std::size_t headers = 0;
  // Whichever process comes first writes the header; if both found the file empty at the same
  // moment, two would be counted here.
  for (std::size_t at = text.find(JournalHeader()); at != std::string::npos;
       at = text.find(JournalHeader(), at + 1)) {
    ++headers;
  }
  EXPECT_EQ(headers, 1u);
  const std::vector<std::string> lines = JournalLines(file);
  // The entries of both writers, 400 in all; the header is not among them.
  ASSERT_EQ(lines.size(), 2u * kLinesEach);
  std::set<std::string> seen;
  for (const std::string& line : lines) {
    // Writer and number make each outcome unique, so a line that is already in the set was written
    // twice.
    EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
  }
  for (const wchar_t* writer : {L"A", L"B"}) {
    for (int line = 0; line < kLinesEach; ++line) {
      const std::string expected =
          FormatJournalLine(Entry(std::wstring(writer) + std::to_wstring(line) + padding));
      // The exact text is looked up: a line mixed with another one would be absent even though the
      // total might still be right.
      EXPECT_EQ(seen.count(expected), 1u) << "missing or torn: " << expected.substr(0, 60);
    }
  }
}
#endif

// A new journal splits into columns in a spreadsheet set to Italian; one
// begun in the earlier comma form keeps it, so that its columns stay aligned.
TEST(JournalTest, ANewJournalUsesSemicolonsAnOldOneKeepsItsCommas) {
  const TempDir documents;
  const fs::path fresh = documents.Path() / "nuovo.csv";
  ASSERT_TRUE(AppendJournalLine(fresh, Entry(L"uno")));
  EXPECT_TRUE(ReadAll(fresh).starts_with(
      "\xEF\xBB\xBF\"ora locale\";\"ora UTC\";\"porta\";\"codice POD\";\"numero SIM\";"
      "\"operazione\";\"esito\";\"copia di sicurezza\"\r\n"))
      << ReadAll(fresh);

  // The separator must be recognised from the old header whether or not a byte order mark stands
  // before it.
  for (const bool withMark : {true, false}) {
    const fs::path old = documents.Path() / (withMark ? "vecchio.csv" : "senza-bom.csv");
    // The time function is passed only to reach the separator argument behind it; it stands for
    // the machine's zone.
    const std::string begun = (withMark ? "\xEF\xBB\xBF" : "") +
                              JournalHeader(kEarlierJournalSeparator) + "\r\n" +
                              FormatJournalLine(Entry(L"uno"), SystemLocalTime, ',') + "\r\n";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the append reads it. Binary mode keeps CR LF from being changed on Windows.
    std::ofstream(old, std::ios::binary) << begun;
    ASSERT_TRUE(AppendJournalLine(old, Entry(L"due")));
    EXPECT_EQ(ReadAll(old),
              begun + FormatJournalLine(Entry(L"due"), SystemLocalTime, ',') + "\r\n");
  }
}

// A tool stopped in the middle of its line leaves it cut short; the next
// line starts on a line of its own, and what was there stays as it was.
TEST(JournalTest, ALineCutShortHidesNoOtherLine) {
  const TempDir documents;
  const fs::path file = documents.Path() / "registro.csv";
  ASSERT_TRUE(AppendJournalLine(file, Entry(L"uno")));
  const std::string whole = ReadAll(file);
  // Forty characters end inside the second field: 22 for the quoted local time and its semicolon,
  // one quote, then 2026-03-05T07:08: with its quote still open.
  const std::string cut = FormatJournalLine(Entry(L"interrotto")).substr(0, 40);
  {
    // The block closes the stream, so the fragment is written out before the next append looks at
    // the end of the file.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << cut;
  }
  ASSERT_TRUE(AppendJournalLine(file, Entry(L"tre")));
  // The append first ends the fragment with CR LF and then writes its own line. The fragment is
  // neither completed nor removed.
  EXPECT_EQ(ReadAll(file), whole + cut + "\r\n" + FormatJournalLine(Entry(L"tre")) + "\r\n");
}

TEST(JournalTest, AFolderThatCannotBeMadeIsAFailure) {
  const TempDir documents;
  // A plain file of that name blocks the creation of the journal's folder, so the append has to
  // return false.
  std::ofstream(documents.Path() / "Tavio") << "a file where the folder should be";
  EXPECT_FALSE(AppendJournalLine(JournalFileIn(documents.Path()), Entry(L"x")));
}

struct NameCase {
  std::string name;
  std::wstring podCode;
  // What the POD code becomes in the name, before the time and the extension.
  std::wstring fileNameStart;
};
void PrintTo(const NameCase& c, std::ostream* out) {
  *out << c.name;
}

class BackupNameTest : public ::testing::TestWithParam<NameCase> {};

// kTime is 08:08:09 in Rome in winter.
TEST_P(BackupNameTest, NamesThePodCodeAndTheLocalTime) {
  EXPECT_EQ(BackupFileName(GetParam().podCode, kTime, RomeInWinter),
            GetParam().fileNameStart + L"_20260305-080809.txt");
}

// An empty code gets a fixed word, so the name never starts with the underscore. Slash, backslash,
// colon and space each become an underscore, and so does a letter outside ASCII: one per
// character, not one per UTF-8 byte.
INSTANTIATE_TEST_SUITE_P(Codes, BackupNameTest,
                         ::testing::Values(NameCase{"Pod", L"IT001E12345678", L"IT001E12345678"},
                                           NameCase{"NoPod", L"", L"senza-POD"},
                                           NameCase{"Separators", L"IT/001\\E:1 2",
                                                    L"IT_001_E_1_2"},
                                           NameCase{"NotAscii", L"IT\u00e0", L"IT_"}),
                         [](const auto& info) { return info.param.name; });

TEST(BackupFileTest, IsWhatSaveWritesAndNeverReplacesAnEarlierCopy) {
  const TempDir documents;
  const fs::path folder = BackupFolderIn(documents.Path());
  ConfigDocument document;
  document.New();
  document.Data.PodCode = L"IT001E12345678";
  document.Data.Callers = L"+39333111222";

  const auto first = WriteBackupFile(folder, document.Data, kTime, RomeInWinter);
  // Same code and same second, hence the same name: the second copy must get -2 before its
  // extension and leave the first one alone.
  const auto second = WriteBackupFile(folder, document.Data, kTime, RomeInWinter);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->parent_path(), folder);
  EXPECT_EQ(first->filename().wstring(), L"IT001E12345678_20260305-080809.txt");
  EXPECT_EQ(second->filename().wstring(), L"IT001E12345678_20260305-080809-2.txt");

  const fs::path saved = documents.Path() / "saved.txt";
  // SaveAs and Open return something that is true on an error, hence ASSERT_FALSE; the backup
  // functions return something that is true on success.
  ASSERT_FALSE(document.SaveAs(saved));
  EXPECT_EQ(ReadAll(*first), ReadAll(saved));
  EXPECT_EQ(ReadAll(*second), ReadAll(saved));
  // And it opens as any configuration file.
  ConfigDocument reopened;
  ASSERT_FALSE(reopened.Open(*first));
  EXPECT_EQ(reopened.Data, document.Data);
}

std::string Formatted(const ConfigData& data) {
  ConfigText text;
  // Gives an empty string when the text cannot be formatted.
  return FormatConfigText(data, text) ? std::string(text.Text()) : std::string();
}

ConfigData DeviceData() {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = L"IT001E12345678";
  return data;
}

struct ReplyCase {
  std::string name;
  std::string reply;  // as the link leaves it, after the echo
  std::string kept;
};
void PrintTo(const ReplyCase& c, std::ostream* out) {
  *out << c.name;
}

class DeviceReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// The copy is the reply as it came, line by line, with the line ends of the
// configuration text; only the "OK" that ends every reply goes.
TEST_P(DeviceReplyTest, KeepsEveryLineWithTheTextsLineEnds) {
  EXPECT_EQ(DeviceReplyAsConfigText(GetParam().reply), GetParam().kept);
}

// A carriage return with its line feed is one line end, while either alone is one too. A last line
// without an end gets one. OK is dropped only as the last line and only in that exact form: with a
// space before it, in small letters or further up it stays. No line is parsed, so unknown keys,
// repeated keys and undecodable bytes pass through.
INSTANTIATE_TEST_SUITE_P(
    Replies, DeviceReplyTest,
    ::testing::Values(
        ReplyCase{"AConfigurationIsWhatFormatWrites", Formatted(DeviceData()) + "OK\r\n",
                  Formatted(DeviceData())},
        ReplyCase{"UnknownLinesAndASecondPodStay",
                  "codice POD =A\r\nnuova chiave =1\r\ncodice POD =B\r\nOK\r\n",
                  "codice POD =A\r\nnuova chiave =1\r\ncodice POD =B\r\n"},
        ReplyCase{"BytesOutsideTheCodePageStay", "numeri =\x81\x8d\xff\r\nOK\r\n",
                  "numeri =\x81\x8d\xff\r\n"},
        ReplyCase{"LfAloneAndCrAloneEndALineEach", "a\nb\rc\r\nOK\r\n", "a\r\nb\r\nc\r\n"},
        ReplyCase{"EmptyLinesStay", "a\r\n\r\nb\r\nOK\r\n", "a\r\n\r\nb\r\n"},
        ReplyCase{"ALastLineWithoutItsEnd", "a\r\nb", "a\r\nb\r\n"},
        ReplyCase{"OnlyTheLastOkGoes", "OK\r\n OK\r\nok\r\nOK", "OK\r\n OK\r\nok\r\n"},
        ReplyCase{"NothingButOk", "OK\r\n", ""}, ReplyCase{"Nothing", "", ""}),
    [](const auto& info) { return info.param.name; });

// A reply kept as it came is named by its POD code and opens as Save's file.
TEST(BackupFileTest, AReplyKeptIsTheFileSaveWritesAfterARead) {
  const TempDir documents;
  const fs::path folder = BackupFolderIn(documents.Path());
  const ConfigData device = DeviceData();
  const auto copy = WriteBackupText(folder, device.PodCode,
                                    DeviceReplyAsConfigText(Formatted(device) + "OK\r\n"), kTime);
  ASSERT_TRUE(copy);
  // Both names use the machine's zone by default, so they agree wherever the test runs.
  EXPECT_EQ(copy->filename().wstring(), BackupFileName(L"IT001E12345678", kTime));
  ConfigDocument document;
  document.Data = device;
  const fs::path saved = documents.Path() / "saved.txt";
  ASSERT_FALSE(document.SaveAs(saved));
  EXPECT_EQ(ReadAll(*copy), ReadAll(saved));
}

TEST(BackupFileTest, AFolderThatCannotBeMadeIsAFailure) {
  const TempDir documents;
  // The path given as the folder is an ordinary file, so no copy can be made and the result is
  // empty.
  std::ofstream(documents.Path() / "Backup") << "a file where the folder should be";
  ConfigData data;
  SetDefaults(data);
  EXPECT_FALSE(WriteBackupFile(documents.Path() / "Backup", data, kTime));
}

}  // namespace
}  // namespace tavio::test
