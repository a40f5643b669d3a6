// tavio-sim's options: its command line, a units file's line, the refusals
// and their exit, and the --help text and man page that describe them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/Server.h"
#include "sim/SimOptions.h"
#include "tests/support/FileText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace tavio::sim {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Options of the port and the process: the command line's only.
const std::vector<std::string> kCommandLineOnly = {
    "--help", "-h", "--state", "--ports-dir", "--com", "--link", "--received", "--fast", "--paced",
    "--body-timeout", "--exit-with-parent", "--units",
    // The SMS network's folder and the modem's options.
    "--sms-net", "--modem", "--modem-number", "--service-centre", "--no-service-centre",
    "--registration", "--sim-pin", "--no-own-number", "--net-delay", "--net-delay-on", "--net-lose",
    "--net-duplicate", "--net-reorder", "--refuse-send", "--stray", "--stored"};

// The blank-separated words of `text`.
Args Words(std::string_view text) {
  Args words;
  while (!text.empty()) {
    const std::size_t blank = std::min(text.find(' '), text.size());
    words.emplace_back(text.substr(0, blank));
    text.remove_prefix(std::min(blank + 1, text.size()));
  }
  return words;
}

// Each case's test is named by the case.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// --- The command line, parsed in this process --------------------------------

struct AcceptedCase {
  const char* name;
  Args args;
  const char* portsEnv;           // $TAVIO_PORTS_DIR; nullptr: unset
  void (*expect)(SimOptions& o);  // the defaults changed as the options should
};

class CommandLineAccepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(CommandLineAccepted, SetsWhatItsOptionsSayAndNothingElse) {
  const AcceptedCase& c = GetParam();
  test::ScopedEnv ports("TAVIO_PORTS_DIR", c.portsEnv);
  const ParsedOptions parsed = ParseSimOptions(c.args);
  EXPECT_EQ(parsed.error, "");
  EXPECT_FALSE(parsed.showHelp);
  SimOptions expected;
  c.expect(expected);
  EXPECT_TRUE(parsed.options == expected) << testing::PrintToString(c.args);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, CommandLineAccepted,
    testing::Values(
        AcceptedCase{"NothingGivenKeepsTheDefaults", {}, nullptr, [](SimOptions&) {}},
        AcceptedCase{
            "EveryOptionSetsItsOwnField",
            Words("--com 5 --ports-dir /ports --link /tmp/link --state /state --input -3 "
                  "--output 1 --operator Rete --csq 20,1 --csq-vary 0 --csq-values 3,99 "
                  "--firmware FW2 --firmware-after-update FW3 --number +39001 "
                  "--log-bytes 70000 --config base.txt --pod IT001 --keep-pod "
                  "--units units.txt --gap 0 --unplug-after-vivo 2 "
                  "--unplug-after-ms 900 --unplug-after 40 --unplug-at config:2 --echo --at-mode "
                  "--drop-to-at 3 --no-reply vivo --no-reply-once log --error config "
                  "--garbage cops --dribble csq:20 --unsolicited 100 --delay 7 "
                  "--delay-on cops=2000 --received in.txt --fast --disconnect-after 50 "
                  "--body-error --store-altered config.txt --body-timeout 300 "
                  "--exit-with-parent"),
            nullptr,
            [](SimOptions& o) {
              o.comPort = 5;
              o.portsDir = "/ports";
              o.linkPath = "/tmp/link";
              o.stateDir = "/state";
              o.input = -3;
              o.output = 1;
              o.operatorName = "Rete";
              o.csq = "20,1";
              o.csqVaryMs = 0;
              o.csqWalk = {3, 99};
              o.firmware = "FW2";
              o.firmwareAfterUpdate = "FW3";
              o.number = "+39001";
              o.logBytes = 70000;
              o.configFile = "base.txt";
              o.podCode = "IT001";
              o.keepPod = true;
              o.unitsFile = "units.txt";
              o.gapMs = 0;
              o.unplugAfterVivo = 2;
              o.unplugAfterMs = 900;
              o.unplugAfterBodyBytes = 40;
              o.unplugAtCommand = {"CONFIG", 2};
              o.echo = true;
              o.startInAtMode = true;
              o.dropToAtAfter = 3;
              o.noReply = {"VIVO"};
              o.noReplyOnce = {"LOG"};
              o.errorReply = {"CONFIG"};
              o.garbageReply = {"COPS"};
              o.dribble = {{"CSQ", 20}};
              o.unsolicitedMs = 100;
              o.replyDelayMs = 7;
              o.commandDelayMs = {{"COPS", 2000}};
              o.receivedFile = "in.txt";
              o.paced = false;
              o.disconnectAfterBodyBytes = 50;
              o.bodyError = true;
              o.storeAltered = {"config.txt"};
              o.bodyTimeoutMs = 300;
              o.exitWithParent = true;
            }},
        AcceptedCase{
            "ValuesAfterAnEqualsSign",
            {"--com=5", "--ports-dir=/p", "--operator=Rete Prova", "--delay-on=AT#wscript=40"},
            nullptr,
            [](SimOptions& o) {
              o.comPort = 5;
              o.portsDir = "/p";
              o.operatorName = "Rete Prova";
              o.commandDelayMs = {{"AT#WSCRIPT", 40}};
            }},
        AcceptedCase{"AnEqualsSignAloneGivesAnEmptyValue",
                     {"--state=", "--operator=", "--echo"},
                     nullptr,
                     [](SimOptions& o) {
                       o.operatorName = "";
                       o.echo = true;
                     }},
        AcceptedCase{"NumbersAreDecimalAndMayBeNegative",
                     {"--com", "010", "--input", "-5", "--output=-1000"},
                     "/p",
                     [](SimOptions& o) {
                       o.portsDir = "/p";
                       o.comPort = 10;
                       o.input = -5;
                       o.output = -1000;
                     }},
        AcceptedCase{"TheLastOfAnOptionGivenTwiceWins",
                     {"--com", "3", "--fast", "--csq-values", "1,2", "--com", "4", "--paced",
                      "--csq-values", "7"},
                     "/p",
                     [](SimOptions& o) {
                       o.portsDir = "/p";
                       o.comPort = 4;
                       o.paced = true;
                       o.csqWalk = {7};
                     }},
        AcceptedCase{"FastAfterPacedWins",
                     {"--paced", "--fast"},
                     nullptr,
                     [](SimOptions& o) { o.paced = false; }},
        AcceptedCase{"CommandsGatherByTheirNameInAnyCase",
                     {"--no-reply", "cops", "--no-reply=CSQ=1", "--no-reply", "COPS", "--dribble",
                      "log:50", "--dribble", "LOG", "--store-altered", "Config.txt"},
                     nullptr,
                     [](SimOptions& o) {
                       o.noReply = {"COPS", "CSQ"};
                       o.dribble = {{"LOG", kDefaultDribbleMs}};
                       o.storeAltered = {"Config.txt"};
                     }},
        AcceptedCase{"AValueGivenAFlagIsLetGo",
                     {"--echo=0", "--fast=false"},
                     nullptr,
                     [](SimOptions& o) {
                       o.echo = true;
                       o.paced = false;
                     }},
        AcceptedCase{"ThePortsFolderComesFromTheEnvironment",
                     {"--com", "2"},
                     "/env-ports",
                     [](SimOptions& o) {
                       o.comPort = 2;
                       o.portsDir = "/env-ports";
                     }},
        AcceptedCase{"AGivenPortsFolderGoesBeforeTheEnvironment",
                     {"--ports-dir", "/given", "--com", "2"},
                     "/env-ports",
                     [](SimOptions& o) {
                       o.comPort = 2;
                       o.portsDir = "/given";
                     }}),
    CaseName<AcceptedCase>);

struct RefusedCase {
  const char* name;
  Args args;
  const char* portsEnv;  // $TAVIO_PORTS_DIR; nullptr: unset
  const char* error;
  bool suggestsHelp;
};

class CommandLineRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(CommandLineRefused, TellsTheFirstFault) {
  const RefusedCase& c = GetParam();
  test::ScopedEnv ports("TAVIO_PORTS_DIR", c.portsEnv);
  const ParsedOptions parsed = ParseSimOptions(c.args);
  EXPECT_EQ(parsed.error, c.error);
  EXPECT_EQ(parsed.suggestHelp, c.suggestsHelp);
  EXPECT_FALSE(parsed.showHelp);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, CommandLineRefused,
    testing::Values(
        RefusedCase{"ValueMissingAtTheEnd",
                    {"--echo", "--com"},
                    nullptr,
                    "option --com needs a value",
                    true},
        RefusedCase{"NumberInHex",
                    {"--com", "0x10"},
                    nullptr,
                    "option --com: '0x10' is not a number from 1 to 32",
                    true},
        RefusedCase{"NumberWithAUnit",
                    {"--delay", "5ms"},
                    nullptr,
                    "option --delay: '5ms' is not a number from 0 to 600000",
                    true},
        RefusedCase{"NumberBelowItsRange",
                    {"--unsolicited", "0"},
                    nullptr,
                    "option --unsolicited: '0' is not a number from 1 to 3600000",
                    true},
        RefusedCase{"NumberAboveItsRange",
                    {"--log-bytes", "16777217"},
                    nullptr,
                    "option --log-bytes: '16777217' is not a number from 0 to 16777216",
                    true},
        RefusedCase{"NegativeNumberBelowItsRange",
                    {"--input", "-1001"},
                    nullptr,
                    "option --input: '-1001' is not a number from -1000 to 1000",
                    true},
        RefusedCase{"EmptyNumber",
                    {"--gap="},
                    nullptr,
                    "option --gap: '' is not a number from 0 to 3600000",
                    true},
        RefusedCase{"DelayOnWithoutMilliseconds",
                    {"--delay-on", "cops"},
                    nullptr,
                    "option --delay-on: 'cops' is not CMD=MS with MS a number of milliseconds up "
                    "to 600000",
                    true},
        RefusedCase{"DribbleOfNoTime",
                    {"--dribble", "log:0"},
                    nullptr,
                    "option --dribble: 'log:0' is not CMD or CMD:MS with MS a number from 1 to "
                    "600000",
                    true},
        RefusedCase{"CsqValuesWithAnEmptyOne",
                    {"--csq-values", "3,,4"},
                    nullptr,
                    "option --csq-values: '3,,4' is not a comma-separated list of numbers from 0 "
                    "to 99",
                    true},
        RefusedCase{
            "UnknownOption", {"--echo", "--bogus=4"}, nullptr, "unknown option '--bogus=4'", true},
        RefusedCase{"StrayWord", {"--echo", "stray"}, nullptr, "unknown option 'stray'", true},
        RefusedCase{"DoubleDash", {"--", "--echo"}, nullptr, "unknown option '--'", true},
        RefusedCase{"UnknownOptionBeforeAFaultyValue",
                    {"--bogus", "--com", "x"},
                    nullptr,
                    "unknown option '--bogus'",
                    true},
        RefusedCase{"FaultyValueBeforeAnUnknownOption",
                    {"--com", "x", "--bogus"},
                    nullptr,
                    "option --com: 'x' is not a number from 1 to 32",
                    true},
        RefusedCase{"FirstOfTwoFaultyValues",
                    {"--gap", "-1", "--com", "x"},
                    nullptr,
                    "option --gap: '-1' is not a number from 0 to 3600000",
                    true},
        RefusedCase{"FaultyValueBeforeHelp",
                    {"--com", "x", "--help"},
                    nullptr,
                    "option --com: 'x' is not a number from 1 to 32",
                    true},
        RefusedCase{"UnknownOptionBeforeHelp",
                    {"--bogus", "--help"},
                    nullptr,
                    "unknown option '--bogus'",
                    true},
        RefusedCase{"ComWithoutAPortsFolder",
                    {"--com", "3"},
                    nullptr,
                    "--com needs --ports-dir or TAVIO_PORTS_DIR",
                    false},
        RefusedCase{"ComWithAnEmptyPortsFolderInTheEnvironment",
                    {"--com", "3"},
                    "",
                    "--com needs --ports-dir or TAVIO_PORTS_DIR",
                    false},
        RefusedCase{"UnknownOptionBeforeAMissingPortsFolder",
                    {"--com", "3", "--bogus"},
                    nullptr,
                    "unknown option '--bogus'",
                    true}),
    CaseName<RefusedCase>);

