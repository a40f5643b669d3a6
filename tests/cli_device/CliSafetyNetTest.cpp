// tavio-cli's safety net against tavio-sim at the device's speed: --backup
// keeps the device's configuration before an overwrite, and every device
// command appends a line to the journal unless --no-journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "config/ConfigData.h"
#include "operations/SafetyNet.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/FileText.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// Turns each CRLF of the configuration text into CR CR LF, the form the tool's files have on disk:
// "a\r\n" becomes "a\r\r\n". What the simulator stores is compared with the plain ConfigTextOf
// text instead, so mixing up the two forms fails a test on line ends alone.
std::string OnDisk(const ConfigData& data) {
  return std::regex_replace(ConfigTextOf(data), std::regex("\r\n"), "\r\r\n");
}

// Sets the POD and the callers apart from Defaults(), so a test can tell a device left alone from
// one that was overwritten or reset. The POD also turns up in the backup's file name and in the
// journal.
ConfigData DeviceConfiguration() {
  ConfigData data = Defaults();
  data.PodCode = L"IT001E55554444";
  data.Callers = L"3331112222";
  return data;
}

class CliSafetyNet : public ::testing::Test {
 protected:
  // Every run of a test shares the scratch folder, so the journal grows from one call to the next;
  // tests that index its lines rely on the order of their runs.
  CliResult Run(const std::vector<std::string>& args) { return RunCli(args, scratch.Path()); }

  // Must be called before the SimProcess that takes the folder as its stateDir. The path is the
  // same on each call, so a second call in one test would overwrite the first configuration.
  fs::path StateWith(const ConfigData& device) {
    const fs::path state = scratch.Path() / "state";
    fs::create_directories(state);
    std::ofstream(state / "config.txt", std::ios::binary) << ConfigTextOf(device);
    return state;
  }

  fs::path FileWith(const ConfigData& data, const std::string& name) {
    const fs::path file = scratch.Path() / name;
    // Binary mode keeps the doubled carriage returns exactly as OnDisk built them.
    std::ofstream(file, std::ios::binary) << OnDisk(data);
    return file;
  }

  // The order of the result is unspecified, as directory_iterator gives none. Callers index it
  // only when they expect a single file.
  static std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // With the error_code overload a missing folder gives an empty range instead of an exception,
    // so "no folder" and "empty folder" both come back as no files.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      files.push_back(entry.path());
    }
    return files;
  }

  fs::path JournalFile() const { return JournalFileIn(DocumentsOf(scratch.Path())); }

  // The journal's lines after its header.
  std::vector<std::string> Journal() const { return JournalLines(JournalFile()); }

  // The commands a trace shows going out (file bodies left out).
  static std::vector<std::string> SentCommands(const fs::path& trace) {
    std::vector<std::string> sent;
    std::istringstream lines(ReadAll(trace));
    // Matches a whole trace line: optional spaces, a time with three decimals, TX, then the
    // command. From "  0.125 TX vivo\r", where \r is a backslash and an r, the group keeps
    // "vivo\r". This is why the expected commands are written with "\\r".
    const std::regex tx(R"( *\d+\.\d{3} TX (.*))");
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      // Sent lines whose text starts with "[" are the file bodies; they are dropped so that the
      // expected lists hold commands only.
      if (std::regex_match(line, match, tx) && !match[1].str().starts_with("[")) {
        sent.push_back(match[1]);
      }
    }
    return sent;
  }

  // The simulators are locals of the test bodies, so they are destroyed before this folder, which
  // holds their state. gtest builds a new fixture for each test, so no journal or copy carries
  // over.
  TempDir scratch{"tavio-cli-safety"};
};

