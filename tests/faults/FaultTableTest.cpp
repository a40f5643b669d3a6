// Fault injection end to end: each row runs one tavio-cli device command
// against a tavio-sim given one fault, and checks what the operator is told
// (exactly one message, the tool's own text for that result, never a success
// message after a failure), that it is told within the time-outs and pauses
// the exchange allows, that nothing hangs, and which mode the device is left in.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "link/SerialLink.h"
#include "tests/faults/CliRun.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio {
namespace {

enum class Expect {
  Failure,       // exit 1, `message` the one line on standard error
  FailureInLog,  // exit 1, `message` the last line of the log on standard output
  Success,       // exit 0, `message` found on standard output
};

enum class Setup {
  None,
  DropBetween,  // a first factory-reset leaves the device fallen into AT mode
  BigConfig,    // the device's config.txt is larger than the exchange buffer
};

struct FaultRow {
  const char* name;
  std::vector<std::string> sim;  // tavio-sim options: the fault
  std::vector<std::string> cli;  // the command; {config} and {fwdir} are filled in
  Expect expect;
  std::string message;    // {fwdir} is filled in
  const char* modeAfter;  // "script" or "at"
  double seconds;         // time-outs that run out + pauses + device delays
  Setup setup = Setup::None;
  double minSeconds = 0;  // a wait that must run to its overall limit first
};

// Time-outs (s) and pauses (s) of the exchange, to spell out each row's bound.
constexpr double kT = 3;          // a command's time-out
constexpr double kTRelay = 2;     // a relay command's
constexpr double kTFile = 5;      // a configuration write's prompt or final OK
constexpr double kTFw = 10;       // a script file write's, and AT#execscr's
constexpr double kEnsure = 0.2;   // EnsureScriptMode on a device in script mode
constexpr double kEnterAt = 0.6;  // EnterAtMode: vivo, watchdog, stop
constexpr double kTestEntry = 0.2;
constexpr double kPass = 1.0;       // the two 500 ms pauses of a reading pass
constexpr double kPassGap = 1.05;   // between passes (a one-pass run may wait it)
constexpr double kRetry = 0.5;      // between a query's two attempts
constexpr double kSendPause = 1.0;  // before the configuration is written
constexpr double kFwFiles = 5.0;    // after each of the five script files
constexpr double kSlow = 1.5;       // --delay of the slow-device rows, half the 3 s time-out
constexpr double kSlowFw = 0.6;     // the same for the long firmware update
constexpr double kSlowRelay = 1.0;  // half the relay command's time-out
// A reply of 70,000 bytes on the line at 115,200 baud, 10 bits a byte.
constexpr double kBigReply = 70000.0 * 10 / 115200;

// The overall limit of one wait for a reply that keeps coming and never ends,
// at the device's line speed, for a time-out in seconds.
double ReplyLimit(std::int32_t timeout) {
  return std::chrono::duration<double>(ReplyTimeLimit(timeout, 115200)).count();
}

// Scaled for a sanitizer build on a busy machine, not for precision: the
// point is that a failure is told after its time-out, not after a hang.
double Allowed(double seconds) {
  return seconds * 1.25 + 3.0;
}
constexpr double kHardBoundExtra = 30;

const std::string kNoReply = "--no-reply";
const std::string kError = "--error";
const std::string kGarbage = "--garbage";

std::vector<FaultRow> Rows() {
  const std::string slow = std::to_string(static_cast<int>(kSlow * 1000));
  const std::string slowFw = std::to_string(static_cast<int>(kSlowFw * 1000));
  const std::string slowRelay = std::to_string(static_cast<int>(kSlowRelay * 1000));
  const std::vector<std::string> dropBetween = {"--drop-to-at", "2"};
  const std::vector<std::string> dropDuring = {"--drop-to-at", "1"};
  const std::vector<std::string> sendConfig = {"send-config", "{config}"};
  const std::vector<std::string> factoryReset = {"factory-reset", "--yes"};
  const std::vector<std::string> relay = {"relay", "distacco"};
  const std::vector<std::string> firmware = {"firmware-update", "--yes", "--dir", "{fwdir}"};
  const std::string modeStepFailed = "Errore nell'esecuzione del comando";
  const std::string relayDone = "Comando \"Distacco\" eseguito con successo";
  const double limitT = ReplyLimit(static_cast<std::int32_t>(kT));
  const double limitTFw = ReplyLimit(static_cast<std::int32_t>(kTFw));
  // clang-format off
  return {
      // Read configuration: "config\r" through LeggiFile.
      {"ReadConfig_NoReply", {kNoReply, "config"}, {"read-config"}, Expect::Failure,
       "Mancata risposta al comando di lettura", "script", kEnsure + kT},
      {"ReadConfig_Error", {kError, "config"}, {"read-config"}, Expect::Failure,
       "Errore nella lettura dati", "script", kEnsure},
      {"ReadConfig_Garbage", {kGarbage, "config"}, {"read-config"}, Expect::Failure,
       "Errore nella lettura dati", "script", kEnsure + kT},
      {"ReadConfig_SlowDevice", {"--delay", slow}, {"read-config"}, Expect::Success,
       "codice POD =", "script", kEnsure + 2 * kSlow},
      {"ReadConfig_ReplyLargerThanBuffer", {}, {"read-config"}, Expect::Failure,
       "Errore nella lettura dati", "script", kEnsure + kBigReply, Setup::BigConfig},
      {"ReadConfig_DroppedToAtBetweenOperations", dropBetween, {"read-config"}, Expect::Success,
       "codice POD =", "script", kEnsure, Setup::DropBetween},
      {"ReadConfig_DroppedToAtDuringOperation", dropDuring, {"read-config"}, Expect::Failure,
       "Errore nella lettura dati", "at", kEnsure},
      {"ReadConfig_NoReplyToProbe", {kNoReply, "vivo"}, {"read-config"}, Expect::Failure,
       modeStepFailed, "script", kT + kEnsure},
      // A byte every half second and never the end: given up at the limit.
      {"ReadConfig_ProbeReplyNeverEnds", {"--dribble", "vivo"}, {"read-config"}, Expect::Failure,
       modeStepFailed, "script", limitT + kEnsure, Setup::None, limitT},

      // Send configuration: AT mode, then AT#wscript with the text, then AT#execscr.
      {"SendConfig_NoReply", {kNoReply, "AT#wscript"}, sendConfig, Expect::Failure,
       "Invio configurazione non riuscito", "script", kEnterAt + kSendPause + kTFile},
      {"SendConfig_Error", {kError, "AT#wscript"}, sendConfig, Expect::Failure,
       "Invio configurazione non riuscito", "script", kEnterAt + kSendPause},
      {"SendConfig_Garbage", {kGarbage, "AT#wscript"}, sendConfig, Expect::Failure,
       "Invio configurazione non riuscito", "script", kEnterAt + kSendPause + kTFile},
      {"SendConfig_SlowDevice", {"--delay", slow}, sendConfig, Expect::Success,
       "Invio configurazione eseguito con successo", "script", kEnterAt + kSendPause + 6 * kSlow},
      {"SendConfig_DisconnectInBody", {"--disconnect-after", "200"}, sendConfig, Expect::Failure,
       "Invio configurazione non riuscito", "at", kEnterAt + kSendPause},
      {"SendConfig_RestartFails", {kError, "AT#execscr"}, sendConfig, Expect::Failure,
       "Errore nel ripristino del modo Script", "at", kEnterAt + kSendPause},
      {"SendConfig_DroppedToAtBetweenOperations", dropBetween, sendConfig, Expect::Success,
       "Invio configurazione eseguito con successo", "script", kEnterAt + kSendPause,
       Setup::DropBetween},
      {"SendConfig_DroppedToAtDuringOperation", dropDuring, sendConfig, Expect::Failure,
       modeStepFailed, "at", kEnterAt},
      {"SendConfig_NoReplyToProbe", {kNoReply, "vivo"}, sendConfig, Expect::Failure,
       modeStepFailed, "script", kT + 2 * kEnsure},

      // Read log: "log\r" through LeggiFile.
      {"ReadLog_NoReply", {kNoReply, "log"}, {"read-log"}, Expect::Failure,
       "Mancata risposta al comando di lettura", "script", kEnsure + kT},
      {"ReadLog_Error", {kError, "log"}, {"read-log"}, Expect::Failure,
       "Errore nella lettura dati", "script", kEnsure},
      {"ReadLog_Garbage", {kGarbage, "log"}, {"read-log"}, Expect::Failure,
       "Errore nella lettura dati", "script", kEnsure + kT},
      {"ReadLog_SlowDevice", {"--delay", slow}, {"read-log"}, Expect::Success,
       "SMS da", "script", kEnsure + 2 * kSlow},
      {"ReadLog_ReplyLargerThanBuffer", {"--log-bytes", "70000"}, {"read-log"}, Expect::Failure,
       "Errore nella lettura dati", "script", kEnsure + kBigReply},
      {"ReadLog_ReplyNeverEnds", {"--dribble", "log"}, {"read-log"}, Expect::Failure,
       "Errore nella lettura dati", "script", kEnsure + limitT, Setup::None, limitT},
      {"ReadLog_DroppedToAtBetweenOperations", dropBetween, {"read-log"}, Expect::Success,
       "SMS da", "script", kEnsure, Setup::DropBetween},
      {"ReadLog_DroppedToAtDuringOperation", dropDuring, {"read-log"}, Expect::Failure,
       "Errore nella lettura dati", "at", kEnsure},

      // Clear log: "azzeralog\r".
      {"ClearLog_NoReply", {kNoReply, "azzeralog"}, {"clear-log"}, Expect::Failure,
       "Mancata risposta al comando di azzeramento log", "script", kEnsure + kT},
      {"ClearLog_Error", {kError, "azzeralog"}, {"clear-log"}, Expect::Failure,
       "Errore nell'esecuzione del comando di azzeramento log", "script", kEnsure},
      {"ClearLog_Garbage", {kGarbage, "azzeralog"}, {"clear-log"}, Expect::Failure,
       "Errore nell'esecuzione del comando di azzeramento log", "script", kEnsure + kT},
      {"ClearLog_SlowDevice", {"--delay", slow}, {"clear-log"}, Expect::Success,
       "Azzeramento log eseguito con successo", "script", kEnsure + 2 * kSlow},
      {"ClearLog_DroppedToAtBetweenOperations", dropBetween, {"clear-log"}, Expect::Success,
       "Azzeramento log eseguito con successo", "script", kEnsure, Setup::DropBetween},
      {"ClearLog_DroppedToAtDuringOperation", dropDuring, {"clear-log"}, Expect::Failure,
       "Errore nell'esecuzione del comando di azzeramento log", "at", kEnsure},

      // Factory defaults: "azzeraconf\r".
      {"FactoryReset_NoReply", {kNoReply, "azzeraconf"}, factoryReset, Expect::Failure,
       "Mancata risposta al comando di dati default", "script", kEnsure + kT},
      {"FactoryReset_Error", {kError, "azzeraconf"}, factoryReset, Expect::Failure,
       "Errore nell'esecuzione del comando di dati default", "script", kEnsure},
      {"FactoryReset_Garbage", {kGarbage, "azzeraconf"}, factoryReset, Expect::Failure,
       "Errore nell'esecuzione del comando di dati default", "script", kEnsure + kT},
      {"FactoryReset_SlowDevice", {"--delay", slow}, factoryReset, Expect::Success,
       "Ripristino configurazione di fabbrica eseguita con successo", "script",
       kEnsure + 2 * kSlow},
      {"FactoryReset_DroppedToAtBetweenOperations", dropBetween, factoryReset, Expect::Success,
       "Ripristino configurazione di fabbrica eseguita con successo", "script", kEnsure,
       Setup::DropBetween},
      {"FactoryReset_DroppedToAtDuringOperation", dropDuring, factoryReset, Expect::Failure,
       "Errore nell'esecuzione del comando di dati default", "at", kEnsure},

      // Device information: "firmware\r", then "numero\r".
      {"Info_NoReplyFirmware", {kNoReply, "firmware"}, {"info"}, Expect::Failure,
       "Mancata risposta al messaggio di lettura versione firmware", "script", kEnsure + kT},
      {"Info_ErrorFirmware", {kError, "firmware"}, {"info"}, Expect::Failure,
       "Errore nella lettura versione firmware", "script", kEnsure},
      {"Info_GarbageFirmware", {kGarbage, "firmware"}, {"info"}, Expect::Failure,
       "Errore nella lettura versione firmware", "script", kEnsure + kT},
      {"Info_NoReplyNumber", {kNoReply, "numero"}, {"info"}, Expect::Failure,
       "Mancata risposta al messaggio di lettura numero SIM", "script", kEnsure + kT},
      {"Info_ErrorNumber", {kError, "numero"}, {"info"}, Expect::Failure,
       "Errore nella lettura numero SIM", "script", kEnsure},
      {"Info_GarbageNumber", {kGarbage, "numero"}, {"info"}, Expect::Failure,
       "Errore nella lettura numero SIM", "script", kEnsure + kT},
      {"Info_SlowDevice", {"--delay", slow}, {"info"}, Expect::Success,
       "Numero telefono SIM: +", "script", kEnsure + 3 * kSlow},
      {"Info_DroppedToAtBetweenOperations", dropBetween, {"info"}, Expect::Success,
       "Numero telefono SIM: +", "script", kEnsure, Setup::DropBetween},
      {"Info_DroppedToAtDuringOperation", dropDuring, {"info"}, Expect::Failure,
       "Errore nella lettura versione firmware", "at", kEnsure},
      {"Info_NoReplyToProbe", {kNoReply, "vivo"}, {"info"}, Expect::Failure,
       "Errore nella lettura dati", "script", kT + kEnsure},
      // AT#execscr unanswered while the module reports its registration every
      // 2 s, more often than the 10 s time-out: given up at the limit.
      {"Info_RestartAmidUnsolicitedLines",
       {"--at-mode", kNoReply, "AT#execscr", "--unsolicited", "2000"}, {"info"}, Expect::Failure,
       "Errore nella lettura dati", "at", kEnsure + limitTFw, Setup::None, limitTFw},

      // Test mode, one reading pass: "check\r", "cops\r", "csq\r", each tried twice.
      {"Status_NoReplyCheck", {kNoReply, "check"}, {"status"}, Expect::Failure,
       "Errore nella lettura dei dati I/O", "script", kTestEntry + 2 * kT + kRetry},
      {"Status_ErrorCheck", {kError, "check"}, {"status"}, Expect::Failure,
       "Errore nella lettura dei dati I/O", "script", kTestEntry + kRetry},
      {"Status_GarbageCheck", {kGarbage, "check"}, {"status"}, Expect::Failure,
       "Errore nella lettura dei dati I/O", "script", kTestEntry + 2 * kT + kRetry},
      {"Status_NoReplyCops", {kNoReply, "cops"}, {"status"}, Expect::Failure,
       "Errore nella lettura dei dati cella", "script", kTestEntry + kPass / 2 + 2 * kT + kRetry},
      {"Status_ErrorCsq", {kError, "csq"}, {"status"}, Expect::Failure,
       "Errore nella lettura del livello segnale", "script", kTestEntry + kPass + kRetry},
      {"Status_OneLostReplyIsRetried", {"--no-reply-once", "cops"}, {"status"}, Expect::Success,
       "Cont = 1", "script", kTestEntry + kPass + kT + kRetry + kPassGap},
      {"Status_SlowDevice", {"--delay", slow}, {"status"}, Expect::Success,
       "Cont = 1", "script", kTestEntry + kPass + 4 * kSlow + kPassGap},
      {"Status_DroppedToAtBetweenOperations", dropBetween, {"status"}, Expect::Success,
       "Cont = 1", "script", 2 * kTestEntry + kPass + kPassGap, Setup::DropBetween},
      {"Status_DroppedToAtDuringOperation", dropDuring, {"status"}, Expect::Failure,
       "Errore nella lettura dei dati I/O", "at", kTestEntry + kRetry},
      {"Status_NoReplyToProbe", {kNoReply, "vivo"}, {"status"}, Expect::Failure,
       "Errore nel passaggio al modo Script", "script", kT + kTestEntry},

      // Relay command from test mode: "distacco\r" with its 2 s time-out.
      {"Relay_NoReply", {kNoReply, "distacco"}, relay, Expect::Failure,
       modeStepFailed, "script", kTestEntry + kTRelay + 0.2},
      {"Relay_Error", {kError, "distacco"}, relay, Expect::Failure,
       modeStepFailed, "script", kTestEntry + 0.2},
      {"Relay_Garbage", {kGarbage, "distacco"}, relay, Expect::Failure,
       modeStepFailed, "script", kTestEntry + kTRelay + 0.2},
      {"Relay_SlowDevice", {"--delay", slowRelay}, relay, Expect::Success,
       relayDone, "script", kTestEntry + 0.2 + 2 * kSlowRelay},
      {"Relay_DroppedToAtBetweenOperations", dropBetween, relay, Expect::Success,
       relayDone, "script", 2 * kTestEntry + 0.2, Setup::DropBetween},
      {"Relay_DroppedToAtDuringOperation", dropDuring, relay, Expect::Failure,
       modeStepFailed, "at", kTestEntry + 0.2},

      // Firmware update: AT mode, five AT#wscript writes, AT#execscr. A failed
      // write ends the update with the module left in AT mode.
      {"Firmware_NoReply", {kNoReply, "AT#wscript"}, firmware, Expect::Failure,
       "Errore <1> nell'invio del file <{fwdir}/unit_f.pyo>", "at", kEnterAt + kTFw},
      {"Firmware_Error", {kError, "AT#wscript"}, firmware, Expect::Failure,
       "Errore <3> nell'invio del file <{fwdir}/unit_f.pyo>", "at", kEnterAt},
      {"Firmware_Garbage", {kGarbage, "AT#wscript"}, firmware, Expect::Failure,
       "Errore <3> nell'invio del file <{fwdir}/unit_f.pyo>", "at", kEnterAt + kTFw},
      {"Firmware_SlowDevice", {"--delay", slowFw}, firmware, Expect::Success,
       "Aggiornamento firmware eseguito con successo", "script",
       kEnterAt + kFwFiles + 14 * kSlowFw},
      {"Firmware_DisconnectInThirdBody", {"--disconnect-after", "2000"}, firmware,
       Expect::Failure, "Errore <2> nell'invio del file <{fwdir}/unit_sms.pyo>", "at",
       kEnterAt + 2},
      {"Firmware_RestartFails", {kError, "AT#execscr"}, firmware, Expect::FailureInLog,
       "Errore nel ripristino del modo Script", "at", kEnterAt + kFwFiles},
      {"Firmware_DroppedToAtBetweenOperations", dropBetween, firmware, Expect::Success,
       "Aggiornamento firmware eseguito con successo", "script", kEnterAt + kFwFiles,
       Setup::DropBetween},
      {"Firmware_DroppedToAtDuringOperation", dropDuring, firmware, Expect::Failure,
       modeStepFailed, "at", kEnterAt},
  };
  // clang-format on
}

// Rows by name in test names and messages.
void PrintTo(const FaultRow& row, std::ostream* out) {
  *out << row.name;
}

std::string Filled(std::string text, const std::string& placeholder, const std::string& value) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  ASSERT_TRUE(file.good()) << path;
}

