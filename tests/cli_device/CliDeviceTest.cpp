// tavio-cli's device commands against tavio-sim, as a script would run them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/ConfigData.h"
#include "config/ConfigText.h"
#include "config/ToolSettings.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends such as "\r\n" and "\r\r\n" exactly as given, which the byte
// comparisons below rely on. The stream is a temporary, so the file is flushed and closed before
// the function returns and another process can read it at once. An existing file is replaced.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Replaces every `from` in one pass. The search goes on after the inserted text, so a `to` that
// contains `from` is not replaced again: in "a\r\n", turning "\r\n" into "\r\r\n" replaces at 1
// and searches on from 4, the end. `from` must not be empty, since an empty text is found at every
// position.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The configuration text of `data`, as the device stores it.
const std::string kFirmwareFiles[] = {"unit_f.pyo", "unit_io.pyo", "unit_sms.pyo", "unit_gsm.pyo",
                                      "unit_run.pyo"};

// GoogleTest builds a new fixture for each test, so each has a scratch folder of its own, shared
// by the simulator's state, the files to send and the command's outputs.
class CliDeviceTest : public ::testing::Test {
 protected:
  // Runs tavio-cli with `args`; its output is collected from files.
  CliResult Run(const std::vector<std::string>& args) { return RunCli(args, scratch.Path()); }

  // As Run, but with a terminal, for the progress lines that the command shows only there; the
  // tests find them in the result's `err`.
  CliResult RunWithTerminal(const std::vector<std::string>& args) {
    return RunCliWithTerminal(args, scratch.Path());
  }

  // A state folder for the simulator holding `files`, written before it starts.
  fs::path StateWith(const std::vector<std::pair<std::string, std::string>>& files) {
    // The folder is the same for each call within a test, so a second call would add to the first
    // one's files or overwrite them.
    const fs::path state = scratch.Path() / "state";
    fs::create_directories(state);
    for (const auto& [name, bytes] : files) {
      WriteBytes(state / name, bytes);
    }
    return state;
  }

  // Tells the mode from the simulator's saved state. Text without "mode=at", empty text included,
  // counts as "script".
  static std::string Mode(const SimProcess& sim) {
    const std::string state = sim.ReadStateFile("state.txt");
    return state.find("mode=at") != std::string::npos ? "at" : "script";
  }

  // A simulator declared in a test's body is destroyed before the fixture's members, so this
  // folder outlasts the process that uses it.
  TempDir scratch{"tavio-cli-device"};
};

// The commands run alike whether the device's script runs or not.
class EitherMode : public CliDeviceTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter is true for a device that starts in AT mode. The flag goes after the test's own
  // arguments; without it the simulator starts with its script running.
  std::vector<std::string> SimArgs(std::vector<std::string> args = {}) const {
    if (GetParam()) {
      args.push_back("--at-mode");
    }
    return args;
  }
};