// Only the callers differ between device and file, so exactly one change must be printed. The
// separate read-config beforehand gives a reference file to hold the backup against.
TEST_F(CliSafetyNet, SendConfigWithBackupKeepsTheCopyPrintsTheChangesAndSends) {
  const ConfigData device = DeviceConfiguration();
  SimProcess sim({.args = std::vector<std::string>{}, .stateDir = StateWith(device)});
  ConfigData toSend = device;
  toSend.Callers = L"3339998888";
  const fs::path file = FileWith(toSend, "nuova.txt");
  const fs::path saved = scratch.Path() / "letta.txt";
  const fs::path backups = scratch.Path() / "copie";
  const fs::path trace = scratch.Path() / "trace.txt";

  // Runs without --trace, so the trace checked below holds the send alone, but it does add the
  // first of the two journal lines.
  ASSERT_EQ(Run({"read-config", "--device", sim.DevicePath(), "-o", saved.string()}).exitCode, 0);
  const CliResult sent = Run({"send-config", "--device", sim.DevicePath(), file.string(),
                              "--backup", backups.string(), "--trace", trace.string()});

  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(sent.out, "Invio configurazione eseguito con successo\n");
  EXPECT_EQ(sent.err,
            "tavio-cli send-config: changes numeri: device \"3331112222\", new \"3339998888\"\n");
  // The file given had CR CR LF line ends, yet the device must end up with plain CRLF: the extra
  // carriage return is taken out before sending.
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(toSend));
  const std::vector<fs::path> copies = FilesIn(backups);
  // An ASSERT, since copies[0] is used below and would be out of range on an empty list.
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].filename().string().starts_with("IT001E55554444_")) << copies[0];
  EXPECT_EQ(ReadAll(copies[0]), ReadAll(saved));
  // The read's sequence, then the send's own.
  EXPECT_EQ(SentCommands(trace),
            (std::vector<std::string>{
                "vivo\\r", "config\\r", "vivo\\r", "watchdog\\r", "stop\\r",
                "AT#wscript=\"config.txt\"," + std::to_string(ConfigTextOf(toSend).size()) + "\\r",
                "AT#execscr\\r"}));

  // Two lines for two commands: the read that --backup makes inside send-config gets no line of
  // its own.
  const std::vector<std::string> journal = Journal();
  ASSERT_EQ(journal.size(), 2u);
  // The empty cell after the POD is the SIM number, which this run did not read; the last one,
  // also empty, is where a backup's file name would go.
  EXPECT_NE(journal[0].find("\"IT001E55554444\";\"\";\"Lettura dati configurazione\";"
                            "\"Eseguito\";\"\""),
            std::string::npos)
      << journal[0];
  EXPECT_NE(journal[1].find("\"Invio dati configurazione\";\"Invio configurazione eseguito con "
                            "successo\";\"" +
                            copies[0].filename().string() + "\""),
            std::string::npos)
      << journal[1];
}

// --review reads the device to print the changes, and keeps no copy.
TEST_F(CliSafetyNet, SendConfigWithReviewPrintsTheChangesWithoutACopy) {
  const ConfigData device = DeviceConfiguration();
  SimProcess sim({.args = std::vector<std::string>{}, .stateDir = StateWith(device)});
  ConfigData toSend = device;
  toSend.Callers = L"3339998888";
  const fs::path trace = scratch.Path() / "trace.txt";

  const CliResult sent =
      Run({"send-config", "--device", sim.DevicePath(), FileWith(toSend, "nuova.txt").string(),
           "--review", "--trace", trace.string()});

  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(sent.out, "Invio configurazione eseguito con successo\n");
  EXPECT_EQ(sent.err,
            "tavio-cli send-config: changes numeri: device \"3331112222\", new \"3339998888\"\n");
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(toSend));
  // The same seven commands as with --backup: the review costs the device one "config" read before
  // the usual send.
  EXPECT_EQ(SentCommands(trace),
            (std::vector<std::string>{
                "vivo\\r", "config\\r", "vivo\\r", "watchdog\\r", "stop\\r",
                "AT#wscript=\"config.txt\"," + std::to_string(ConfigTextOf(toSend).size()) + "\\r",
                "AT#execscr\\r"}));
  // No folder was named on the command line, so the place to look for an unwanted copy is the
  // default one under Documents.
  EXPECT_FALSE(fs::exists(BackupFolderIn(DocumentsOf(scratch.Path()))));
  const std::vector<std::string> journal = Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find("\"Invio configurazione eseguito con successo\""), std::string::npos)
      << journal[0];
}