std::string LastLine(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') {
    trimmed.pop_back();
  }
  const auto start = trimmed.rfind('\n');
  return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

// The device's mode as the simulator last stored it ("script" or "at").
std::string ModeOf(const test::SimProcess& sim) {
  const std::string state = sim.ReadStateFile("state.txt");
  const auto at = state.find("mode=");
  if (at == std::string::npos) {
    return "(no state)";
  }
  return state.substr(at + 5, state.find('\n', at) - at - 5);
}

class FaultTable : public testing::TestWithParam<FaultRow> {
 protected:
  void SetUp() override {
    // A configuration to send, written by the tool itself.
    configPath_ = (files_.Path() / "config.txt").string();
    const test::CliResult made = test::RunCli({"new", configPath_}, 30, scratch_.Path());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The five script files; the third larger, so a fault can strike inside it.
    fwDir_ = files_.Path() / "fw";
    std::filesystem::create_directory(fwDir_);
    const std::vector<std::pair<std::string, std::size_t>> scripts = {{"unit_f.pyo", 1000},
                                                                      {"unit_io.pyo", 1000},
                                                                      {"unit_sms.pyo", 4000},
                                                                      {"unit_gsm.pyo", 1000},
                                                                      {"unit_run.pyo", 1000}};
    for (const auto& [name, size] : scripts) {
      std::string bytes(size, '\0');
      for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + name.size()) & 0xFF);
      }
      WriteFile(fwDir_ / name, bytes);
    }
  }

  std::string Fill(const std::string& text) const {
    return Filled(Filled(text, "{config}", configPath_), "{fwdir}", fwDir_.string());
  }

  test::TempDir files_;
  test::TempDir scratch_;
  std::string configPath_;
  std::filesystem::path fwDir_;
};

