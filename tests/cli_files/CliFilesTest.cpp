// tavio-cli new, check and show, run as a script would run them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli_files/CliProcess.h"
#include "tests/config/TempFolder.h"

namespace tavio {
namespace {

using testing_support::kDefaultConfigText;
using testing_support::ReadBytes;
using testing_support::ReplaceAll;
using testing_support::WriteBytes;

// The default file byte for byte as new writes it, with CR CR LF at the end of each line.
const std::string kDefaultFile = ReplaceAll(kDefaultConfigText, "\r\n", "\r\r\n");
// The same text as show prints it, with a plain LF at each line end.
const std::string kDefaultShown = ReplaceAll(kDefaultConfigText, "\r\n", "\n");

using CliFilesTest = CliProcessTest;
using Outcome = CliOutcome;

// The file already exists and is longer than the new one, so a tool that wrote over it without
// cutting it short would leave old bytes at the end and fail.
TEST_F(CliFilesTest, NewWritesTheDefaultFile) {
  WriteBytes(Folder() / "f.txt", "something older and longer than the new file" + kDefaultFile);
  const Outcome outcome = Run({"new", "f.txt"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadBytes(Folder() / "f.txt"), kDefaultFile);
  // The fixed size guards the expected text itself, which would otherwise change unnoticed along
  // with kDefaultConfigText or ReplaceAll.
  EXPECT_EQ(ReadBytes(Folder() / "f.txt").size(), 493u);
}

// The folder "none" does not exist, so the file cannot be created. The exit code is 1 and not 2,
// because the command line itself is good, and the message gives the full path of the relative
// name.
TEST_F(CliFilesTest, NewReportsAFileItCannotWrite) {
  const Outcome outcome = Run({"new", "none/f.txt"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "Errore nella creazione del file <" + FullPath("none/f.txt") + ">\n");
}

// CR CR LF is what new writes; the other two are what an editor may leave after saving the file.
TEST_F(CliFilesTest, CheckAcceptsEveryLineEnd) {
  for (const std::string lineEnd : {"\r\r\n", "\r\n", "\n"}) {
    WriteBytes(Folder() / "c.txt", ReplaceAll(kDefaultConfigText, "\r\n", lineEnd));
    const Outcome outcome = Run({"check", "c.txt"});
    EXPECT_EQ(outcome.exitCode, 0) << testing::PrintToString(lineEnd);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(CliFilesTest, CheckAndShowPrintTheToolsMessageForARefusedFile) {
  // Cuts the default file just before the last "risposta reset", so that line is missing and
  // everything before it is intact.
  WriteBytes(Folder() / "noreset.txt",
             kDefaultFile.substr(0, kDefaultFile.rfind("risposta reset")));
  // Large enough to be refused for its size, with a message other than the one for bad data.
  WriteBytes(Folder() / "big.txt", std::string(70000, 'x'));
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"noreset.txt", "Errore <10> nei dati del file <" + FullPath("noreset.txt") + ">\n"},
      {"./missing.txt", "Errore nell'apertura del file <" + FullPath("missing.txt") + ">\n"},
      {"big.txt", "File di configurazione troppo grande <" + FullPath("big.txt") + ">\n"},
  };
  // Both commands must give the same message for the same file, and nothing on stdout.
  // "./missing.txt" is reported without its "./", so the path is tidied before it is printed.
  for (const auto& c : cases) {
    for (const char* command : {"check", "show"}) {
      const Outcome outcome = Run({command, c.file});
      EXPECT_EQ(outcome.exitCode, 1) << command << " " << c.file;
      EXPECT_EQ(outcome.err, c.message) << command;
      EXPECT_EQ(outcome.out, "") << command;
    }
  }
}

// The file is Windows-1252 and the output UTF-8: byte E0 becomes C3 A0 and byte 80, the euro sign,
// becomes E2 82 AC. The blanks around the value are dropped, while the one inside it stays.
TEST_F(CliFilesTest, ShowPrintsTheTwelveLinesInUtf8) {
  WriteBytes(Folder() / "s.txt",
             ReplaceAll(kDefaultFile, "codice POD =", "codice POD =  Citt\xE0 \x80 "));
  const Outcome outcome = Run({"show", "s.txt"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            ReplaceAll(kDefaultShown, "codice POD =", "codice POD =Citt\xC3\xA0 \xE2\x82\xAC"));
}

// The default file with the values of some keys replaced; it is Windows-1252.
std::string WithValues(const std::vector<std::pair<std::string_view, std::string_view>>& values) {
  // Works on a copy, one key after another. Each key must stand in the default file exactly as
  // given, with its " =", because the result of the search is used directly.
  std::string file = kDefaultFile;
  for (const auto& [key, value] : values) {
    const std::size_t start = file.find(key) + key.size();
    // Replaces what lies between the equals sign and the line end, so the line end stays and a
    // value may be longer or shorter than the old one.
    file.replace(start, file.find("\r\r\n", start) - start, value);
  }
  return file;
}

// Byte C0 is a capital A with a grave accent, which the GSM 7-bit alphabet lacks, so this one
// letter forces UCS-2. The text has 29 characters; with $POD counted as 15 instead of 4 it makes
// the 40 that the warning reports.
constexpr std::string_view kDisconnectCommandUcs2 = "DISTACCO UTENZA $POD ATTIVIT\xC0";
// 172 septets once $POD is 15 characters and $IN and $OUT one digit.
constexpr std::string_view kStatusReply172 =
    "utenza $POD stato - Input=$IN - Output=$OUT - Ingresso 1: porta del quadro aperta; uscita "
    "1: rel\xE8 chiuso, utenza alimentata. Per il distacco inviare DISTACCO e il POD";
// One SMS holds 160 GSM characters, and 153 when a text is split, so 172 needs two.
constexpr std::string_view kStatusWarning =
    "avviso: La risposta stato richiede 2 SMS (172 caratteri GSM)\n";
// This text fits in one SMS, 40 characters out of 70, and is still reported, because UCS-2 lowers
// the limit from 160.
constexpr std::string_view kDisconnectWarning =
    "avviso: Il comando distacco è in UCS-2 per il carattere «À»: al massimo 70 caratteri per "
    "SMS (ora 40, 1 SMS)\n";

// A text longer than one SMS is told, never refused: the file stays accepted.
TEST_F(CliFilesTest, CheckWarnsOfTextsThatTakeMoreThanOneSmsAndAcceptsThem) {
  // The last case gives the two values in the opposite order to the file's, to show that the
  // warnings follow the file.
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string_view> warnings;
  } cases[] = {
      {"defaults", kDefaultFile, {}},
      {"two SMS in GSM 7-bit",
       WithValues({{"risposta stato =", kStatusReply172}}),
       {kStatusWarning}},
      {"UCS-2 for one capital",
       WithValues({{"comando distacco =", kDisconnectCommandUcs2}}),
       {kDisconnectWarning}},
      {"both, in the order of the file",
       WithValues(
           {{"risposta stato =", kStatusReply172}, {"comando distacco =", kDisconnectCommandUcs2}}),
       {kDisconnectWarning, kStatusWarning}},
  };
  for (const auto& c : cases) {
    WriteBytes(Folder() / "w.txt", c.file);
    std::string expected;
    for (const std::string_view warning : c.warnings) {
      expected += "tavio-cli check: " + std::string(warning);
    }
    const Outcome outcome = Run({"check", "w.txt"});
    EXPECT_EQ(outcome.exitCode, 0) << c.name;
    // An exact comparison, so the default file must produce no warning at all.
    EXPECT_EQ(outcome.err, expected) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
  }
}

// send-config tells them too, --set values included, before it goes on to the device.
TEST_F(CliFilesTest, SendConfigWarnsBeforeItGoesOnToTheDevice) {
  // One long text comes from the file and the other from --set. The file holds Windows-1252, while
  // the argument is given in UTF-8, hence the change of E8 into its UTF-8 form.
  WriteBytes(Folder() / "w.txt", WithValues({{"comando distacco =", kDisconnectCommandUcs2}}));
  const Outcome outcome =
      Run({"send-config", "w.txt", "--no-journal", "--device", FullPath("nessun-dispositivo"),
           "--set", "risposta stato=" + ReplaceAll(std::string(kStatusReply172), "\xE8", "è")});
  const std::string warnings = "tavio-cli send-config: " + std::string(kDisconnectWarning) +
                               "tavio-cli send-config: " + std::string(kStatusWarning);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err.substr(0, warnings.size()), warnings);
  // The search starts after the warnings, so the error about the port must come later than both of
  // them.
  EXPECT_NE(outcome.err.find("Errore apertura porta seriale", warnings.size()), std::string::npos)
      << outcome.err;
}

TEST_F(CliFilesTest, NewThenShowGivesTheDefaultLines) {
  // Stops here if new failed, as show would then have no file to read.
  ASSERT_EQ(Run({"new", "d.txt"}).exitCode, 0);
  EXPECT_EQ(Run({"show", "d.txt"}).out, kDefaultShown);
}

TEST_F(CliFilesTest, UsageErrorsExitWith2AndOneLine) {
  const std::vector<std::string> cases[] = {
      {}, {"frobnicate"}, {"new"}, {"check", "a.txt", "b.txt"}, {"show"}, {"check", "-x", "a.txt"},
  };
  for (const auto& args : cases) {
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.exitCode, 2) << testing::PrintToString(args);
    EXPECT_EQ(outcome.out, "");
    // Must stop the test when stderr is empty: find would give npos and size() - 1 would wrap to
    // the same value, so the next check would pass.
    ASSERT_FALSE(outcome.err.empty());
    // The first line end is also the last character, which means exactly one line.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
}

TEST_F(CliFilesTest, HelpOnEveryCommand) {
  for (const std::string command : {"new", "check", "show"}) {
    const Outcome outcome = Run({command, "--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    // Searching backwards from position 0 can match at the very start and nowhere else.
    EXPECT_EQ(outcome.out.rfind("usage: tavio-cli " + command + " FILE\n", 0), 0u) << outcome.out;
  }
  const Outcome outcome = Run({"--help"});
  EXPECT_EQ(outcome.exitCode, 0);
  for (const char* line : {"  new FILE\n", "  check FILE\n", "  show FILE\n"}) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line;
  }
}

// Without the double dash the name would be read as an option and refused.
TEST_F(CliFilesTest, DoubleDashAllowsAFileNameStartingWithADash) {
  const Outcome outcome = Run({"new", "--", "-odd.txt"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(ReadBytes(Folder() / "-odd.txt"), kDefaultFile);
}

}  // namespace
}  // namespace tavio