// Each EitherMode test runs twice, and the generated name shows the start mode, as in
// Cli/EitherMode.InfoPrintsFirmwareAndSimNumber/AtMode.
INSTANTIATE_TEST_SUITE_P(Cli, EitherMode, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AtMode" : "ScriptMode"; });

// The same device text is read twice, to standard output and to a file, because the two write line
// ends differently.
TEST_P(EitherMode, ReadConfigPrintsOrSavesTheDeviceConfiguration) {
  ConfigData data = Defaults();
  data.PodCode = L"IT001E99887766";
  data.Callers = L"+39333111,+39333222";
  SimProcess sim({.args = SimArgs(), .stateDir = StateWith({{"config.txt", ConfigTextOf(data)}})});

  const CliResult printed = Run({"read-config", "--device", sim.DevicePath()});
  EXPECT_EQ(printed.exitCode, 0) << printed.err;
  // On standard output the device's "\r\n" becomes a plain "\n".
  EXPECT_EQ(printed.out, Replaced(ConfigTextOf(data), "\r\n", "\n"));
  EXPECT_EQ(printed.err, "");

  const fs::path file = scratch.Path() / "letta.txt";
  const CliResult saved = Run({"read-config", "--device", sim.DevicePath(), "-o", file.string()});
  EXPECT_EQ(saved.exitCode, 0) << saved.err;
  EXPECT_EQ(saved.out, "");
  // With -o each "\r\n" of the device is saved as "\r\r\n". SendConfigWritesTheFileAsConfigTxt
  // sends a file in this same form, so a saved configuration can be sent back.
  EXPECT_EQ(ReadAll(file), Replaced(ConfigTextOf(data), "\r\n", "\r\r\n"));
  // Holds for the AtMode run too: reading the configuration starts a stopped script and leaves it
  // running.
  EXPECT_EQ(Mode(sim), "script");
}

TEST_P(EitherMode, SendConfigWritesTheFileAsConfigTxt) {
  SimProcess sim(SimArgs());
  ConfigData data = Defaults();
  data.PodCode = L"IT001E00000042";
  // Accented letters and a $POD placeholder make the comparison below cover characters outside
  // ASCII and text that must reach the device unexpanded.
  data.DisconnectCommand = L"STACCA utenza $POD àè";
  const fs::path file = scratch.Path() / "nuova.txt";
  // The file has the "\r\r\n" line ends of a saved configuration, while the device must end up
  // with plain "\r\n": the command puts them right before it sends.
  WriteBytes(file, Replaced(ConfigTextOf(data), "\r\n", "\r\r\n"));

  const CliResult result = Run({"send-config", "--device", sim.DevicePath(), file.string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Invio configurazione eseguito con successo\n");
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(data));
  EXPECT_EQ(Mode(sim), "script");
}

// With --imei the module is asked who it is during the send, and told after
// it; a module that will not say does not stop the send. Without it the
// module is not asked.
struct ImeiCase {
  // Also the suffix of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> cliArgs;
  std::vector<std::string> simFaults;
  std::string told;  // the line after the send's message; empty: none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ImeiCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ImeiCase& c, std::ostream* out) {
  *out << c.name;
}

class SendConfigImei : public CliDeviceTest, public ::testing::WithParamInterface<ImeiCase> {};

TEST_P(SendConfigImei, TellsWhatTheModuleSaid) {
  const ImeiCase& c = GetParam();
  // The simulator writes the commands it receives here, so the test can check what the module was
  // asked and not only what the command printed.
  const fs::path received = scratch.Path() / "ricevuti.txt";
  std::vector<std::string> simArgs = {"--number", "+393470000001", "--received", received.string()};
  simArgs.insert(simArgs.end(), c.simFaults.begin(), c.simFaults.end());
  SimProcess sim(simArgs);
  ConfigData data = Defaults();
  data.PodCode = L"IT001E00000042";
  const fs::path file = scratch.Path() / "nuova.txt";
  WriteBytes(file, ConfigTextOf(data));

  std::vector<std::string> args = {"send-config", "--device", sim.DevicePath(), file.string()};
  args.insert(args.end(), c.cliArgs.begin(), c.cliArgs.end());
  const CliResult result = Run(args);
  // A refused identity query still gives exit code 0 and the success message; only the line after
  // it changes.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Invio configurazione eseguito con successo\n" + c.told);
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(data));
  const std::string commands = ReadAll(received);
  // `cliArgs` is either empty or --imei, so this expects AT+CGSN among the commands exactly when
  // the option was given, even if the module then refuses it.
  EXPECT_EQ(commands.find("AT+CGSN") != std::string::npos, !c.cliArgs.empty()) << commands;
}

// The expected values carry the digits of the test's --number, +393470000001: the IMSI ends in
// 3470000001, and the IMEI has 393470000001 between its first two digits and its last, the Luhn
// check digit 4. The refused cases cover the IMEI alone, the IMSI alone and both, since each has
// its own wording.
INSTANTIATE_TEST_SUITE_P(
    Cli, SendConfigImei,
    ::testing::Values(ImeiCase{"NotAsked", {}, {}, ""},
                      ImeiCase{
                          "Known", {"--imei"}, {}, "IMEI: 353934700000014 IMSI: 222013470000001\n"},
                      ImeiCase{"ImeiRefused",
                               {"--imei"},
                               {"--error", "AT+CGSN"},
                               "IMEI non letto (IMSI: 222013470000001)\n"},
                      ImeiCase{"BothRefused",
                               {"--imei"},
                               {"--error", "AT+CGSN", "--error", "AT+CIMI"},
                               "IMEI non letto\n"},
                      ImeiCase{"ImsiRefused",
                               {"--imei"},
                               {"--error", "AT+CIMI"},
                               "IMEI: 353934700000014 IMSI: non letto\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply longer than one SMS is told before the send, which goes on all the same.
TEST_F(CliDeviceTest, SendConfigWarnsOfALongReplyAndSendsIt) {
  SimProcess sim;
  ConfigData data = Defaults();
  data.PodCode = L"IT001E00000042";
  // One SMS holds 160 characters of the GSM 7-bit alphabet, and the parts of a longer message 153
  // each, so the 172 counted in the warning need two. The "è" belongs to that alphabet; a
  // character outside it would change the count.
  data.StatusReply =
      L"utenza $POD stato - Input=$IN - Output=$OUT - Ingresso 1: porta del quadro aperta; "
      L"uscita 1: relè chiuso, utenza alimentata. Per il distacco inviare DISTACCO e il POD";
  const fs::path file = scratch.Path() / "lunga.txt";
  WriteBytes(file, Replaced(ConfigTextOf(data), "\r\n", "\r\r\n"));

  const CliResult result = Run({"send-config", "--device", sim.DevicePath(), file.string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The warning goes to standard error alone, so a script that reads standard output sees the same
  // text as for any other send.
  EXPECT_EQ(
      result.err,
      "tavio-cli send-config: avviso: La risposta stato richiede 2 SMS (172 caratteri GSM)\n");
  EXPECT_EQ(result.out, "Invio configurazione eseguito con successo\n");
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(data));
}

// The log has lines that are easy to mistake for the end of a reply: " ok", " OK" and "OKAY" must
// all be printed as log text. The empty line is dropped, while leading and trailing spaces stay,
// as in "due  ".
TEST_P(EitherMode, LogIsReadAsTheDialogShowsItAndCleared) {
  SimProcess sim(
      {.args = SimArgs(),
       .stateDir = StateWith({{"log.txt", "uno\r\n ok\r\n\r\ndue  \r\n OK\r\nOKAY\r\n"}})});

  const CliResult read = Run({"read-log", "--device", sim.DevicePath()});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.out, "uno\n ok\ndue  \n OK\nOKAY\n");

  const CliResult cleared = Run({"clear-log", "--device", sim.DevicePath()});
  EXPECT_EQ(cleared.exitCode, 0) << cleared.err;
  EXPECT_EQ(cleared.out, "Azzeramento log eseguito con successo\n");
  EXPECT_EQ(sim.ReadStateFile("log.txt"), "");
  // Reading an empty log prints nothing at all, not even a line end.
  EXPECT_EQ(Run({"read-log", "--device", sim.DevicePath()}).out, "");
}

TEST_P(EitherMode, FactoryResetOnlyWithYes) {
  ConfigData data = Defaults();
  data.PodCode = L"IT001E1";
  SimProcess sim(
      {.args = SimArgs({"--fast"}), .stateDir = StateWith({{"config.txt", ConfigTextOf(data)}})});

  // Without --yes the command asks on standard error, fails with 1 and leaves the device alone.
  // The AtMode run shows this best: the mode would no longer be "at" if the script had been
  // started.
  const CliResult asked = Run({"factory-reset", "--device", sim.DevicePath()});
  EXPECT_EQ(asked.exitCode, 1);
  EXPECT_EQ(asked.out, "");
  EXPECT_NE(asked.err.find("Vuoi davvero ripristinare la configurazione di fabbrica?\n"),
            std::string::npos);
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(data));
  EXPECT_EQ(Mode(sim), GetParam() ? "at" : "script");  // nothing was sent

  const CliResult reset = Run({"factory-reset", "--yes", "--device", sim.DevicePath()});
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  EXPECT_EQ(reset.out, "Ripristino configurazione di fabbrica eseguita con successo\n");
  // The POD set above is gone, so the reset really replaced the stored configuration.
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(Defaults()));
}

TEST_P(EitherMode, InfoPrintsFirmwareAndSimNumber) {
  SimProcess sim(SimArgs({"--fast", "--firmware", "Tavio FW 2.0", "--number", "+393471234567"}));
  const CliResult result = Run({"info", "--device", sim.DevicePath()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Versione firmware: Tavio FW 2.0\nNumero telefono SIM: +393471234567\n");
}

TEST_P(EitherMode, StatusPrintsEachPassAndRelayCommandsSwitchTheOutput) {
  // The output starts at 0, so the PRESENTE that the status prints below can come only from the
  // "distacco" command. The signal follows the usual CSQ scale: 17 gives -113 + 2 * 17 = -79 dBm.
  SimProcess sim(SimArgs(
      {"--fast", "--input", "0", "--output", "0", "--operator", "I TIM Rete", "--csq", "17,99"}));
  const CliResult relay = Run({"relay", "distacco", "--device", sim.DevicePath()});
  EXPECT_EQ(relay.exitCode, 0) << relay.err;
  EXPECT_EQ(relay.out, "Comando \"Distacco\" eseguito con successo\n");

  const CliResult status = Run({"status", "--device", sim.DevicePath(), "--passes", "2"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  const std::string pass =
      "Ingresso digitale: BASSO\nComando relè uscita: PRESENTE\nGestore: I TIM Rete\n"
      "Livello segnale: -79 dBm - OOOO\n";
  // The counter line closes each pass, and an empty line stands between passes but not after the
  // last.
  EXPECT_EQ(status.out, pass + "Cont = 1\n\n" + pass + "Cont = 2\n");
  EXPECT_EQ(status.err, "");
}

TEST_P(EitherMode, FirmwareUpdateWritesTheFiveFilesWithTheOption) {
  SimProcess sim(SimArgs());
  const fs::path dir = scratch.Path() / "fw";
  fs::create_directories(dir);
  std::string expectedLog = "Aggiornamento firmware:\n";
  for (std::size_t i = 0; i < std::size(kFirmwareFiles); ++i) {
    // Binary bytes, an empty file, and one that fills the buffer exactly.
    std::string bytes = i == 1 ? "" : std::string("\x00\xFF\r\n>>>OK\r\n", 11);
    // The sizes come to 11, 100, 211, 65536 and 411 bytes: the 11 special bytes, left out for the
    // second file, then 100 * i letters, with the fourth file filled up to 65536 in all. The
    // special bytes include a prompt and an OK line, which must be stored as data and not taken
    // for the device's answers.
    bytes += std::string(i == 3 ? 65536 - bytes.size() : 100 * i, static_cast<char>('a' + i));
    WriteBytes(dir / kFirmwareFiles[i], bytes);
    expectedLog += "Invio file <" + kFirmwareFiles[i] + "> (" + std::to_string(bytes.size()) +
                   " bytes) in corso ...\n";
  }
  expectedLog += "Ripristino modo Script\nAggiornamento firmware eseguito con successo\n";

  const CliResult result =
      Run({"firmware-update", "--device", sim.DevicePath(), "--dir", dir.string(), "--yes"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The whole output is compared, so the files must also be sent in the order of kFirmwareFiles,
  // each announced with its exact size.
  EXPECT_EQ(result.out, expectedLog);
  for (const std::string& name : kFirmwareFiles) {
    EXPECT_EQ(sim.ReadStateFile(name), ReadAll(dir / name)) << name;
  }
  EXPECT_EQ(Mode(sim), "script");
}

// On a terminal, long transfers show one progress line on standard error,
// wiped when each ends; short ones and other output show nothing there.
TEST_F(CliDeviceTest, LongTransfersShowProgressOnATerminalOnly) {
  SimProcess sim({"--log-bytes", "20000"});
  const fs::path dir = scratch.Path() / "fw";
  fs::create_directories(dir);
  for (const std::string& name : kFirmwareFiles) {
    // Only the first file is long enough for a progress line; the 10-byte ones must show none,
    // which the "/ 10 bytes" check below verifies.
    WriteBytes(dir / name, std::string(name == kFirmwareFiles[0] ? 20000 : 10, 'x'));
  }
  const std::vector<std::string> update{"firmware-update", "--device",   sim.DevicePath(),
                                        "--dir",           dir.string(), "--yes"};

  const CliResult onTerminal = RunWithTerminal(update);
  EXPECT_EQ(onTerminal.exitCode, 0) << onTerminal.err;
  EXPECT_NE(onTerminal.err.find("\r20000 / 20000 bytes (100 %)"), std::string::npos)
      << onTerminal.err;
  EXPECT_EQ(onTerminal.err.find("/ 10 bytes"), std::string::npos) << onTerminal.err;
  // Only progress lines, each wiped: nothing is left on the line at the end.
  EXPECT_EQ(onTerminal.err.find('\n'), std::string::npos) << onTerminal.err;
  // The last progress text is overwritten with blanks and the cursor goes back to the start of the
  // line, so whatever is printed next starts on a clean line.
  EXPECT_TRUE(onTerminal.err.ends_with(" \r")) << onTerminal.err;

  const CliResult toFile = Run(update);
  EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
  EXPECT_EQ(toFile.err, "");
  // The terminal changes standard error only; standard output is the same for both runs.
  EXPECT_EQ(toFile.out, onTerminal.out);

  // A long reply being read counts its bytes, the total being unknown.
  const CliResult log = RunWithTerminal({"read-log", "--device", sim.DevicePath()});
  EXPECT_EQ(log.exitCode, 0) << log.err;
  EXPECT_NE(log.err.find(" bytes"), std::string::npos) << log.err;
  EXPECT_EQ(log.err.find('\n'), std::string::npos) << log.err;
}

TEST_F(CliDeviceTest, FirmwareUpdateWithAMissingFileSendsNothing) {
  SimProcess sim({"--fast"});
  const fs::path dir = scratch.Path() / "fw";
  fs::create_directories(dir);
  for (const std::string& name : kFirmwareFiles) {
    // The missing file is the third in sending order, so a command that opened each file just
    // before sending it would already have sent two.
    if (name != "unit_sms.pyo") {
      WriteBytes(dir / name, "x");
    }
  }
  const CliResult result =
      Run({"firmware-update", "--device", sim.DevicePath(), "--dir", dir.string(), "--yes"});
  EXPECT_EQ(result.exitCode, 1);
  // Not even the "Aggiornamento firmware:" heading is printed: the files are all checked before
  // the update begins.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Errore apertura file <" + (dir / "unit_sms.pyo").string() + ">\n");
  EXPECT_EQ(sim.ReadStateFile("unit_f.pyo"), "");
  EXPECT_EQ(Mode(sim), "script");
}

TEST_F(CliDeviceTest, FailedTransferLeavesTheScriptStoppedAndTheNextCommandStartsIt) {
  // The simulator refuses the command that writes a file, so the update fails at its first file,
  // after the script has been stopped.
  SimProcess sim({"--error", "AT#wscript"});
  const fs::path dir = scratch.Path() / "fw";
  fs::create_directories(dir);
  for (const std::string& name : kFirmwareFiles) {
    WriteBytes(dir / name, "x");
  }
  const CliResult result =
      Run({"firmware-update", "--device", sim.DevicePath(), "--dir", dir.string(), "--yes"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "Aggiornamento firmware:\nInvio file <unit_f.pyo> (1 bytes) in corso ...\n");
  EXPECT_NE(result.err.find("nell'invio del file <" + (dir / "unit_f.pyo").string() + ">"),
            std::string::npos)
      << result.err;
  // A failed update does not start the script again, unlike a successful one, which ends with
  // "Ripristino modo Script".
  EXPECT_EQ(Mode(sim), "at");

  // An ordinary command is enough to recover: info needs the script, and so starts it before
  // asking.
  EXPECT_EQ(Run({"info", "--device", sim.DevicePath()}).exitCode, 0);
  EXPECT_EQ(Mode(sim), "script");
}

// Failures reported by the device: the operation's message on stderr, exit 1.
struct FailureCase {
  // Used as the test's name, with the same limits as ImeiCase's.
  std::string name;
  std::vector<std::string> simArgs;
  // The command without its device, which the test adds. A final "-" stands for a configuration
  // file that the test writes first.
  std::vector<std::string> command;
  std::string err;
};
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

// Each --error names the request that the simulator refuses, and `err` is the whole of standard
// error. The last two cases fail in the change of mode itself, one on the way to the script and
// one on the way to AT mode, before the command's own work.
const FailureCase kFailures[] = {
    {"ReadLogError", {"--error", "log"}, {"read-log"}, "Errore nella lettura dati\n"},
    {"ReadConfigError", {"--error", "config"}, {"read-config"}, "Errore nella lettura dati\n"},
    {"ClearLogError",
     {"--error", "azzeralog"},
     {"clear-log"},
     "Errore nell'esecuzione del comando di azzeramento log\n"},
    {"InfoNumberError", {"--error", "numero"}, {"info"}, "Errore nella lettura numero SIM\n"},
    {"StatusQueryFailsTwice",
     {"--error", "csq"},
     {"status"},
     "Errore nella lettura del livello segnale\n"},
    {"RelayRefused",
     {"--error", "ripristino"},
     {"relay", "ripristino"},
     "Errore nell'esecuzione del comando\n"},
    {"ScriptDoesNotStart",
     {"--at-mode", "--error", "AT#execscr"},
     {"status"},
     "Errore nel passaggio al modo Script\n"},
    {"AtModeNotReached",
     {"--error", "stop"},
     {"send-config", "-"},
     "Errore nell'esecuzione del comando\n"},
};

class DeviceFailure : public CliDeviceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DeviceFailure, ReportedOnStandardError) {
  const FailureCase& c = GetParam();
  std::vector<std::string> simArgs = c.simArgs;
  simArgs.push_back("--fast");
  SimProcess sim(simArgs);
  std::vector<std::string> args = c.command;
  // The option goes right after the command's name, so that the command's own argument stays last:
  // {"relay", "ripristino"} becomes relay --device <path> ripristino. The check for "-" below
  // depends on this.
  args.insert(args.begin() + 1, {"--device", sim.DevicePath()});
  if (args.back() == "-") {  // a configuration file to send
    args.back() = (scratch.Path() / "c.txt").string();
    WriteBytes(args.back(), ConfigTextOf(Defaults()));
  }
  const CliResult result = Run(args);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Cli, DeviceFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return info.param.name; });

TEST_F(CliDeviceTest, PortFromTheOptionOrTheStoredSetting) {
  const fs::path ports = scratch.Path() / "ports";
  fs::create_directories(ports);
  const fs::path config = scratch.Path() / "xdg";
  // The environment is set before the simulator starts and before the setting is written.
  // WriteSerialPortSetting runs in the test's own process, so XDG_CONFIG_HOME must already point
  // into the scratch folder, or the user's own settings would be changed.
  ScopedEnv portsDir("TAVIO_PORTS_DIR", ports.c_str());
  ScopedEnv portsAuto("TAVIO_PORTS_AUTO", "0");
  ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
  SimProcess sim({"--fast", "--com", "7", "--ports-dir", ports.string()});

  EXPECT_EQ(Run({"info", "--port", "7"}).exitCode, 0);

  // From here no port is given on the command line, so clear-log must find COM7 through the stored
  // setting. ASSERT stops the test if the write fails, since the later checks would mean nothing.
  ASSERT_TRUE(WriteSerialPortSetting(7));
  EXPECT_EQ(Run({"clear-log"}).out, "Azzeramento log eseguito con successo\n");

  // No simulator plays COM8. The error must name the stored port, which shows that the command did
  // not fall back to the one that is there.
  ASSERT_TRUE(WriteSerialPortSetting(8));
  const CliResult missing = Run({"clear-log"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(missing.err.starts_with("Errore apertura porta seriale COM8\n")) << missing.err;
}

// Wrong usage exits with 2, apart from the 1 of an operation that fails, so that scripts can tell
// them apart. The cases are an unknown relay word, zero passes, a port that is no number, a port
// together with a device, -o without its file, a send without a file and an option that clear-log
// does not take.
TEST_F(CliDeviceTest, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"relay", "--device", "/dev/null", "accendi"},
           {"status", "--device", "/dev/null", "--passes", "0"},
           {"info", "--port", "x"},
           {"info", "--port", "3", "--device", "/dev/null"},
           {"read-config", "--device", "/dev/null", "-o"},
           {"send-config", "--device", "/dev/null"},
           {"clear-log", "--yes", "--device", "/dev/null"},
       }) {
    const CliResult result = Run(args);
    EXPECT_EQ(result.exitCode, 2) << args[0] << ": " << result.err;
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace tavio::test