TEST(SimCommandLine, HelpIsShownWhenItComesBeforeAnyFault) {
  for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--echo", "--help", "--com", "x"}}) {
    const ParsedOptions parsed = ParseSimOptions(args);
    EXPECT_TRUE(parsed.showHelp) << testing::PrintToString(args);
    EXPECT_EQ(parsed.error, "") << testing::PrintToString(args);
  }
}

// --- A units file's line -----------------------------------------------------

struct UnitLineCase {
  const char* name;
  Args common;                    // the command line
  Args line;                      // the unit's words
  void (*expect)(SimOptions& o);  // the command line's options changed as the line should
};

class UnitLineAccepted : public testing::TestWithParam<UnitLineCase> {};

TEST_P(UnitLineAccepted, SetsItsOptionsOverTheCommandLines) {
  const UnitLineCase& c = GetParam();
  const ParsedOptions common = ParseSimOptions(c.common);
  ASSERT_EQ(common.error, "");
  const ParsedOptions unit = ParseUnitOptions(c.line, common.options);
  EXPECT_EQ(unit.error, "");
  SimOptions expected = common.options;
  c.expect(expected);
  EXPECT_TRUE(unit.options == expected) << testing::PrintToString(c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, UnitLineAccepted,
    testing::Values(UnitLineCase{"NothingGivenKeepsTheCommandLines",
                                 {"--fast", "--echo", "--keep-pod", "--csq", "5,0", "--gap", "100"},
                                 {},
                                 [](SimOptions&) {}},
                    UnitLineCase{"ValuesOverTheCommandLines",
                                 {"--csq", "5,0", "--number", "+39000", "--gap", "100"},
                                 {"--number", "+39001", "--gap=0", "--unplug-after-vivo", "2"},
                                 [](SimOptions& o) {
                                   o.number = "+39001";
                                   o.gapMs = 0;
                                   o.unplugAfterVivo = 2;
                                 }},
                    UnitLineCase{"CommandsAddToTheCommandLines",
                                 {"--no-reply", "cops", "--dribble", "log:50"},
                                 {"--no-reply", "csq", "--dribble", "log", "--delay-on", "cops=5"},
                                 [](SimOptions& o) {
                                   o.noReply = {"COPS", "CSQ"};
                                   o.dribble = {{"LOG", kDefaultDribbleMs}};
                                   o.commandDelayMs = {{"COPS", 5}};
                                 }}),
    CaseName<UnitLineCase>);

struct UnitLineRefusedCase {
  const char* name;
  Args line;
  const char* error;
};

class UnitLineRefused : public testing::TestWithParam<UnitLineRefusedCase> {};

TEST_P(UnitLineRefused, TellsTheFault) {
  EXPECT_EQ(ParseUnitOptions(GetParam().line, {}).error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, UnitLineRefused,
    testing::Values(
        UnitLineRefusedCase{"PortOptionWithAnEqualsSign",
                            {"--number", "1", "--received=x.txt"},
                            "option --received is one of the command line, not of a unit"},
        UnitLineRefusedCase{"PortOptionBeforeAnythingElse",
                            {"--gap", "-1", "--bogus", "--state", "/tmp/x"},
                            "option --state is one of the command line, not of a unit"},
        UnitLineRefusedCase{"FaultyNumber",
                            {"--unplug-after-vivo", "0"},
                            "option --unplug-after-vivo: '0' is not a number from 1 to 1000000"},
        UnitLineRefusedCase{"UnplugAtTheZerothCommand",
                            {"--unplug-at", "config:0"},
                            "option --unplug-at: 'config:0' is not CMD or CMD:N with N a number "
                            "from 1 to 1000000"},
        UnitLineRefusedCase{"ValueMissing", {"--number"}, "option --number needs a value"},
        UnitLineRefusedCase{"UnknownOption", {"--nonsense"}, "unknown option '--nonsense'"}),
    CaseName<UnitLineRefusedCase>);

TEST(UnitLine, RefusesEachOptionOfThePortAndTheProcess) {
  for (const std::string& name : kCommandLineOnly) {
    EXPECT_EQ(ParseUnitOptions(Args{name}, {}).error,
              "option " + name + " is one of the command line, not of a unit");
  }
}

TEST(UnitLine, TakesEveryOtherOption) {
  for (const std::string& name : SimOptionNames()) {
    if (std::find(kCommandLineOnly.begin(), kCommandLineOnly.end(), name) !=
        kCommandLineOnly.end()) {
      continue;
    }
    const std::string error = ParseUnitOptions(Args{name}, {}).error;
    EXPECT_TRUE(error.empty() || error == "option " + name + " needs a value") << error;
  }
}

// --- The process: exit status and words of a refusal ------------------------

struct SimRun {
  int exitCode = -1;  // -1: it did not end by itself
  std::string out;
  std::string err;
};

// Runs tavio-sim with `args` until it ends (a few seconds at most), with
// $TAVIO_PORTS_DIR unset unless `env` ("NAME=value") sets it.
SimRun RunToTheEnd(Args args, const Args& env, const fs::path& dir) {
  args.insert(args.begin(), test::SimExecutable());
  std::vector<std::string> environment = env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("TAVIO_PORTS_DIR=")) {
      environment.emplace_back(*entry);
    }
  }
  const auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
      result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
  };
  const fs::path out = dir / "sim.out";
  const fs::path err = dir / "sim.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args.front().c_str(), &actions, nullptr,
                                  pointers(args).data(), pointers(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  SimRun run;
  if (spawned != 0) {
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = test::ReadAll(out);
  run.err = test::ReadAll(err);
  return run;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct ProcessCase {
  const char* name;
  Args args;  // "{dir}": the case's folder, which holds units.txt
  Args env;
  int exitCode;
  bool printsHelp;
  const char* err;  // "{dir}" as in args
};

class SimProcessOptions : public testing::TestWithParam<ProcessCase> {};

TEST_P(SimProcessOptions, EndsAtOnceWithItsStatusAndWords) {
  const ProcessCase& c = GetParam();
  test::TempDir dir;
  std::ofstream(dir.Path() / "units.txt") << "--number 1\n--fast\n";
  Args args = {"--state", (dir.Path() / "state").string()};
  for (const std::string& arg : c.args) {
    args.push_back(ReplaceAll(arg, "{dir}", dir.Path().string()));
  }
  const SimRun run = RunToTheEnd(args, c.env, dir.Path());
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.printsHelp ? SimHelpText() : "");
  EXPECT_EQ(run.err, ReplaceAll(c.err, "{dir}", dir.Path().string()));
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimProcessOptions,
    testing::Values(
        ProcessCase{"Help", {"--help"}, {}, kExitStopped, true, ""},
        ProcessCase{"ShortHelp", {"-h", "--bogus"}, {}, kExitStopped, true, ""},
        ProcessCase{"FaultyNumber",
                    {"--com", "x"},
                    {},
                    kExitUsage,
                    false,
                    "tavio-sim: option --com: 'x' is not a number from 1 to 32 (try 'tavio-sim "
                    "--help')\n"},
        ProcessCase{"UnknownOption",
                    {"--bogus"},
                    {},
                    kExitUsage,
                    false,
                    "tavio-sim: unknown option '--bogus' (try 'tavio-sim --help')\n"},
        ProcessCase{"ComWithoutAPortsFolder",
                    {"--com", "3"},
                    {"TAVIO_PORTS_DIR="},
                    kExitUsage,
                    false,
                    "tavio-sim: --com needs --ports-dir or TAVIO_PORTS_DIR\n"},
        ProcessCase{"UnitsFileMissing",
                    {"--units", "{dir}/none.txt"},
                    {},
                    kExitUsage,
                    false,
                    "tavio-sim: units file cannot read {dir}/none.txt\n"},
        ProcessCase{"UnitsFileLineRefused",
                    {"--units", "{dir}/units.txt"},
                    {},
                    kExitUsage,
                    false,
                    "tavio-sim: units file {dir}/units.txt, line 2: option --fast is one of the "
                    "command line, not of a unit\n"}),
    CaseName<ProcessCase>);

// --- What describes the options ------------------------------------------------

// The options ("--com") a text names; a man page writes each "-" as "\-".
std::set<std::string> NamedOptions(const std::string& text) {
  const std::string plain = ReplaceAll(text, "\\-", "-");
  const std::regex option("--[a-z][a-z-]*[a-z]");
  std::set<std::string> names;
  for (auto match = std::sregex_iterator(plain.begin(), plain.end(), option);
       match != std::sregex_iterator(); ++match) {
    names.insert(match->str());
  }
  return names;
}

// The man page's macro lines (".TP", ".BI \-\-com " K", ...): those of its
// entries, leaving out the prose and the example, which runs tavio-cli too.
std::string ManPageMacroLines() {
  std::ifstream in(fs::path(TAVIO_SOURCE_DIR) / "packaging/tavio-sim.1");
  std::string lines;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with('.')) {
      lines += line + "\n";
    }
  }
  return lines;
}

