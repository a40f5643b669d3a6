// Every command's command line as tavio-cli reads it, good and refused. No
// device is needed: a refused line exits before any port is opened, and the
// good ones here name ports where there is none, so that the open failure
// shows what was understood.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "station/StationSettings.h"
#include "tests/cli_files/CliProcess.h"
#include "tests/config/TempFolder.h"

namespace tavio {
namespace {

using testing_support::kDefaultConfigText;
using testing_support::ReplaceAll;
using testing_support::WriteBytes;

// One command line after the command's name (after the program's, for the
// program's own table).
struct LineCase {
  // The outcome chooses what the test compares besides the exit code: the start of stderr for
  // Runs, the start of stdout and an empty stderr for Helps, the whole of stderr and an empty
  // stdout for Refused.
  enum class Outcome { Runs, Helps, Refused };
  // Becomes the last part of the test's name through CaseName, so it must be letters and digits
  // that GoogleTest accepts, and unique within its table.
  const char* name;
  // Holds no command name, which lets one table serve several commands; the test puts the name in
  // front.
  std::vector<std::string> args;
  Outcome outcome;
  // Runs does not mean success: most device lines here end with 1 because the port cannot be
  // opened, and lines stopped at the modem end with 2, the same code as a refusal.
  int exitCode;
  // Runs: the start of stderr. Refused: the refusal, which stderr shows as
  // "tavio-cli COMMAND: <refusal> (usage: tavio-cli SYNOPSIS)".
  std::string err;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

// With errStart left empty the test checks the exit code alone, since every text starts with the
// empty string. Give it whenever the line is expected to fail, so that the failure is known to be
// the right one.
LineCase Runs(const char* name, std::vector<std::string> args, int exitCode,
              std::string errStart = "") {
  return {name, std::move(args), LineCase::Outcome::Runs, exitCode, std::move(errStart)};
}

// Prints the command's help on stdout, exit 0.
LineCase Helps(const char* name, std::vector<std::string> args) {
  // The err field stays empty because the test builds the expected start of the help from the
  // command's name.
  return {name, std::move(args), LineCase::Outcome::Helps, 0, ""};
}

// Takes the bare refusal, such as "missing FILE"; the test adds the program's name, the command
// and the synopsis around it, and compares the result with all of stderr.
LineCase Refused(const char* name, std::vector<std::string> args, std::string refusal) {
  return {name, std::move(args), LineCase::Outcome::Refused, 2, std::move(refusal)};
}

// A device node that does not exist, and what the tool says when it opens it.
const std::string kNoDevice = "/nonexistent/tty";
// Built from kNoDevice, so it must stay below it: strings of one file are initialised in the order
// they are defined, and the tables further down copy both.
const std::string kNoDeviceOpened = "Errore apertura porta seriale " + kNoDevice + "\n";

// The program itself: which command, and its help.
const LineCase kProgramLines[] = {
    Helps("Help", {"--help"}),
    Helps("ShortHelp", {"-h"}),
    Helps("HelpCommand", {"help"}),
    Helps("HelpCommandIgnoresTheRest", {"help", "info", "--port"}),
    Helps("HelpBeforeACommand", {"--help", "info"}),
    Refused("NoCommand", {}, "missing command"),
    Refused("UnknownCommand", {"frobnicate"}, "unknown command 'frobnicate'"),
    Refused("EmptyCommand", {""}, "unknown command ''"),
    Refused("OptionForACommand", {"-x"}, "unknown command '-x'"),
    Refused("DeviceOptionBeforeTheCommand", {"--port", "3", "info"}, "unknown command '--port'"),
};

// new, check and show FILE.
const LineCase kFileLines[] = {
    Runs("File", {"f.txt"}, 0),
    Runs("FileNamedLikeAnOptionAfterDoubleDash", {"--", "-f.txt"}, 0),
    Helps("Help", {"--help"}),
    Helps("HelpWhateverElseIsGiven", {"a.txt", "b.txt", "--force", "-h"}),
    Refused("NoFile", {}, "missing FILE"),
    Refused("EmptyFile", {""}, "missing FILE"),
    Refused("SecondFile", {"f.txt", "b.txt"}, "unexpected argument 'b.txt'"),
    Refused("UnknownOption", {"-x", "f.txt"}, "unknown option '-x'"),
    Refused("UnknownOptionAfterASecondFile", {"f.txt", "b.txt", "--force"},
            "unknown option '--force'"),
    Refused("UnknownOptionWithAValue", {"--mode=fast", "f.txt"}, "unknown option '--mode=fast'"),
    Refused("SecondFileAfterDoubleDash", {"f.txt", "--", "-b"}, "unexpected argument '-b'"),
};

// Here an unknown option is reported as an unexpected argument, in the same words as a stray name,
// whereas new, check and show say "unknown option". The lines that run check no text, as the ports
// listed depend on the machine.
const LineCase kPortsLines[] = {
    Runs("List", {}, 0),
    Runs("Probe", {"--probe"}, 0),
    Runs("ProbeTwice", {"--probe", "--probe"}, 0),
    Helps("Help", {"--help"}),
    Refused("Argument", {"COM3"}, "unexpected argument 'COM3'"),
    Refused("UnknownOption", {"--all"}, "unexpected argument '--all'"),
    Refused("DeviceOption", {"--port", "3"}, "unexpected argument '--port'"),
    Refused("FlagGivenAValue", {"--probe=often"}, "unexpected argument '--probe=often'"),
};

// One text answers a missing, empty, non-decimal, signed or out-of-range value alike. The
// provision command has its own wording, because it does not take auto.
const std::string kPortRefusal = "--port needs a port number from 1 to 255, or auto";

// The device options every device command takes, on info, which has no others.
const LineCase kInfoLines[] = {
    Runs("Device", {"--device", kNoDevice}, 1, kNoDeviceOpened),
    Runs("DeviceWithEquals", {"--device=" + kNoDevice}, 1, kNoDeviceOpened),
    Runs("PortInDecimal", {"--port", "010"}, 1, "Errore apertura porta seriale COM10\n"),
    Runs("PortWithEquals", {"--port=7"}, 1, "Errore apertura porta seriale COM7\n"),
    Runs("LaterPortWins", {"--port", "3", "--port", "auto"}, 1,
         "tavio-cli info: --port auto: no device answered in script mode\n"),
    Runs("LaterPortNumberWins", {"--port", "auto", "--port", "9"}, 1,
         "Errore apertura porta seriale COM9\n"),
    Runs("EveryOption",
         {"--device", kNoDevice, "--trace", "t.txt", "--trace-bodies", "-v", "--no-journal"}, 1,
         kNoDeviceOpened),
    Helps("Help", {"--help"}),
    Helps("HelpWinsOverARefusedValue", {"--port", "x", "--help"}),
    Refused("PortNotANumber", {"--port", "x"}, kPortRefusal),
    Refused("PortZero", {"--port", "0"}, kPortRefusal),
    Refused("PortAboveTheLast", {"--port", "256"}, kPortRefusal),
    Refused("PortInHexadecimal", {"--port", "0x10"}, kPortRefusal),
    Refused("PortWithASign", {"--port", "+3"}, kPortRefusal),
    Refused("PortWithoutValue", {"--port"}, kPortRefusal),
    Refused("PortEmpty", {"--port="}, kPortRefusal),
    Refused("PortAndDevice", {"--port", "3", "--device", "/dev/null"},
            "give --port or --device, not both"),
    Refused("DeviceAndPortAuto", {"--device", "/dev/null", "--port", "auto"},
            "give --port or --device, not both"),
    Refused("DeviceWithoutValue", {"--device"}, "--device needs a device path"),
    Refused("DeviceEmpty", {"--device", ""}, "--device needs a device path"),
    Refused("TraceWithoutValue", {"--trace"}, "--trace needs a file name"),
    Refused("TraceEmpty", {"--trace="}, "--trace needs a file name"),
    Refused("TraceBodiesWithoutTrace", {"--trace-bodies", "--device", kNoDevice},
            "--trace-bodies needs --trace FILE"),
    Refused("Yes", {"--yes", "--device", kNoDevice}, "unexpected argument '--yes'"),
    Refused("Backup", {"--backup", "copie", "--device", kNoDevice},
            "unexpected argument '--backup'"),
    Refused("Argument", {"extra", "--device", kNoDevice}, "unexpected argument 'extra'"),
    Refused("ArgumentAfterDoubleDash", {"--device", kNoDevice, "--", "x"},
            "unexpected argument 'x'"),
    Refused("FlagGivenAValue", {"--verbose=loud"}, "unexpected argument '--verbose=loud'"),
};

// An -o without its file, and a second -o, are both reported as an unexpected argument, with no
// message about a missing value. Unlike --port on info, a repeated -o does not replace the first.
const LineCase kReadConfigLines[] = {
    Runs("Printed", {"--device", kNoDevice}, 1, kNoDeviceOpened),
    Runs("IntoAFile", {"--device", kNoDevice, "-o", "out.txt"}, 1, kNoDeviceOpened),
    Helps("Help", {"--help"}),
    Refused("OutputWithoutFile", {"--device", kNoDevice, "-o"}, "unexpected argument '-o'"),
    Refused("OutputTwice", {"-o", "a.txt", "-o", "b.txt"}, "unexpected argument '-o'"),
    Refused("Argument", {"out.txt"}, "unexpected argument 'out.txt'"),
    Refused("Backup", {"--backup", "copie"}, "unexpected argument '--backup'"),
};

// In --set=numeri=3331234567 the first equals sign ends the option's name and the second parts the
// key from its value. In SetRefusedValue the first --set is accepted, and the message names just
// the key of the second, stato, since 'si' is neither 0 nor 1. That line gives no device, so the
// values are judged before one is needed.
const LineCase kSendConfigLines[] = {
    Runs("EveryOption",
         {"--device", kNoDevice, "f.txt", "--set", "codice POD=IT001E00000001",
          "--set=numeri=3331234567", "--verify", "--review", "--backup", "copie", "--yes"},
         1, kNoDeviceOpened),
    Runs("FileAfterDoubleDash", {"--device", kNoDevice, "--", "-f.txt"}, 1, kNoDeviceOpened),
    Helps("Help", {"--help"}),
    Refused("NoFile", {"--device", kNoDevice}, "missing FILE"),
    Refused("SecondFile", {"f.txt", "g.txt"}, "unexpected argument 'g.txt'"),
    Refused("UnknownOption", {"--force", "f.txt"}, "unknown option '--force'"),
    Refused("FlagGivenAValue", {"f.txt", "--verify=twice"}, "unknown option '--verify=twice'"),
    Refused("SetWithoutValue", {"f.txt", "--set"}, "--set needs KEY=VALUE"),
    Refused("SetWithoutEquals", {"f.txt", "--set", "stato"},
            "--set 'stato' is not KEY=VALUE; nothing was sent"),
    Refused("SetRefusedValue", {"f.txt", "--set", "codice POD=IT001", "--set", "stato=si"},
            "--set stato: Valore non valido: 0 (no) o 1 (sì); nothing was sent"),
    Refused("BackupWithoutFolder", {"f.txt", "--backup"}, "--backup needs a folder"),
    Refused("BackupEmpty", {"f.txt", "--backup="}, "--backup needs a folder"),
};

// Shares the "missing FILE" and "unknown option" wording of the other commands that take a file.
// The --yes that send-config accepts is unknown here.
const LineCase kDiffLines[] = {
    Runs("File", {"--device", kNoDevice, "f.txt"}, 1, kNoDeviceOpened),
    Helps("Help", {"--help"}),
    Refused("NoFile", {"--device", kNoDevice}, "missing FILE"),
    Refused("SecondFile", {"f.txt", "g.txt"}, "unexpected argument 'g.txt'"),
    Refused("UnknownOption", {"-q", "f.txt"}, "unknown option '-q'"),
    Refused("Yes", {"--yes", "f.txt"}, "unknown option '--yes'"),
};

// Takes the device options but no file and no --backup, so a file name and --backup are both
// unexpected arguments.
const LineCase kReadLogLines[] = {
    Runs("Device", {"--device", kNoDevice}, 1, kNoDeviceOpened),
    Helps("Help", {"--help"}),
    Refused("Argument", {"log.txt"}, "unexpected argument 'log.txt'"),
    Refused("Backup", {"--backup", "copie"}, "unexpected argument '--backup'"),
};

// --backup takes whatever follows it as the folder, even a word that looks like an option. In the
// last line it swallows "--device", which leaves /nonexistent/tty as a stray argument, and that is
// what the refusal names. --yes is refused here although factory-reset accepts it.
const LineCase kClearLogLines[] = {
    Runs("Backup", {"--device", kNoDevice, "--backup", "copie"}, 1, kNoDeviceOpened),
    Helps("Help", {"--help"}),
    Refused("Yes", {"--yes", "--device", kNoDevice}, "unexpected argument '--yes'"),
    Refused("BackupWithoutFolder", {"--device", kNoDevice, "--backup"}, "--backup needs a folder"),
    Refused("BackupTakesTheNextArgument", {"--backup", "--device", kNoDevice},
            "unexpected argument '" + kNoDevice + "'"),
};

// Short flags may be joined: -vy is read as -v and -y. An equals sign with nothing after it counts
// as a missing folder.
const LineCase kFactoryResetLines[] = {
    Runs("YesAndBackup", {"--device", kNoDevice, "-y", "--backup", "copie"}, 1, kNoDeviceOpened),
    Runs("ShortFlagsTogether", {"-vy", "--device", kNoDevice}, 1, kNoDeviceOpened),
    Helps("Help", {"--help"}),
    Refused("Argument", {"--yes", "all"}, "unexpected argument 'all'"),
    Refused("BackupEmpty", {"--yes", "--backup="}, "--backup needs a folder"),
};

// The text names the lower limit alone. The upper one is pinned by two lines of the table: 1000000
// is accepted and 1000001 refused.
const std::string kPassesRefusal = "--passes needs a number of passes from 1";

// The two ways of leaving out the value differ: "--passes=" gets the message about the number of
// passes, while a final "--passes" is an unexpected argument. Help is given even when a refused
// value stands before it.
const LineCase kStatusLines[] = {
    Runs("PassesAndCsv", {"--device", kNoDevice, "--passes", "5", "--csv"}, 1, kNoDeviceOpened),
    Runs("MostPassesWithEquals", {"--device", kNoDevice, "--passes=1000000"}, 1, kNoDeviceOpened),
    Helps("Help", {"--help"}),
    Helps("HelpWinsOverARefusedValue", {"--passes", "0", "--help"}),
    Refused("PassesZero", {"--passes", "0"}, kPassesRefusal),
    Refused("PassesAboveTheMost", {"--passes", "1000001"}, kPassesRefusal),
    Refused("PassesNotANumber", {"--passes", "tre"}, kPassesRefusal),
    Refused("PassesEmpty", {"--passes="}, kPassesRefusal),
    Refused("PassesWithoutValue", {"--passes"}, "unexpected argument '--passes'"),
    Refused("Argument", {"--csv", "out.csv"}, "unexpected argument 'out.csv'"),
};

// The same text answers no action, an unknown one, two of them and an unknown option, so the lines
// below differ in their input and not in what they expect.
const std::string kRelayRefusal = "give distacco or ripristino";

// The action may stand before or after the device options; the first two lines try one order each.
const LineCase kRelayLines[] = {
    Runs("Distacco", {"--device", kNoDevice, "distacco"}, 1, kNoDeviceOpened),
    Runs("Ripristino", {"ripristino", "--device", kNoDevice}, 1, kNoDeviceOpened),
    Helps("Help", {"--help"}),
    Refused("NoAction", {"--device", kNoDevice}, kRelayRefusal),
    Refused("UnknownAction", {"accendi"}, kRelayRefusal),
    Refused("TwoActions", {"distacco", "ripristino"}, kRelayRefusal),
    Refused("UnknownOption", {"--force", "distacco"}, kRelayRefusal),
};

// A --dir without a folder has no message of its own. It is reported as an unexpected argument
// exactly as typed, so the empty form keeps its equals sign: '--dir='.
const LineCase kFirmwareUpdateLines[] = {
    Runs("EveryOption", {"--device", kNoDevice, "--dir", ".", "--yes", "--backup", "copie"}, 1,
         kNoDeviceOpened),
    Runs("DirWithEquals", {"--device", kNoDevice, "--dir=.", "--yes"}, 1, kNoDeviceOpened),
    Helps("Help", {"--help"}),
    Refused("DirWithoutFolder", {"--yes", "--dir"}, "unexpected argument '--dir'"),
    Refused("DirEmpty", {"--yes", "--dir="}, "unexpected argument '--dir='"),
    Refused("Argument", {"--yes", "fw"}, "unexpected argument 'fw'"),
};

// "--NAME needs a number from MIN to MAX", from the station's own limits.
std::string NeedsNumber(const std::string& option, SettingRange range) {
  // Both ends are meant as inclusive: the table below accepts kSignalSecondsRange.max and
  // kMinSignalRange.min, and refuses each max + 1. Taking the numbers from the range keeps the
  // expected text in step when a limit changes.
  return option + " needs a number from " + std::to_string(range.min) + " to " +
         std::to_string(range.max);
}

// The provision command line: the three files first, then `rest`.
std::vector<std::string> WithFiles(std::vector<std::string> rest) {
  // SetUp writes u.csv and b.txt, so a line that should run gets past its input files and reaches
  // the port. It does not write r.csv, the report's path.
  std::vector<std::string> args{"--units", "u.csv", "--base", "b.txt", "--report", "r.csv"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// Expected when any of the three is left out, as NoReport shows with just one missing. An option
// given with an empty value is told apart and gets "needs a path" instead.
const std::string kFilesRefusal = "give --units FILE, --base FILE and --report FILE";
// Each of the two options given alone gets this text, whichever is the missing one.
const std::string kTogetherRefusal = "give --firmware DIR and --firmware-version TEXT together";
// The port's name is appended in the table. As the lines that use it compare the start of stderr,
// whatever follows the name is left unchecked.
const std::string kCannotOpen = "tavio-cli provision: impossibile aprire ";

// Here --port and --device can be mixed and repeated, and the first one given is the first to
// fail: "--port 010" before --device reports COM10, read as decimal ten. A number becomes its COM
// name before duplicates are sought, so port 3 and device COM3 are the same port given twice.
// Values at and just above a limit come from the station's ranges, so the lines follow a change
// there.
const LineCase kProvisionLines[] = {
    Runs("OneDevice", WithFiles({"--device", kNoDevice, "--once"}), 1, kCannotOpen + kNoDevice),
    Runs("PortsInTheOrderGiven", WithFiles({"--port", "010", "--device", kNoDevice}), 1,
         kCannotOpen + "COM10"),
    Runs("EveryOption",
         WithFiles({"--device",
                    kNoDevice,
                    "--port=4",
                    "--pod",
                    "IT001E00000001",
                    "--signal-seconds",
                    std::to_string(kSignalSecondsRange.max),
                    "--min-signal",
                    std::to_string(kMinSignalRange.min),
                    "--firmware",
                    "fw",
                    "--firmware-version",
                    "1.11",
                    "--backup",
                    "copie",
                    "--pdf",
                    "pdf",
                    "--labels",
                    "etichette.pdf",
                    "-v",
                    "--no-journal",
                    "--once"}),
         1, kCannotOpen + kNoDevice),
    Helps("Help", {"--help"}),
    Refused("NoFiles", {"--device", kNoDevice}, kFilesRefusal),
    Refused("NoReport", {"--units", "u.csv", "--base", "b.txt", "--device", kNoDevice},
            kFilesRefusal),
    Refused("UnitsEmpty", {"--units", "", "--base", "b.txt", "--report", "r.csv"},
            "--units needs a path"),
    Refused("NoPort", WithFiles({}), "give at least one --port N or --device PATH"),
    Refused("DeviceGivenTwice", WithFiles({"--device", "/dev/ttyX", "--device", "/dev/ttyX"}),
            "the port /dev/ttyX is given twice"),
    Refused("PortNumberAndItsName", WithFiles({"--port", "3", "--device", "COM3"}),
            "the port COM3 is given twice"),
    Refused("PortZero", WithFiles({"--port", "0"}), "--port needs a number from 1 to 255"),
    Refused("PortAuto", WithFiles({"--port", "auto"}), "--port needs a number from 1 to 255"),
    Refused("DeviceEmpty", WithFiles({"--device="}), "--device needs a device path"),
    Refused("FirmwareWithoutVersion", WithFiles({"--device", kNoDevice, "--firmware", "fw"}),
            kTogetherRefusal),
    Refused("VersionWithoutFirmware",
            WithFiles({"--device", kNoDevice, "--firmware-version", "1.11"}), kTogetherRefusal),
    Refused("SignalSecondsAboveTheRange",
            WithFiles({"--device", kNoDevice, "--signal-seconds",
                       std::to_string(kSignalSecondsRange.max + 1)}),
            NeedsNumber("--signal-seconds", kSignalSecondsRange)),
    Refused("SignalSecondsNotANumber",
            WithFiles({"--device", kNoDevice, "--signal-seconds", "due"}),
            NeedsNumber("--signal-seconds", kSignalSecondsRange)),
    Refused(
        "MinSignalAboveTheRange",
        WithFiles({"--device", kNoDevice, "--min-signal", std::to_string(kMinSignalRange.max + 1)}),
        NeedsNumber("--min-signal", kMinSignalRange)),
    Refused("MinSignalWithoutValue", WithFiles({"--device", kNoDevice, "--min-signal"}),
            NeedsNumber("--min-signal", kMinSignalRange)),
    Refused("PodEmpty", WithFiles({"--device", kNoDevice, "--pod", ""}), "--pod needs a POD code"),
    Refused("UnknownOption", WithFiles({"--device", kNoDevice, "--speed=fast"}),
            "unexpected argument '--speed=fast'"),
    Refused("Argument", WithFiles({"--device", kNoDevice, "oggi"}), "unexpected argument 'oggi'"),
};

// provision with "Prova SMS": the modem is read before any unit port opens.
const LineCase kProvisionSmsLines[] = {
    Runs("ModemNotThere", WithFiles({"--device", kNoDevice, "--sms-modem", "/nonexistent/modem"}),
         2, "Errore apertura porta seriale del modem /nonexistent/modem\n"),
    Runs("ModemOnAUnitsPort", WithFiles({"--port", "4", "--sms-modem", "COM4"}), 2,
         "tavio-cli provision: il modem e un Tavio sono sulla stessa porta COM4; nulla è stato "
         "inviato\n"),
    Refused("TimeoutWithoutModem", WithFiles({"--device", kNoDevice, "--sms-timeout", "30"}),
            "--sms-timeout needs --sms-modem PORT"),
    Refused("ModemEmpty", WithFiles({"--device", kNoDevice, "--sms-modem="}),
            "--sms-modem needs the modem's port (N, COMN or a device path)"),
};

// sms-test: the modem's port, the wait, and the device options.
const std::string kNoModem = "/nonexistent/modem";
// Differs from kNoDeviceOpened by "del modem", which lets a test tell which of the two ports
// failed first.
const std::string kNoModemOpened = "Errore apertura porta seriale del modem " + kNoModem + "\n";
// The lines that run exit with 2, like refusals, but their message has no usage part, so they must
// be Runs. ModemPath names a modem and a device that are both absent and expects the modem's error
// first, which pins the order of opening. A bare 7 is reported as COM7. A modem on the device's
// own port is refused, whether given as a number or as a path.
const LineCase kSmsTestLines[] = {
    Runs("ModemPath", {"--sms-modem", kNoModem, "--device", kNoDevice}, 2, kNoModemOpened),
    Runs("ModemNumber", {"--sms-modem", "7"}, 2, "Errore apertura porta seriale del modem COM7\n"),
    Runs("ModemComName", {"--sms-modem", "COM12"}, 2,
         "Errore apertura porta seriale del modem COM12\n"),
    Runs("EveryOption",
         {"--sms-modem", kNoModem, "--sms-timeout", "30", "--sms-centre", "+393359609600",
          "--sms-number", "3401234567", "--port", "3", "--no-journal"},
         2, kNoModemOpened),
    Helps("Help", {"--help"}),
    Refused("NoModem", {"--device", kNoDevice}, "give --sms-modem PORT, the port of the GSM modem"),
    Refused("ModemEmpty", {"--sms-modem="},
            "--sms-modem needs the modem's port (N, COMN or a device path)"),
    Refused("TimeoutZero", {"--sms-modem", kNoModem, "--sms-timeout", "0"},
            "--sms-timeout needs a number of seconds from 1 to 3600"),
    Refused("TimeoutNotANumber", {"--sms-modem", kNoModem, "--sms-timeout", "2m"},
            "--sms-timeout needs a number of seconds from 1 to 3600"),
    Refused("ModemOnTheDevicesPort", {"--sms-modem", "3", "--port", "3"},
            "the modem and the device are on the same port"),
    Refused("ModemOnTheDevicesPath", {"--sms-modem", kNoDevice, "--device", kNoDevice},
            "the modem and the device are on the same port"),
};

// The parameter pairs a command's name with one line of its table, so each line is a test of its
// own with its own fixture. The name is empty for the program's own table.
class CliCommandLine : public CliProcessTest,
                       public testing::WithParamInterface<std::tuple<std::string, LineCase>> {
 protected:
  // Lays out the input files that the tables name, before each test. b.txt serves both as a second
  // FILE and as provision's --base, and -f.txt is for the lines with a double dash. Names such as
  // g.txt are left out, as their lines are refused anyway.
  void SetUp() override {
    // Turns each CR LF of the text into CR CR LF, the line end that the new command writes.
    const std::string file = ReplaceAll(kDefaultConfigText, "\r\n", "\r\r\n");
    WriteBytes(Folder() / "f.txt", file);
    WriteBytes(Folder() / "-f.txt", file);
    WriteBytes(Folder() / "b.txt", file);
    // A heading and one unit, whose code is the one that provision's EveryOption line gives to
    // --pod.
    WriteBytes(Folder() / "u.csv", "codice POD\nIT001E00000001\n");
  }

  // The command's synopsis, as its help gives it.
  std::string Synopsis(const std::string& command) const {
    // Runs the tool a second time to get the synopsis from its help. A refusal is thus checked
    // against the help itself, and rewording a synopsis needs no change here.
    const std::string help = Run({command, "--help"}).out;
    constexpr std::string_view kUsage = "usage: tavio-cli ";
    // If the help does not open as expected, nothing is cut off its front, and the odd text shows
    // up in the comparison.
    const std::size_t start = help.starts_with(kUsage) ? kUsage.size() : 0;
    // The synopsis ends at the first blank line, so one that spans several lines is kept whole.
    // For "usage: tavio-cli new FILE\n\n" the start is 17 and the blank line is at 25, which
    // leaves the 8 characters "new FILE". Without a blank line the count is larger than the text
    // and substr stops at its end.
    return help.substr(start, help.find("\n\n") - start);
  }
};

// Runs the tool once with the line, checks the exit code, then compares its output as the outcome
// asks. A refused line of a command runs the tool again for its synopsis.
TEST_P(CliCommandLine, ExitsAndSaysWhatItUnderstood) {
  const auto& [command, line] = GetParam();
  std::vector<std::string> args;
  // Nothing is added for the program's own table. An empty string would be an argument in its own
  // right, which is the separate case EmptyCommand.
  if (!command.empty()) {
    args.push_back(command);
  }
  args.insert(args.end(), line.args.begin(), line.args.end());
  const CliOutcome outcome = Run(args);
  // Checked for every outcome, with stderr in the message because it usually tells why the code
  // differs.
  EXPECT_EQ(outcome.exitCode, line.exitCode) << outcome.err;
  switch (line.outcome) {
    case LineCase::Outcome::Runs:
      // Just the start is compared, so a line may print more after the expected text.
      EXPECT_TRUE(outcome.err.starts_with(line.err)) << outcome.err;
      break;
    case LineCase::Outcome::Helps:
      // The space after the command's name makes sure the whole name was matched, and not the
      // beginning of a longer one.
      EXPECT_TRUE(outcome.out.starts_with(command.empty() ? "usage: tavio-cli COMMAND [ARGS...]\n"
                                                          : "usage: tavio-cli " + command + " "))
          << outcome.out;
      EXPECT_EQ(outcome.err, "");
      break;
    case LineCase::Outcome::Refused:
      // Compared whole, line end included, so a second message or a missing synopsis fails.
      // Without a command there is no synopsis to show, and the text points to the program's help
      // instead.
      EXPECT_EQ(outcome.err, command.empty()
                                 ? "tavio-cli: " + line.err + " (try 'tavio-cli --help')\n"
                                 : "tavio-cli " + command + ": " + line.err +
                                       " (usage: tavio-cli " + Synopsis(command) + ")\n");
      // A refusal must leave stdout empty, so that a script reading it does not take an error for
      // data.
      EXPECT_EQ(outcome.out, "");
      break;
  }
}

// Gives names such as Info/CliCommandLine.ExitsAndSaysWhatItUnderstood/PortZero. Without it
// GoogleTest would number the cases, and a filter would shift whenever a line is added.
std::string CaseName(const testing::TestParamInfo<CliCommandLine::ParamType>& info) {
  return std::get<1>(info.param).name;
}

// Combines one command with each line of a table, so there are as many tests as lines. The suite
// name is the prefix of the test names and must differ at each use, even for the same command.
#define TAVIO_COMMAND_LINES(suite, command, table) \
  INSTANTIATE_TEST_SUITE_P(                        \
      suite, CliCommandLine,                       \
      testing::Combine(testing::Values(std::string(command)), testing::ValuesIn(table)), CaseName)

// The empty command marks the program's own table; the test then passes the arguments as they
// stand.
TAVIO_COMMAND_LINES(Program, "", kProgramLines);
// The same table is used for new, check and show, so a line added to it must hold for all three.
TAVIO_COMMAND_LINES(New, "new", kFileLines);
TAVIO_COMMAND_LINES(Check, "check", kFileLines);
TAVIO_COMMAND_LINES(Show, "show", kFileLines);
TAVIO_COMMAND_LINES(Ports, "ports", kPortsLines);
TAVIO_COMMAND_LINES(Info, "info", kInfoLines);
TAVIO_COMMAND_LINES(ReadConfig, "read-config", kReadConfigLines);
TAVIO_COMMAND_LINES(SendConfig, "send-config", kSendConfigLines);
TAVIO_COMMAND_LINES(Diff, "diff", kDiffLines);
TAVIO_COMMAND_LINES(ReadLog, "read-log", kReadLogLines);
TAVIO_COMMAND_LINES(ClearLog, "clear-log", kClearLogLines);
TAVIO_COMMAND_LINES(FactoryReset, "factory-reset", kFactoryResetLines);
TAVIO_COMMAND_LINES(Status, "status", kStatusLines);
TAVIO_COMMAND_LINES(Relay, "relay", kRelayLines);
TAVIO_COMMAND_LINES(FirmwareUpdate, "firmware-update", kFirmwareUpdateLines);
TAVIO_COMMAND_LINES(Provision, "provision", kProvisionLines);
// A second table for provision, under its own suite name because Provision is already used.
TAVIO_COMMAND_LINES(ProvisionSms, "provision", kProvisionSmsLines);
TAVIO_COMMAND_LINES(SmsTest, "sms-test", kSmsTestLines);

// The station's defaults in the help are those the station takes.
using CliHelp = CliProcessTest;

// The numbers are taken from the station's constants, so changing a default there without the help
// following it fails here.
TEST_F(CliHelp, ProvisionGivesTheStationsDefaults) {
  const CliOutcome help = Run({"provision", "--help"});
  EXPECT_NE(help.out.find("(default " + std::to_string(kDefaultSignalSeconds) + ", 0 skips it)\n"),
            std::string::npos)
      << help.out;
  // The word before the parenthesis is part of the search, so that another option's default with
  // the same number cannot satisfy it.
  EXPECT_NE(help.out.find("passes (default " + std::to_string(kDefaultMinSignal) + ")\n"),
            std::string::npos)
      << help.out;
}

}  // namespace
}  // namespace tavio
