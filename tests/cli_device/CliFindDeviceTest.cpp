// Finding the device among the ports: `ports --probe`, `--port auto`, and
// the adapter that moved to another COM number, against a ports folder with
// simulators, a silent pseudo-terminal and a dangling link behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ToolSettings.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// The environment set here reaches both sides: the tavio-cli process inherits it through the
// shell, and the test's own calls to the settings functions read it directly. Both therefore see
// the same ports folder and the same stored settings, apart from those of the user.
class FindDevice : public ::testing::Test {
 protected:
  CliResult Run(const std::vector<std::string>& args) { return RunCli(args, scratch.Path()); }

  // A simulator registered as COM`com`, with `args` of its own.
  SimProcess Sim(int com, std::vector<std::string> args = {}) {
    // The fixed options go after the test's own. The returned simulator must be kept in a
    // variable, as the port answers only while the object lives.
    args.insert(args.end(), {"--fast", "--com", std::to_string(com), "--ports-dir", Ports()});
    return SimProcess(args);
  }
  void LinkPort(int com, const fs::path& target) {
    // The target need not exist: a link to a missing path stands for a port whose adapter was
    // pulled out.
    fs::create_symlink(target, ports / ("com" + std::to_string(com)));
  }
  std::string Ports() const { return ports.string(); }

  TempDir scratch{"tavio-find-device"};
  // Members are initialized in the order they are declared, so the folder exists and the paths are
  // set before the ScopedEnv members below take their c_str(). Keep the paths above them.
  fs::path ports = [this] {
    fs::create_directories(scratch.Path() / "ports");
    return scratch.Path() / "ports";
  }();
  fs::path config = scratch.Path() / "xdg";
  ScopedEnv portsDir{"TAVIO_PORTS_DIR", ports.c_str()};
  ScopedEnv portsAuto{"TAVIO_PORTS_AUTO", "0"};
  ScopedEnv configHome{"XDG_CONFIG_HOME", config.c_str()};
};