TEST(SimOptionsDocs, HelpAndManPageNameExactlyTheDeclaredOptions) {
  const std::vector<std::string> declared = SimOptionNames();
  const std::set<std::string> names(declared.begin(), declared.end());
  const std::string help = SimHelpText();
  EXPECT_EQ(NamedOptions(help), names);
  EXPECT_EQ(NamedOptions(ManPageMacroLines()), names);
  // Each has a line of its own in --help, but --state: the state folder's
  // part of the text tells it with the folder's files.
  for (const std::string& name : declared) {
    if (name != "--state") {
      EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name;
    }
  }
}

// --- Values of single options ------------------------------------------------

TEST(SimOptionsTest, DribbleAndUnsolicited) {
  const std::vector<std::string> args = {"--dribble", "log", "--dribble=AT#execscr:50",
                                         "--unsolicited", "2000"};
  const ParsedOptions parsed = ParseSimOptions(args);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.dribble,
            (std::map<std::string, int>{{"LOG", kDefaultDribbleMs}, {"AT#EXECSCR", 50}}));
  EXPECT_EQ(parsed.options.unsolicitedMs, 2000);
  for (const char* bad : {"", ":50", "log:", "log:0", "log:x", "log:50:1"}) {
    const std::vector<std::string> badArgs = {"--dribble", bad};
    EXPECT_NE(ParseSimOptions(badArgs).error, "") << bad;
  }
  EXPECT_NE(ParseSimOptions(std::vector<std::string>{"--unsolicited", "0"}).error, "");
}

TEST(SimOptionsTest, CsqVaryAndItsValues) {
  const std::vector<std::string> args = {"--csq-vary", "2500", "--csq-values=3,99,31"};
  const ParsedOptions parsed = ParseSimOptions(args);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.csqVaryMs, 2500);
  EXPECT_EQ(parsed.options.csqWalk, (std::vector<int>{3, 99, 31}));
  EXPECT_EQ(ParseSimOptions(std::vector<std::string>{}).options.csqVaryMs, -1);
  for (const char* bad : {"", "3,", ",3", "3,,4", "100", "-1", "a"}) {
    const std::vector<std::string> badArgs = {"--csq-values", bad};
    EXPECT_NE(ParseSimOptions(badArgs).error, "") << bad;
  }
}

TEST(SimOptionsTest, DelayOnACommandAndTheRecordOfCommands) {
  const std::vector<std::string> args = {"--delay-on", "cops=2500", "--delay-on=AT#wscript=40",
                                         "--received", "in.txt"};
  const ParsedOptions parsed = ParseSimOptions(args);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.commandDelayMs,
            (std::map<std::string, int>{{"COPS", 2500}, {"AT#WSCRIPT", 40}}));
  EXPECT_EQ(parsed.options.receivedFile, "in.txt");
  for (const char* bad : {"", "cops", "cops=", "=100", "cops=x", "cops=-1", "cops=600001"}) {
    const std::vector<std::string> badArgs = {"--delay-on", bad};
    EXPECT_NE(ParseSimOptions(badArgs).error, "") << bad;
  }
}

}  // namespace
}  // namespace tavio::sim
