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

const std::string kDefaultFile = ReplaceAll(kDefaultConfigText, "\r\n", "\r\r\n");
const std::string kDefaultShown = ReplaceAll(kDefaultConfigText, "\r\n", "\n");

using CliFilesTest = CliProcessTest;
using Outcome = CliOutcome;

TEST_F(CliFilesTest, NewWritesTheDefaultFile) {
  WriteBytes(Folder() / "f.txt", "something older and longer than the new file" + kDefaultFile);
  const Outcome outcome = Run({"new", "f.txt"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadBytes(Folder() / "f.txt"), kDefaultFile);
  EXPECT_EQ(ReadBytes(Folder() / "f.txt").size(), 493u);
}

TEST_F(CliFilesTest, NewReportsAFileItCannotWrite) {
  const Outcome outcome = Run({"new", "none/f.txt"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "Errore nella creazione del file <" + FullPath("none/f.txt") + ">\n");
}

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
  WriteBytes(Folder() / "noreset.txt",
             kDefaultFile.substr(0, kDefaultFile.rfind("risposta reset")));
  WriteBytes(Folder() / "big.txt", std::string(70000, 'x'));
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"noreset.txt", "Errore <10> nei dati del file <" + FullPath("noreset.txt") + ">\n"},
      {"./missing.txt", "Errore nell'apertura del file <" + FullPath("missing.txt") + ">\n"},
      {"big.txt", "File di configurazione troppo grande <" + FullPath("big.txt") + ">\n"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"check", "show"}) {
      const Outcome outcome = Run({command, c.file});
      EXPECT_EQ(outcome.exitCode, 1) << command << " " << c.file;
      EXPECT_EQ(outcome.err, c.message) << command;
      EXPECT_EQ(outcome.out, "") << command;
    }
  }
}

TEST_F(CliFilesTest, ShowPrintsTheTwelveLinesInUtf8) {
  WriteBytes(Folder() / "s.txt",
             ReplaceAll(kDefaultFile, "codice POD =", "codice POD =  Citt\xE0 \x80 "));
  const Outcome outcome = Run({"show", "s.txt"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            ReplaceAll(kDefaultShown, "codice POD =", "codice POD =Citt\xC3\xA0 \xE2\x82\xAC"));
}

TEST_F(CliFilesTest, NewThenShowGivesTheDefaultLines) {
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
    ASSERT_FALSE(outcome.err.empty());
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
}

TEST_F(CliFilesTest, HelpOnEveryCommand) {
  for (const std::string command : {"new", "check", "show"}) {
    const Outcome outcome = Run({command, "--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out.rfind("usage: tavio-cli " + command + " FILE\n", 0), 0u) << outcome.out;
  }
  const Outcome outcome = Run({"--help"});
  EXPECT_EQ(outcome.exitCode, 0);
  for (const char* line : {"  new FILE\n", "  check FILE\n", "  show FILE\n"}) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line;
  }
}

TEST_F(CliFilesTest, DoubleDashAllowsAFileNameStartingWithADash) {
  const Outcome outcome = Run({"new", "--", "-odd.txt"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(ReadBytes(Folder() / "-odd.txt"), kDefaultFile);
}

}  // namespace
}  // namespace tavio