// A device that cannot be read for the review: nothing is written, --yes or not.
TEST_F(CliSafetyNet, SendConfigWithReviewStopsWhenTheDeviceCannotBeRead) {
  // The device's configuration differs from the Defaults() being sent, so the last check would
  // notice a write that slipped through.
  const ConfigData device = DeviceConfiguration();
  SimProcess sim({.args = {"--error", "config"}, .stateDir = StateWith(device)});
  const fs::path trace = scratch.Path() / "trace.txt";
  const CliResult sent =
      Run({"send-config", "--yes", "--device", sim.DevicePath(),
           FileWith(Defaults(), "base.txt").string(), "--review", "--trace", trace.string()});
  EXPECT_EQ(sent.exitCode, 1);
  EXPECT_NE(sent.err.find(WideToUtf8(kReviewReadFailed)), std::string::npos) << sent.err;
  // The trace ends at the failed read: without "watchdog" and "stop" the send's own sequence never
  // began.
  EXPECT_EQ(SentCommands(trace), (std::vector<std::string>{"vivo\\r", "config\\r"}));
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(device));
}

// Written, but read back different: not confirmed, in the journal too.
TEST_F(CliSafetyNet, AVerifyThatFindsDifferencesIsJournaledAsNotConfirmed) {
  // The simulator alters config.txt as it stores it, so the send itself goes through and only the
  // reading back made by --verify can find the difference.
  SimProcess sim({"--store-altered", "config.txt"});
  ConfigData toSend = Defaults();
  toSend.PodCode = L"IT001E00012345";
  const CliResult sent = Run({"send-config", "--device", sim.DevicePath(),
                              FileWith(toSend, "nuova.txt").string(), "--verify"});

  EXPECT_EQ(sent.exitCode, 1);
  const std::vector<std::string> journal = Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find("\"Invio dati configurazione\""), std::string::npos) << journal[0];
  EXPECT_NE(journal[0].find("\"Non confermato: la rilettura differisce in codice POD\""),
            std::string::npos)
      << journal[0];
  // Guards against a line that reports the send's success although the check after it failed.
  EXPECT_EQ(journal[0].find("eseguito con successo"), std::string::npos) << journal[0];
}

// A module in AT mode (an upload stopped half-way) does not get its script
// started to read the copy: the question's safe answer stops the update.
TEST_F(CliSafetyNet, FirmwareUpdateInAtModeStartsNoScriptForTheCopy) {
  SimProcess sim({.args = {"--at-mode"}, .stateDir = StateWith(DeviceConfiguration())});
  const fs::path firmware = scratch.Path() / "fw";
  fs::create_directories(firmware);
  for (const char* name :
       {"unit_f.pyo", "unit_io.pyo", "unit_sms.pyo", "unit_gsm.pyo", "unit_run.pyo"}) {
    // One byte per file is enough here, as the update has to stop before any of them is sent.
    std::ofstream(firmware / name, std::ios::binary) << "x";
  }
  const fs::path trace = scratch.Path() / "trace.txt";
  const CliResult update =
      Run({"firmware-update", "--yes", "--device", sim.DevicePath(), "--dir", firmware.string(),
           "--backup", (scratch.Path() / "copie").string(), "--trace", trace.string()});

  EXPECT_EQ(update.exitCode, 1);
  EXPECT_NE(update.err.find(WideToUtf8(kBackupInAtMode)), std::string::npos) << update.err;
  // A single "vivo" and nothing after it: no AT#execscr, which would start the script, and no
  // upload.
  EXPECT_EQ(SentCommands(trace), std::vector<std::string>{"vivo\\r"});
  EXPECT_NE(sim.ReadStateFile("state.txt").find("mode=at"), std::string::npos);
  EXPECT_FALSE(fs::exists(sim.StateDir() / "unit_f.pyo"));
}