TEST_P(FaultTable, OneClearMessageInTimeAndTheDeviceInItsMode) {
  const FaultRow& row = GetParam();

  test::TempDir stateDir;
  if (row.setup == Setup::BigConfig) {
    std::string big = "stato =1\r\n";
    while (big.size() < 70000) {
      big += "numeri =+390000000000,+390000000001,+390000000002,+390000000003\r\n";
    }
    WriteFile(stateDir.Path() / "config.txt", big);
  }
  // The tool is given a link to the pseudo-terminal, which the simulator
  // removes when it goes: a tool that reopens its port after a disconnect finds
  // no device, as with a pulled cable, rather than whichever simulator of
  // another test has been given the freed pseudo-terminal number meanwhile.
  test::TempDir linkDir;
  const std::string devicePath = (linkDir.Path() / "tavio-device").string();
  std::vector<std::string> simArgs = row.sim;
  simArgs.insert(simArgs.end(), {"--link", devicePath});
  test::SimProcess sim(test::SimProcess::Settings{simArgs, stateDir.Path()});
  const std::vector<std::string> device = {"--device", devicePath};

  if (row.setup == Setup::DropBetween) {
    // A first operation answered in full; then the device falls into AT mode.
    std::vector<std::string> first = {"factory-reset", "--yes"};
    first.insert(first.end(), device.begin(), device.end());
    const test::CliResult before = test::RunCli(first, 30, scratch_.Path());
    ASSERT_EQ(before.exitCode, 0) << before.err;
    ASSERT_EQ(ModeOf(sim), "at");
  }

  std::vector<std::string> args;
  for (const std::string& arg : row.cli) {
    args.push_back(Fill(arg));
  }
  args.insert(args.end(), device.begin(), device.end());
  const double allowed = Allowed(row.seconds);
  const test::CliResult run = test::RunCli(args, allowed + kHardBoundExtra, scratch_.Path());
  const std::string message = Fill(row.message);

  ASSERT_FALSE(run.killed) << "no outcome after " << run.seconds << " s: a hang";
  EXPECT_LE(run.seconds, allowed) << "the outcome came later than the time-outs and pauses allow";
  EXPECT_GE(run.seconds, row.minSeconds) << "the outcome came before the wait could have ended";
  switch (row.expect) {
    case Expect::Failure:
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, message + "\n");
      break;
    case Expect::FailureInLog:
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(LastLine(run.out), message);
      EXPECT_EQ(run.err, "");
      break;
    case Expect::Success:
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
      EXPECT_EQ(run.err, "");
      break;
  }
  if (row.expect != Expect::Success) {
    EXPECT_EQ(run.out.find("successo"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("successo"), std::string::npos) << run.err;
    // Only the firmware update prints (its log) before it fails.
    if (row.cli.front() != "firmware-update") {
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_EQ(ModeOf(sim), row.modeAfter);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<FaultRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavio
