// tavio-cli's tools for the field against tavio-sim: the communication trace,
// send-config --set / --verify, and diff.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config/ConfigData.h"
#include "config/ConfigText.h"
#include "link/LinkTrace.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// Expected bytes go through EscapeTraceBytes, the escaping of the link trace itself, so a
// comparison tests what was traced and in which order. The form of CR and LF is pinned separately
// by literals such as "vivo\\r".
std::string Escaped(std::string_view bytes) {
  return EscapeTraceBytes({bytes.data(), bytes.size()});
}

// A trace line without its time; consecutive RX chunks joined into one, as
// how the bytes were cut into reads depends on the machine.
struct TraceEntry {
  // TX, RX or RESULT. For a RESULT entry the bytes field holds the operation's result number as
  // text, such as "0".
  std::string direction;
  std::string bytes;
  friend bool operator==(const TraceEntry&, const TraceEntry&) = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in TraceEntry's namespace;
// without it a failed comparison would not print the entry in this readable form.
void PrintTo(const TraceEntry& entry, std::ostream* out) {
  *out << entry.direction << " " << entry.bytes;
}

class CliFieldTools : public ::testing::Test {
 protected:
  CliResult Run(const std::vector<std::string>& args) { return RunCli(args, scratch.Path()); }

  // Prepares the folder a simulator takes as its stateDir, with config.txt already in it. It has
  // to be filled before the SimProcess starts, which is why the tests call it inside the Settings
  // argument.
  fs::path StateWith(const ConfigData& config) {
    const fs::path state = scratch.Path() / "state";
    fs::create_directories(state);
    std::ofstream(state / "config.txt", std::ios::binary) << ConfigTextOf(config);
    return state;
  }

  // A second call with the same name overwrites the first file. A test that needs two
  // configurations side by side passes a name, as the diff test does with altro.txt.
  fs::path FileWith(const ConfigData& config, const std::string& name = "config.txt") {
    const fs::path file = scratch.Path() / name;
    std::ofstream(file, std::ios::binary) << ConfigTextOf(config);
    return file;
  }

  // The trace's lines, each checked for its form and its time.
  std::vector<TraceEntry> ReadTrace(const fs::path& path) {
    std::vector<TraceEntry> entries;
    std::istringstream lines(ReadAll(path));
    // For a line such as "  12.345 RX OK\\r\\n" the groups are 12, 345, RX and the escaped bytes.
    // The dot does not match a carriage return, so a raw CR that escaped nothing would fail the
    // form.
    const std::regex form(R"( *(\d+)\.(\d{3}) (TX|RX|RESULT) (.*))");
    double lastMs = 0;
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      EXPECT_TRUE(std::regex_match(line, match, form)) << line;
      // EXPECT_TRUE records the failure but goes on. Without this skip, std::stod would be given
      // "." from the empty groups and throw, hiding the remaining lines.
      if (match.empty()) {
        continue;
      }
      const double ms = std::stod(match[1].str() + "." + match[2].str());
      // Equal times pass, as two events can fall in the same thousandth; only a step backwards
      // fails.
      EXPECT_GE(ms, lastMs) << line;
      lastMs = ms;
      // Only neighbouring RX lines are joined: "O" then "K\\r\\n" becomes "OK\\r\\n", but a TX or
      // RESULT between them keeps them apart. TX lines are not joined, so a command written in two
      // pieces would show as two entries.
      if (match[3] == "RX" && !entries.empty() && entries.back().direction == "RX") {
        entries.back().bytes += match[4];
      } else {
        entries.push_back({match[3], match[4]});
      }
    }
    return entries;
  }

  // As a fixture member it outlives the locals of a test body, so a simulator is destroyed before
  // the folder that holds its state.
  TempDir scratch{"tavio-cli-field"};
};

// The device gets a POD code of its own, so the expected reply can come only from the device and
// not from defaults in the tool. Comparing the whole vector also proves that nothing else was
// exchanged.
TEST_F(CliFieldTools, TheTraceOfAReadConfigHoldsItsExactExchange) {
  ConfigData device = Defaults();
  device.PodCode = L"IT001E99887766";
  SimProcess sim(SimProcess::Settings{.args = {}, .stateDir = StateWith(device)});
  const fs::path trace = scratch.Path() / "trace.txt";
  // If the tool appended to the trace, this line would still be there and fail the form in
  // ReadTrace.
  std::ofstream(trace) << "an older trace, replaced\n";

  const CliResult read =
      Run({"read-config", "--device", sim.DevicePath(), "--trace", trace.string()});

  ASSERT_EQ(read.exitCode, 0) << read.err;
  // Each of the two operations shows as command, reply and result. The configuration and the
  // closing OK are one RX entry because ReadTrace joins the chunks.
  const std::vector<TraceEntry> expected{
      {"TX", "vivo\\r"},
      {"RX", "OK\\r\\n"},
      {"RESULT", "0"},
      {"TX", "config\\r"},
      {"RX", Escaped(ConfigTextOf(device) + "OK\r\n")},
      {"RESULT", "0"},
  };
  EXPECT_EQ(ReadTrace(trace), expected);
}

// The same file is sent twice to one simulator, without and with --trace-bodies, and the two
// traces are searched for the two forms of the body line.
TEST_F(CliFieldTools, TheTraceShowsAFileBodyByItsEndsOrWholeWhenAsked) {
  SimProcess sim;
  ConfigData config = Defaults();
  config.PodCode = L"IT001E00012345";
  const fs::path file = FileWith(config);
  const std::string text = ConfigTextOf(config);
  // Both forms start with the full byte count, so the short one still tells how much was sent.
  const std::string bodyLine = "[" + std::to_string(text.size()) + " bytes] ";

  const fs::path shortTrace = scratch.Path() / "short.txt";
  ASSERT_EQ(Run({"send-config", "--device", sim.DevicePath(), "--trace", shortTrace.string(),
                 file.string()})
                .exitCode,
            0);
  const fs::path fullTrace = scratch.Path() / "full.txt";
  ASSERT_EQ(Run({"send-config", "--device", sim.DevicePath(), "--trace", fullTrace.string(),
                 "--trace-bodies", file.string()})
                .exitCode,
            0);

  // For a text of 500 bytes this is "[500 bytes] ", bytes 0 to 15, " ... " and bytes 484 to 499.
  // The cut is made before escaping, so a CR counts as one byte though it is shown as two
  // characters. The text must have at least 16 bytes, or the subtraction wraps and substr throws.
  const TraceEntry summarized{"TX", bodyLine + Escaped(text.substr(0, 16)) + " ... " +
                                        Escaped(text.substr(text.size() - 16))};
  const TraceEntry whole{"TX", bodyLine + Escaped(text)};
  const auto shortEntries = ReadTrace(shortTrace);
  const auto fullEntries = ReadTrace(fullTrace);
  EXPECT_NE(std::find(shortEntries.begin(), shortEntries.end(), summarized), shortEntries.end());
  EXPECT_NE(std::find(fullEntries.begin(), fullEntries.end(), whole), fullEntries.end());
  // Every operation's result is a line of its own: mode step, file, script start.
  EXPECT_EQ(std::count(fullEntries.begin(), fullEntries.end(), TraceEntry{"RESULT", "0"}), 5);
}

// The file's POD code and callers differ from the values given with --set, so the result shows
// which of the two wins.
TEST_F(CliFieldTools, SetChangesExactlyTheNamedFieldsOnTheDevice) {
  SimProcess sim;
  ConfigData file = Defaults();
  file.PodCode = L"IT001E11111111";
  file.Callers = L"3330000000";
  const fs::path path = FileWith(file);

  // The second key has a space before the equals sign, which is accepted. The semicolon in its
  // value reaches the tool intact because RunCli quotes each argument for the shell.
  const CliResult sent = Run({"send-config", "--device", sim.DevicePath(), path.string(), "--set",
                              "codice POD=IT001E00012345", "--set", "numeri =3331234567;3337654321",
                              "--set", "case=0", "--verify"});

  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  ConfigData expected = file;
  expected.PodCode = L"IT001E00012345";
  expected.Callers = L"3331234567;3337654321";
  expected.CaseSensitive = L"0";
  // Comparing the whole text, not just three fields, is what proves that no other field changed.
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(expected));
  EXPECT_EQ(ReadAll(path), ConfigTextOf(file)) << "the file itself is left alone";
}

// The simulator keeps something other than what it was sent: 14 characters go out and 13 come
// back. The write itself raises no error, so only the reading back by --verify can notice.
TEST_F(CliFieldTools, VerifyCatchesADeviceThatStoresSomethingElse) {
  SimProcess sim({"--store-altered", "config.txt"});
  const fs::path path = FileWith(Defaults());

  const CliResult sent = Run({"send-config", "--device", sim.DevicePath(), path.string(), "--set",
                              "codice POD=IT001E00012345", "--verify"});

  EXPECT_EQ(sent.exitCode, 1);
  // The exact text shows that the one altered field is reported and the equal ones are not.
  EXPECT_EQ(sent.err,
            "tavio-cli send-config: verify: codice POD: sent \"IT001E00012345\", read "
            "\"IT001E0001234\"\n");
}

// Exit code 0 means equal and 1 covers both a difference and a failure to read, so standard output
// is what tells these two apart: it has lines for a difference and stays empty for a failure.
TEST_F(CliFieldTools, DiffReportsTheFieldsThatDiffer) {
  ConfigData device = Defaults();
  device.PodCode = L"IT001E99887766";
  SimProcess sim(SimProcess::Settings{.args = {}, .stateDir = StateWith(device)});

  const CliResult same = Run({"diff", "--device", sim.DevicePath(), FileWith(device).string()});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, "");

  ConfigData file = device;
  file.ResetCommand = L"AZZERA $POD";
  const CliResult differs =
      Run({"diff", "--device", sim.DevicePath(), FileWith(file, "altro.txt").string()});
  EXPECT_EQ(differs.exitCode, 1) << differs.err;
  // One line per differing field, separated by tabs: key, value in the file, value on the device.
  EXPECT_EQ(differs.out, "comando reset\tAZZERA $POD\tRESET utenza $POD\n");

  // A device that cannot be reached. (Not the killed simulator's path: the
  // freed pseudo-terminal number may already belong to another test.)
  sim.Kill();
  const CliResult failed =
      Run({"diff", "--device", (scratch.Path() / "gone").string(), FileWith(file).string()});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.out, "");
}

TEST_F(CliFieldTools, BadKeysAndValuesSendNothing) {
  SimProcess sim;
  const std::string before = sim.ReadStateFile("config.txt");
  const fs::path path = FileWith(Defaults());
  // All sets of a case go into one command. The case with two has a valid POD code first and a bad
  // reset command second, so it shows that one bad value stops the valid one too. The limits are
  // passed clearly: 18 characters where 15 are allowed, 11 callers where 10 are.
  const struct {
    std::vector<std::string> sets;
    std::string message;
  } cases[] = {
      {{"codice=IT001"}, "unknown key \"codice\""},
      {{"codice POD IT001"}, "is not KEY=VALUE"},
      {{"codice POD="}, "codice POD: Errore dato POD"},
      {{"codice POD=IT001E000123456789"}, "codice POD: Non immettere più di 15 caratteri."},
      {{"numeri=333A"}, "numeri: Chiamante abilitato non valido: 333A"},
      {{"numeri=1;2;3;4;5;6;7;8;9;10;11"}, "Non inserire più di 10 chiamanti abilitati"},
      {{"stato=si"}, "stato: Valore non valido"},
      {{"codice POD=IT001", "comando reset="}, "comando reset: Errore messaggio Comando Reset"},
      {{"numeri="}, "Nessun chiamante abilitato."},
  };
  for (const auto& c : cases) {
    const fs::path trace = scratch.Path() / "trace.txt";
    std::vector<std::string> args{"send-config", "--device",     sim.DevicePath(),
                                  "--trace",     trace.string(), path.string()};
    for (const std::string& set : c.sets) {
      args.insert(args.end(), {"--set", set});
    }
    const CliResult refused = Run(args);
    EXPECT_EQ(refused.exitCode, 2) << c.message;
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    // The trace file serves as the sign that the device was opened. All cases share its path, so a
    // file left by one case would make the later ones fail as well.
    EXPECT_FALSE(fs::exists(trace)) << c.message << ": the device was opened";
  }
  EXPECT_EQ(sim.ReadStateFile("config.txt"), before);

  // The dialog's question about no callers is answered by --yes.
  const CliResult yes = Run(
      {"send-config", "--device", sim.DevicePath(), "--yes", path.string(), "--set", "numeri="});
  EXPECT_EQ(yes.exitCode, 0) << yes.err;
}

// A value is one line of config.txt: a line break inside it once wrote a
// second field ("risposta reset =Y") and reported success. Every control
// character inside a value is a usage error now; NUL cannot pass through argv.
TEST_F(CliFieldTools, ControlCharactersInsideASetValueSendNothing) {
  SimProcess sim;
  const std::string before = sim.ReadStateFile("config.txt");
  const fs::path path = FileWith(Defaults());
  const std::string fileBefore = ReadAll(path);
  // A value with several control characters is reported by its first: CR LF gives U+000D. The
  // bytes C2 85 are one character, U+0085, so the check works on decoded text. The literal is
  // split before the b because a hex escape takes every hex digit that follows, and \x85b would be
  // a single escape.
  const struct {
    const char* name;
    std::string set;
    std::string message;
  } cases[] = {
      {"CR LF", "comando distacco=X\r\nrisposta reset =Y",
       "--set comando distacco: Carattere di controllo non ammesso (U+000D); nothing was sent"},
      {"LF", "risposta stato=a\nb", "risposta stato: Carattere di controllo non ammesso (U+000A)"},
      {"CR", "comando reset=a\rb", "comando reset: Carattere di controllo non ammesso (U+000D)"},
      {"TAB", "codice POD=IT\t001", "codice POD: Carattere di controllo non ammesso (U+0009)"},
      {"ESC", "risposta distacco=a\x1B[2Jb",
       "risposta distacco: Carattere di controllo non ammesso (U+001B)"},
      {"DEL", "comando stato=a\x7F", "comando stato: Carattere di controllo non ammesso (U+007F)"},
      {"C1 NEL in UTF-8",
       "comando ripristino=a\xC2\x85"
       "b",
       "comando ripristino: Carattere di controllo non ammesso (U+0085)"},
      {"LF among digits", "numeri=333\n444", "numeri: Carattere di controllo non ammesso (U+000A)"},
      {"LF after a switch", "stato=1\n0", "stato: Carattere di controllo non ammesso (U+000A)"},
  };
  for (const auto& c : cases) {
    const fs::path trace = scratch.Path() / "trace.txt";
    const CliResult refused = Run({"send-config", "--device", sim.DevicePath(), "--trace",
                                   trace.string(), path.string(), "--set", c.set});
    EXPECT_EQ(refused.exitCode, 2) << c.name;
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << c.name << ": " << refused.err;
    EXPECT_EQ(refused.out, "") << c.name;
    EXPECT_FALSE(fs::exists(trace)) << c.name << ": the device was opened";
  }
  EXPECT_EQ(sim.ReadStateFile("config.txt"), before);
  // The refusal must leave both sides alone, the device's copy and the operator's file.
  EXPECT_EQ(ReadAll(path), fileBefore);

  // White space around a value goes as reading the file removes it, so a
  // value read from a CSV with CR LF line ends still sends.
  const CliResult trimmed =
      Run({"send-config", "--device", sim.DevicePath(), path.string(), "--set",
           "numeri=3331234567\r", "--set", "comando reset=\tAZZERA\r\n", "--verify"});
  EXPECT_EQ(trimmed.exitCode, 0) << trimmed.err;
  ConfigData expected = Defaults();
  expected.Callers = L"3331234567";
  expected.ResetCommand = L"AZZERA";
  // The trailing CR, the leading tab and the trailing CR LF are gone from the stored values, and
  // --verify compared the trimmed values too, or it would have reported a difference.
  EXPECT_EQ(sim.ReadStateFile("config.txt"), ConfigTextOf(expected));
}

TEST_F(CliFieldTools, StatusCsvPrintsAHeaderAndOneLinePerReading) {
  SimProcess sim({"--input", "1", "--output", "0", "--operator", "I TIM, Rete", "--csq", "17,3"});

  const CliResult status = Run({"status", "--device", sim.DevicePath(), "--passes", "2", "--csv"});

  ASSERT_EQ(status.exitCode, 0) << status.err;
  std::istringstream lines(status.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "time,input,output,operator,rssi,ber,dBm");
  // Input 1 reads as ALTO and output 0 as ASSENTE. The operator's name is quoted because of its
  // comma. The last column follows from the signal value: -113 + 2 * 17 = -79 dBm.
  const std::regex reading(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,ALTO,ASSENTE,"I TIM, Rete",17,3,-79)");
  int readings = 0;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, reading)) << line;
    ++readings;
  }
  // The loop alone would pass with no readings at all; the count ties the lines to --passes 2.
  EXPECT_EQ(readings, 2);
  EXPECT_EQ(status.err, "");
}

TEST_F(CliFieldTools, StatusCsvKeepsAFormulaLikeOperatorText) {
  SimProcess sim({"--operator", "=HYPERLINK(A1,B1)", "--csq", "17,3"});

  const CliResult status = Run({"status", "--device", sim.DevicePath(), "--csv"});

  ASSERT_EQ(status.exitCode, 0) << status.err;
  // The leading apostrophe makes a spreadsheet take the text as text, not as a formula. The raw
  // string needs its own delimiter, as the pattern contains a parenthesis followed by a quote,
  // which would end a plain one.
  const std::regex reading(
      R"re(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,\w+,\w+,"'=HYPERLINK\(A1,B1\)",17,3,-79\n)re");
  // Drops the header line. Without --passes one reading is expected, and the pattern includes its
  // line end, so a second line would fail the match.
  const std::string lines = status.out.substr(status.out.find('\n') + 1);
  EXPECT_TRUE(std::regex_match(lines, reading)) << status.out;
}

}  // namespace
}  // namespace tavio::test