// The device's configuration differs from the file, yet nothing is printed on stderr: without
// --backup or --review there is no read, hence nothing to compare.
TEST_F(CliSafetyNet, WithoutBackupTheDeviceSeesTheSendAlone) {
  SimProcess sim(
      {.args = std::vector<std::string>{}, .stateDir = StateWith(DeviceConfiguration())});
  const fs::path trace = scratch.Path() / "trace.txt";
  const CliResult sent =
      Run({"send-config", "--device", sim.DevicePath(), FileWith(Defaults(), "base.txt").string(),
           "--trace", trace.string()});
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(sent.err, "");
  // The size is written out as 481 instead of being computed, so a change in the length of the
  // default text as sent shows up here.
  EXPECT_EQ(SentCommands(trace),
            (std::vector<std::string>{"vivo\\r", "watchdog\\r", "stop\\r",
                                      "AT#wscript=\"config.txt\",481\\r", "AT#execscr\\r"}));
}

// Both commands run on one simulator and one backup folder, so the order matters: the first copy
// holds the device's original configuration, the second is taken after the reset has put
// Defaults() in its place.
TEST_F(CliSafetyNet, FactoryResetAndFirmwareUpdateKeepACopyFirst) {
  const ConfigData device = DeviceConfiguration();
  SimProcess sim({.args = std::vector<std::string>{}, .stateDir = StateWith(device)});
  const fs::path firmware = scratch.Path() / "fw";
  fs::create_directories(firmware);
  for (const char* name :
       {"unit_f.pyo", "unit_io.pyo", "unit_sms.pyo", "unit_gsm.pyo", "unit_run.pyo"}) {
    std::ofstream(firmware / name, std::ios::binary) << "x";
  }
  const fs::path backups = scratch.Path() / "copie";

  const CliResult reset =
      Run({"factory-reset", "--yes", "--device", sim.DevicePath(), "--backup", backups.string()});
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  ASSERT_EQ(FilesIn(backups).size(), 1u);
  // The copy has the CR CR LF line ends of a file on disk, while the state file checked next has
  // plain CRLF.
  EXPECT_EQ(ReadAll(FilesIn(backups)[0]), OnDisk(device));
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(Defaults()));

  const CliResult update = Run({"firmware-update", "--yes", "--device", sim.DevicePath(), "--dir",
                                firmware.string(), "--backup", backups.string()});
  EXPECT_EQ(update.exitCode, 0) << update.err;
  // The folder already held the reset's copy, so a count of 2 shows that the second copy did not
  // overwrite it.
  EXPECT_EQ(FilesIn(backups).size(), 2u);
  EXPECT_EQ(sim.ReadStateFile("unit_run.pyo"), "x");
}