// Four ports give the four kinds of answer: script, at, noise and silent. The dangling COM11 does
// not appear in the list at all.
TEST_F(FindDevice, ProbeTellsEachPortsAnswerAndSendsOnlyVivo) {
  SimProcess script = Sim(2);
  SimProcess atMode = Sim(5, {"--at-mode"});
  SimProcess noisy = Sim(7, {"--garbage", "vivo"});
  PseudoTerminal silent;
  ASSERT_TRUE(silent.IsOpen());
  LinkPort(9, silent.DevicePath());
  LinkPort(11, scratch.Path() / "unplugged");

  const auto start = std::chrono::steady_clock::now();
  const CliResult result = Run({"ports", "--probe"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "COM2 script " + script.DevicePath() + ": Tavio in modalità Script\n" + "COM5 at " +
                atMode.DevicePath() +
                ": modulo in modalità AT (Tavio con lo script fermo, o un altro modem)\n" +
                "COM7 noise " + noisy.DevicePath() + ": risposta non riconosciuta\n" +
                "COM9 silent " + silent.DevicePath() + ": nessuna risposta\n");
  EXPECT_EQ(result.err, "");
  // The pseudo-terminal records what it receives, so this proves that the probe sent one command
  // and did not repeat it after the time-out.
  EXPECT_EQ(silent.Written(), "vivo\r");
  // Side by side: about one time-out of a second for all of them, not four.
  EXPECT_LT(seconds, 3.0);

  // The probe changed nothing: the device in AT mode stays there.
  EXPECT_NE(atMode.ReadStateFile("state.txt").find("mode=at"), std::string::npos);
}

// Neither the silent COM1 nor COM3 in AT mode counts as a match, so COM6 is the only candidate
// although it has the highest number.
TEST_F(FindDevice, PortAutoUsesTheOnePortInScriptMode) {
  SimProcess atMode = Sim(3, {"--at-mode"});
  SimProcess script = Sim(6);
  PseudoTerminal silent;
  LinkPort(1, silent.DevicePath());

  const CliResult result = Run({"info", "--port", "auto"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "Versione firmware: Tavio FW 1.11 (sim)\nNumero telefono SIM: +393330000000\n");
  // The device in AT mode was asked "vivo" only; nothing started its script.
  EXPECT_NE(atMode.ReadStateFile("state.txt").find("mode=at"), std::string::npos);
}

// The first run sees only COM4, in AT mode, and finds no candidate. Two simulators in script mode
// are then added, and the choice becomes ambiguous. Both refusals list what each port answered, so
// the operator can choose.
TEST_F(FindDevice, PortAutoRefusesWhenNoneOrSeveralAnswer) {
  SimProcess atMode = Sim(4, {"--at-mode"});
  {
    const CliResult none = Run({"info", "--port=auto"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err,
              "tavio-cli info: --port auto: no device answered in script mode\n"
              "  COM4 at " +
                  atMode.DevicePath() +
                  ": modulo in modalità AT (Tavio con lo script fermo, o un altro "
                  "modem)\n");
  }
  SimProcess first = Sim(2);
  SimProcess second = Sim(8);
  // A command that destroys data is used on purpose: if the tool picked a port anyway, one of the
  // logs would be emptied.
  const CliResult several = Run({"clear-log", "--port", "auto"});
  EXPECT_EQ(several.exitCode, 1);
  EXPECT_EQ(several.out, "");
  EXPECT_EQ(several.err,
            "tavio-cli clear-log: --port auto: the device answered on several ports; give --port "
            "N\n  COM2 script " +
                first.DevicePath() + ": Tavio in modalità Script\n  COM4 at " +
                atMode.DevicePath() +
                ": modulo in modalità AT (Tavio con lo script fermo, o un altro modem)\n  COM8 "
                "script " +
                second.DevicePath() + ": Tavio in modalità Script\n");
  // Neither device was sent anything but "vivo": both logs as they were.
  EXPECT_EQ(first.ReadStateFile("log.txt"), second.ReadStateFile("log.txt"));
  // Two emptied logs would also be equal, so the comparison above needs this check to mean
  // anything.
  EXPECT_NE(first.ReadStateFile("log.txt"), "");
}

TEST_F(FindDevice, PortAutoWithNoPortAtAll) {
  const CliResult result = Run({"info", "--port", "auto"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "tavio-cli info: --port auto: no device answered in script mode\n"
            "  (no COM port found)\n");
  // Naming a device in two ways is a usage error, code 2, unlike the search that found nothing,
  // code 1.
  EXPECT_EQ(Run({"info", "--port", "auto", "--device", "/dev/null"}).exitCode, 2);
}

// COM4 is stored but its link leads nowhere, while the adapter stored with it is now the one
// behind COM9. The tool names the new port and still fails, leaving the choice to the operator.
TEST_F(FindDevice, StoredPortGoneTellsWhereTheAdapterIsNowAndDoesNotSwitch) {
  SimProcess moved = Sim(9);
  LinkPort(4, scratch.Path() / "unplugged");
  // Written by the test process itself; the tool reads the same settings through XDG_CONFIG_HOME.
  ASSERT_TRUE(WriteSerialPortSetting(4));
  ASSERT_TRUE(WriteSerialPortAdapterSetting("dev:" + moved.DevicePath()));

  const CliResult result = Run({"info"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("Errore apertura porta seriale COM4\n")) << result.err;
  EXPECT_TRUE(result.err.ends_with("L'adattatore usato l'ultima volta su COM4 (" +
                                   moved.DevicePath() +
                                   ") ora è su COM9: usare --port 9 o "
                                   "sceglierlo nel programma.\n"))
      << result.err;
  // The stored port is still 4: the hint must not change the setting.
  EXPECT_EQ(ReadSerialPortSetting(), 4);

  // An explicit --port is the operator's choice: no hint.
  const CliResult explicitPort = Run({"info", "--port", "4"});
  EXPECT_EQ(explicitPort.err.find("L'adattatore"), std::string::npos) << explicitPort.err;
}

}  // namespace
}  // namespace tavio::test