// clear-log --backup keeps the log as the device sent it, then clears it;
// without --backup the device sees the clear alone.
TEST_F(CliSafetyNet, ClearLogWithBackupKeepsTheLogFirst) {
  // Bytes above 0x7F and an uneven line end (LF CR LF) would be changed by any conversion of text
  // or line ends, so equality with the copy proves it is byte for byte.
  const std::string log = "08:15 DISTACCO \x8d\r\n17:40 RIPRISTINO citt\xe0\n\r\n";
  const fs::path state = StateWith(DeviceConfiguration());
  std::ofstream(state / "log.txt", std::ios::binary) << log;
  SimProcess sim({.args = std::vector<std::string>{}, .stateDir = state});
  const fs::path backups = scratch.Path() / "copie";
  const fs::path trace = scratch.Path() / "trace.txt";

  const CliResult cleared = Run({"clear-log", "--device", sim.DevicePath(), "--backup",
                                 backups.string(), "--trace", trace.string()});

  EXPECT_EQ(cleared.exitCode, 0) << cleared.err;
  EXPECT_EQ(cleared.out, "Azzeramento log eseguito con successo\n");
  EXPECT_EQ(SentCommands(trace),
            (std::vector<std::string>{"vivo\\r", "log\\r", "vivo\\r", "azzeralog\\r"}));
  const std::vector<fs::path> copies = FilesIn(backups);
  ASSERT_EQ(copies.size(), 1u);
  // The name says "senza-POD" although the device has a POD: the trace above shows no "config"
  // command, so this run never learns it. A name that fits is senza-POD_log_20260101-081500.txt.
  EXPECT_TRUE(std::regex_match(copies[0].filename().string(),
                               std::regex(R"(senza-POD_log_\d{8}-\d{6}\.txt)")))
      << copies[0];
  EXPECT_EQ(ReadAll(copies[0]), log);
  EXPECT_EQ(sim.ReadStateFile("log.txt"), "");

  // The first run emptied the log, so it is filled again under the running simulator; otherwise
  // the last check would pass without a clear.
  std::ofstream(state / "log.txt", std::ios::binary) << log;
  const CliResult plain =
      Run({"clear-log", "--device", sim.DevicePath(), "--trace", trace.string()});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  // The trace path is the one used before, and only the second run's commands are expected: each
  // run starts its trace afresh.
  EXPECT_EQ(SentCommands(trace), (std::vector<std::string>{"vivo\\r", "azzeralog\\r"}));
  EXPECT_EQ(FilesIn(backups).size(), 1u);
  EXPECT_EQ(sim.ReadStateFile("log.txt"), "");
}

// A log that cannot be read for the copy is not cleared, --yes or not.
TEST_F(CliSafetyNet, ClearLogStopsWhenTheLogCannotBeKept) {
  const std::string log = "08:15 DISTACCO\r\n";
  const fs::path state = StateWith(DeviceConfiguration());
  std::ofstream(state / "log.txt", std::ios::binary) << log;
  SimProcess sim({.args = {"--error", "log"}, .stateDir = state});
  const fs::path trace = scratch.Path() / "trace.txt";

  const CliResult cleared = Run({"clear-log", "--device", sim.DevicePath(), "--backup",
                                 (scratch.Path() / "copie").string(), "--trace", trace.string()});

  EXPECT_EQ(cleared.exitCode, 1);
  EXPECT_NE(cleared.err.find(WideToUtf8(kLogBackupReadFailed)), std::string::npos) << cleared.err;
  EXPECT_EQ(SentCommands(trace), (std::vector<std::string>{"vivo\\r", "log\\r"}));
  EXPECT_EQ(sim.ReadStateFile("log.txt"), log);
  // Holds whether the folder was never made or was left empty, as FilesIn gives an empty list for
  // both.
  EXPECT_TRUE(FilesIn(scratch.Path() / "copie").empty());
}

// --yes answers the operation's own question, never the one about going on
// without a copy.
TEST_F(CliSafetyNet, ACopyThatCannotBeReadStopsTheCommandEvenWithYes) {
  const ConfigData device = DeviceConfiguration();
  SimProcess sim({.args = {"--error", "config"}, .stateDir = StateWith(device)});
  const CliResult reset = Run({"factory-reset", "--yes", "--device", sim.DevicePath(), "--backup",
                               (scratch.Path() / "copie").string()});
  EXPECT_EQ(reset.exitCode, 1);
  // The question itself is expected on stderr. RunCli gives an empty standard input, so nobody
  // answers it and the command has to stop.
  EXPECT_NE(reset.err.find("Impossibile leggere la configurazione dal Tavio per la copia di "
                           "sicurezza.\nProseguire senza copia di sicurezza?\n"),
            std::string::npos)
      << reset.err;
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(device));
  ASSERT_EQ(Journal().size(), 1u);
  EXPECT_NE(Journal()[0].find("\"Interrotto: nessuna copia di sicurezza\""), std::string::npos);
}

// Exit code 2 marks a refused command line, unlike the 1 of a device command that failed, and a
// refused command leaves no journal behind.
TEST_F(CliSafetyNet, BackupIsForTheCommandsThatOverwriteTheDevice) {
  const CliResult read = Run({"read-config", "--device", "/dev/null", "--backup", "x"});
  EXPECT_EQ(read.exitCode, 2);
  EXPECT_FALSE(fs::exists(JournalFile()));
}

// One line for every device command, failures included (the SIM number is
// known only to the run that read it); none with
// --no-journal; and a line cut short by a tool stopped mid-write hides
// nothing written before or after it.
TEST_F(CliSafetyNet, TheJournalGetsALinePerCommand) {
  // The error is set for "azzeralog" alone, so info succeeds and clear-log fails on the same
  // device.
  SimProcess sim(std::vector<std::string>{"--error", "azzeralog"});
  EXPECT_EQ(Run({"info", "--device", sim.DevicePath()}).exitCode, 0);
  EXPECT_EQ(Run({"clear-log", "--device", sim.DevicePath()}).exitCode, 1);
  EXPECT_EQ(Run({"info", "--device", sim.DevicePath(), "--no-journal"}).exitCode, 0);
  {
    // Appends half a line with no line end. The inner block closes the stream, so the bytes are in
    // the file before the next run appends to it.
    std::ofstream cut(JournalFile(), std::ios::binary | std::ios::app);
    cut << "\"2026-01-01 00:00:00\";\"2026-01-0";
  }
  const fs::path missing = scratch.Path() / "nessuna-porta";
  EXPECT_EQ(Run({"read-log", "--device", missing.string()}).exitCode, 1);

  const std::vector<std::string> journal = Journal();
  // info, the failed clear-log, the cut line and the failed read-log make 4; the info run with
  // --no-journal adds none.
  ASSERT_EQ(journal.size(), 4u);
  // Two time cells open each line: a plain date and time, then an ISO 8601 one with milliseconds
  // and Z, for UTC.
  const std::string time =
      R"("\d{4}-\d\d-\d\d \d\d:\d\d:\d\d";"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")";
  const std::string port = "\"" + sim.DevicePath() + "\"";
  EXPECT_TRUE(std::regex_match(
      journal[0],
      std::regex(time + ";" + port +
                 R"(;"";"'\+393330000000";"Lettura informazioni Tavio";"Eseguito";"")")))
      << journal[0];
  // The SIM cell is empty although the info run before it had read the number: nothing is carried
  // over between runs.
  EXPECT_TRUE(std::regex_match(
      journal[1], std::regex(time + ";" + port + R"(;"";"";"Azzera log";"Errore[^"]*";"")")))
      << journal[1];
  // The fragment stands alone on its line, so the next run must have started a new line before
  // writing its own.
  EXPECT_EQ(journal[2], "\"2026-01-01 00:00:00\";\"2026-01-0");
  EXPECT_TRUE(std::regex_match(
      journal[3],
      std::regex(
          time +
          R"(;"[^"]*nessuna-porta";"";"";"Lettura log";"Errore apertura porta seriale [^"]*";"")")))
      << journal[3];
}

// The journal cannot be written (a folder in its place): the relay is still
// switched, and stderr says once that the journal was not written; the
// relay switch's own line, kept when it failed, goes with the command's line
// and fails with it.
TEST_F(CliSafetyNet, AJournalThatCannotBeWrittenIsToldOnStderr) {
  SimProcess sim;
  // A folder at the journal's own path makes opening it for writing fail whatever the user's
  // permissions, root included.
  fs::create_directories(JournalFile());
  const CliResult relay = Run({"relay", "distacco", "--device", sim.DevicePath()});

  EXPECT_EQ(relay.exitCode, 0) << relay.err;
  EXPECT_EQ(relay.out, "Comando \"Distacco\" eseguito con successo\n");
  EXPECT_NE(sim.ReadStateFile("state.txt").find("relay=1"), std::string::npos)
      << sim.ReadStateFile("state.txt");
  // Comparing the whole of stderr, not searching in it, is what proves that the message comes only
  // once.
  EXPECT_EQ(relay.err,
            "tavio-cli relay: cannot append to the journal '" + JournalFile().string() + "'\n");
}

}  // namespace
}  // namespace tavio::test
