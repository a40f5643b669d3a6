// tavio-cli provision against tavio-sim at the device's speed: units files as
// spreadsheets save them, refused files with nothing sent, units one after
// another on one port and on several ports at once, units that fail at each
// step, reruns with the same report, and Ctrl-C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/CodePage.h"
#include "config/ConfigData.h"
#include "operations/SafetyNet.h"
#include "tests/cli_device/CliBench.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/FileText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A provision run that outlives this is taken for a hang and killed.
constexpr int kRunTimeLimitSeconds = 90;

// The report's columns, as its header names them.
enum ReportColumn : std::size_t {
  kPort = 2,
  kRow = 3,
  kPod = 4,
  kSim = 5,
  kFirmware = 6,
  kBackupCopy = 7,
  kChanged = 8,
  kReadBack = 9,
  kOperator = 10,
  kCsqMin = 11,
  kCsqMean = 12,
  kCsqMax = 13,
  kDbmMin = 14,
  kDbmMean = 15,
  kDbmMax = 16,
  kVerdict = 17,
  kSeconds = 18,
};

using Cells = std::vector<std::string>;

// The configuration the device stores for a row: the base (the factory
// values) with the row's fields over it.
ConfigData RowConfig(const std::wstring& pod, const std::wstring& callers = L"") {
  ConfigData data = Defaults();
  data.PodCode = pod;
  data.Callers = callers;
  return data;
}

// The configuration text as the tool keeps it on the PC.
std::string OnDisk(const ConfigData& data) {
  return std::regex_replace(ConfigTextOf(data), std::regex("\r\n"), "\r\r\n");
}

std::string UnitFolder(int unit) {
  return "unit" + std::to_string(unit);
}

// The command lines a simulator's --received log shows.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.starts_with(prefix); });
}

class CliProvision : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path file = scratch.Path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  fs::path Units(const std::string& bytes) { return Write("units.csv", bytes); }
  fs::path Base() { return Write("base.txt", OnDisk(Defaults())); }
  fs::path ReportFile() const { return scratch.Path() / "report.csv"; }
  fs::path Backups() const { return scratch.Path() / "copie"; }
  static fs::path ReceivedLog(const SimProcess& sim) { return sim.StateDir() / "received.txt"; }
  static std::vector<std::string> Received(const SimProcess& sim) {
    return Lines(ReadAll(ReceivedLog(sim)));
  }

  // A simulator playing `units` (one line of options each, see tavio-sim
  // --units) one after another on its port; what reaches it goes to its
  // received log. `name` tells several apart.
  std::unique_ptr<SimProcess> StartUnits(const std::vector<std::string>& units,
                                         const std::string& name = "sim") {
    std::string text;
    for (const std::string& unit : units) {
      text += unit + "\n";
    }
    const fs::path state = scratch.Path() / name;
    fs::create_directories(state);
    return std::make_unique<SimProcess>(
        SimProcess::Settings{.args = {"--units", Write(name + "-units.txt", text).string(),
                                      "--received", (state / "received.txt").string()},
                             .stateDir = state});
  }
  // A simulator of one device, with `args`; `name` tells several apart.
  std::unique_ptr<SimProcess> StartDevice(std::vector<std::string> args,
                                          const std::string& name = "sim") {
    const fs::path state = scratch.Path() / name;
    fs::create_directories(state);
    args.insert(args.end(), {"--received", (state / "received.txt").string()});
    return std::make_unique<SimProcess>(SimProcess::Settings{.args = args, .stateDir = state});
  }

  // The station's arguments for `units` over the factory base, with
  // `more` after them; the journal in the Documents folder only when asked.
  enum class Journal { Off, On };
  std::vector<std::string> ProvisionArgs(const fs::path& units,
                                         const std::vector<std::string>& more,
                                         Journal journal = Journal::Off) {
    std::vector<std::string> args{"provision",       "--units",  units.string(),        "--base",
                                  Base().string(),   "--report", ReportFile().string(), "--backup",
                                  Backups().string()};
    if (journal == Journal::Off) {
      args.push_back("--no-journal");
    }
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  CliResult Provision(const fs::path& units, const std::vector<std::string>& more,
                      Journal journal = Journal::Off) {
    return RunCli(ProvisionArgs(units, more, journal), scratch.Path(), kRunTimeLimitSeconds);
  }
  fs::path JournalFile() const { return JournalFileIn(DocumentsOf(scratch.Path())); }

  // The five firmware files, each holding its own name; the last one
  // `runBytes` long when given, so that a pull N bytes into a file can fall
  // in it alone.
  fs::path FirmwareFolder(std::size_t runBytes = 0) {
    const fs::path folder = scratch.Path() / "fw";
    fs::create_directories(folder);
    for (const char* name :
         {"unit_f.pyo", "unit_io.pyo", "unit_sms.pyo", "unit_gsm.pyo", "unit_run.pyo"}) {
      std::string text = "script " + std::string(name) + '\n';
      if (runBytes > text.size() && std::string_view(name) == "unit_run.pyo") {
        text.resize(runBytes, '#');
      }
      std::ofstream(folder / name, std::ios::binary) << text;
    }
    return folder;
  }

  // The report's lines after its header, each cut into its cells; the
  // header is checked on the way.
  std::vector<Cells> Report() const {
    std::string text = ReadAll(ReportFile());
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF")) << "no byte-order mark";
    text.erase(0, 3);
    std::vector<Cells> lines;
    std::size_t start = 0;
    bool header = true;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "a report line without CR LF";
      const std::string line = text.substr(start, end - start);
      start = end == std::string::npos ? text.size() : end + 2;
      if (header) {
        // The units file's other columns (a "note") may follow.
        EXPECT_TRUE(line.starts_with(
            "ora locale;ora UTC;porta;riga;codice POD;numero SIM;versione firmware;copia di "
            "sicurezza;campi cambiati;rilettura;gestore;CSQ min;CSQ medio;CSQ max;dBm "
            "min;dBm medio;dBm max;esito;secondi"))
            << line;
        header = false;
        continue;
      }
      lines.push_back(SplitCsvLine(line));
      EXPECT_GE(lines.back().size(), 19u) << line;
    }
    return lines;
  }

  TempDir scratch{"tavio-cli-provision"};
};

std::string Describe(const Cells& line) {
  std::string text;
  for (const std::string& cell : line) {
    text += (text.empty() ? "" : ";") + cell;
  }
  return text;
}

// ---------------------------------------------------------------------------
// A units file in each form a spreadsheet saves: one unit provisioned from
// its first row, and the device stores exactly that row's configuration.

struct FormCase {
  const char* name;
  std::string units;
  ConfigData expected;  // row 2's configuration
  std::string changed;  // its fields that differ from the factory's
  std::string note;     // a column that is no configuration key is kept, not sent
};

void PrintTo(const FormCase& c, std::ostream* out) {
  *out << c.name;
}

ConfigData WithStatus(ConfigData data, const std::wstring& command, const std::wstring& reply) {
  if (!command.empty()) {
    data.StatusCommand = command;
  }
  if (!reply.empty()) {
    data.StatusReply = reply;
  }
  return data;
}

const FormCase kForms[] = {
    {"SemicolonUtf8WithByteOrderMarkCrLf",
     "\xEF\xBB\xBF"
     "codice POD;numeri;comando stato;note\r\n"
     "IT001E00000011;3331111111;Com\xC3\xA8 sta;primo\r\n"
     "IT001E00000012;3332222222;STATO;secondo\r\n",
     WithStatus(RowConfig(L"IT001E00000011", L"3331111111"), L"Com\u00E8 sta", L""),
     "codice POD, numeri, comando stato", "primo"},
    {"CommaUtf8Lf",
     "codice POD,numeri,risposta stato,note\n"
     "IT001E00000021,3331111111,Stato: \xC3\xA8 acceso,primo\n"
     "IT001E00000022,3332222222,Stato,secondo\n",
     WithStatus(RowConfig(L"IT001E00000021", L"3331111111"), L"", L"Stato: \u00E8 acceso"),
     "codice POD, numeri, risposta stato", "primo"},
    {"CommaWindowsCodePageCrLf",
     "codice POD,comando stato,note\r\n"
     "IT001E00000031,Com\xE8 sta,citt\xE0\r\n"
     "IT001E00000032,STATO,secondo\r\n",
     WithStatus(RowConfig(L"IT001E00000031"), L"Com\u00E8 sta", L""), "codice POD, comando stato",
     "citt\xC3\xA0"},
    {"QuotedFieldsWithDoubledQuotesAndSeparator",
     "\"codice POD\";\"numeri\";\"risposta stato\";\"note\"\r\n"
     "\"IT001E00000041\";\"3331111111;3332222222\";\"Stato \"\"acceso\"\"\";\"a; \"\"b\"\"\"\r\n"
     "\"IT001E00000042\";\"3333333333\";\"Stato\";\"secondo\"\r\n",
     WithStatus(RowConfig(L"IT001E00000041", L"3331111111;3332222222"), L"", L"Stato \"acceso\""),
     "codice POD, numeri, risposta stato", "a; \"b\""},
};

class CliProvisionForms : public CliProvision, public ::testing::WithParamInterface<FormCase> {};

TEST_P(CliProvisionForms, ProvisionTheFirstRowAndTheDeviceStoresIt) {
  const FormCase& form = GetParam();
  const auto sim = StartDevice({"--number", "+393330000001"});
  const CliResult run = Provision(
      Units(form.units), {"--device", sim->DevicePath(), "--once", "--signal-seconds", "0"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(sim->ReadStateFile("config.txt"), ConfigTextOf(form.expected));
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 1u);
  const Cells& line = report[0];
  EXPECT_EQ(line[kRow], "2") << Describe(line);
  EXPECT_EQ(line[kPod], WideToUtf8(form.expected.PodCode)) << Describe(line);
  // The spreadsheet rule keeps a leading "+" from being read as a formula.
  EXPECT_EQ(line[kSim], "'+393330000001") << Describe(line);
  EXPECT_EQ(line[kChanged], form.changed) << Describe(line);
  EXPECT_EQ(line[kReadBack], "OK") << Describe(line);
  EXPECT_EQ(line[kVerdict], "OK") << Describe(line);
  // The copy kept before the write is there, named in the report.
  EXPECT_FALSE(line[kBackupCopy].empty()) << Describe(line);
  EXPECT_TRUE(fs::exists(Backups() / line[kBackupCopy])) << line[kBackupCopy];
  // The unit's line on standard output names its row and verdict.
  EXPECT_NE(run.out.find("riga 2 " + WideToUtf8(form.expected.PodCode) + " SIM +393330000001: OK"),
            std::string::npos)
      << run.out;
  // The note is no configuration field: only the row's keys reach the device,
  // and the report keeps it after "secondi".
  EXPECT_EQ(ReadAll(sim->StateDir() / "config.txt").find(form.note), std::string::npos);
  ASSERT_EQ(line.size(), 20u) << Describe(line);
  EXPECT_EQ(line[19], form.note) << Describe(line);
}

INSTANTIATE_TEST_SUITE_P(UnitsFile, CliProvisionForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// The station asks each module its IMEI and its SIM's IMSI in AT mode,
// right before the file; with --no-imei the unit sees the send it always saw.
class CliProvisionImei : public CliProvision, public ::testing::WithParamInterface<bool> {};

TEST_P(CliProvisionImei, TheModuleIsAskedUnlessTurnedOff) {
  const bool turnedOff = GetParam();
  const auto sim = StartDevice({"--number", "+393330000001"});
  std::vector<std::string> more{"--device", sim->DevicePath(), "--once", "--signal-seconds", "0"};
  if (turnedOff) {
    more.push_back("--no-imei");
  }
  const CliResult run = Provision(Units("codice POD;numeri\nIT001E00000001;3331111111\n"), more);

  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> received = Received(*sim);
  const auto stop = std::find(received.begin(), received.end(), "stop");
  ASSERT_NE(stop, received.end()) << ReadAll(ReceivedLog(*sim));
  const auto write = std::find_if(stop, received.end(), [](const std::string& line) {
    return line.starts_with("AT#wscript=\"config.txt\"");
  });
  ASSERT_NE(write, received.end()) << ReadAll(ReceivedLog(*sim));
  const std::vector<std::string> between(stop + 1, write);
  const std::vector<std::string> queries = {"AT+CGSN", "AT+CIMI"};
  EXPECT_EQ(between, turnedOff ? std::vector<std::string>() : queries)
      << ReadAll(ReceivedLog(*sim));
  EXPECT_EQ(Report().front()[kVerdict], "OK");
}

INSTANTIATE_TEST_SUITE_P(Station, CliProvisionImei, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NoImei" : "Default"; });

// ---------------------------------------------------------------------------
// A refused units file: exit 2, each fault with its row and column, and not
// a byte to the device.

struct RefusalCase {
  const char* name;
  std::string units;
  std::vector<std::string> faults;  // the start of each fault's line
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

const RefusalCase kRefusals[] = {
    {"CallersWithLetters",
     "codice POD;numeri\n"
     "IT001E00000001;3331111111\n"
     "IT001E00000002;333abc1111\n",
     {"  Riga 3, colonna \"numeri\": "}},
    {"TwoRowsWithOnePod",
     "codice POD;numeri\n"
     "IT001E00000001;3331111111\n"
     "IT001E00000002;3332222222\n"
     "it001e00000001;3333333333\n",
     {"  Riga 4, colonna \"codice POD\": "}},
    {"BothFaultsListed",
     "codice POD;numeri;note\n"
     "IT001E00000001;33311x1111;primo\n"
     "IT001E00000001;3332222222;secondo\n",
     {"  Riga 2, colonna \"numeri\": ", "  Riga 3, colonna \"codice POD\": "}},
};

class CliProvisionRefusals : public CliProvision,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CliProvisionRefusals, ExitTwoWithEveryFaultAndNothingSent) {
  const RefusalCase& refusal = GetParam();
  const auto sim = StartDevice({"--pod", "VECCHIO1"});
  const std::string before = sim->ReadStateFile("config.txt");
  const CliResult run = Provision(Units(refusal.units), {"--device", sim->DevicePath(), "--once"});

  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("il file delle unità è rifiutato; nulla è stato inviato"),
            std::string::npos)
      << run.err;
  for (const std::string& fault : refusal.faults) {
    EXPECT_NE(run.err.find("\n" + fault), std::string::npos) << fault << "\n" << run.err;
  }
  // Only the faults are listed: one line each after the first.
  EXPECT_EQ(Lines(run.err).size(), refusal.faults.size() + 1) << run.err;
  EXPECT_EQ(ReadAll(ReceivedLog(*sim)), "");
  EXPECT_EQ(sim->ReadStateFile("config.txt"), before);
  EXPECT_FALSE(fs::exists(ReportFile()));
}

INSTANTIATE_TEST_SUITE_P(UnitsFile, CliProvisionRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A row's text longer than one SMS is told at the start and refuses nothing:
// the unit gets it as the row has it.
TEST_F(CliProvision, ALongReplyIsToldAtTheStartAndSent) {
  const auto sim = StartDevice({"--number", "+393330000001"});
  const std::wstring reply =
      L"utenza $POD stato - Input=$IN - Output=$OUT - Ingresso 1: porta del quadro aperta, uscita "
      L"1: relè chiuso, utenza alimentata. Per il distacco inviare DISTACCO e il POD";
  const CliResult run =
      Provision(Units("codice POD;risposta stato\n"
                      "IT001E00000001;" +
                      WideToUtf8(reply) + "\n"),
                {"--device", sim->DevicePath(), "--once", "--signal-seconds", "0"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(
      run.err.starts_with("tavio-cli provision: avviso: Riga 2, colonna \"risposta "
                          "stato\": La risposta stato richiede 2 SMS (172 caratteri "
                          "GSM)\n"))
      << run.err;
  EXPECT_EQ(sim->ReadStateFile("config.txt"),
            ConfigTextOf(WithStatus(RowConfig(L"IT001E00000001"), L"", reply)));
}

// ---------------------------------------------------------------------------
// Units one after another.

const std::string kThreeRows =
    "codice POD;numeri;note\n"
    "IT001E00000001;3331111111;primo\n"
    "IT001E00000002;3332222222;secondo\n"
    "IT001E00000003;3333333333;terzo\n";

// A --report that exists and is no report (here the units file given twice)
// is refused with why, exit 2, before anything goes to the device.
TEST_F(CliProvision, AReportThatIsNoReportIsRefusedBeforeAnythingIsSent) {
  const auto sim = StartDevice({"--pod", "VECCHIO1"});
  const fs::path units = Units(kThreeRows);
  Write(ReportFile().filename().string(), kThreeRows);
  const CliResult run = Provision(units, {"--device", sim->DevicePath(), "--once"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("non è un rapporto della stazione: manca la colonna \"esito\""),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadAll(ReceivedLog(*sim)), "");
  EXPECT_EQ(ReadAll(ReportFile()), kThreeRows);
}

// Three units on one port: each gets the next row, in order, and the
// command ends by itself once every row is done, even though the last unit
// is still plugged in.
TEST_F(CliProvision, ThreeUnitsOnOnePortTakeTheRowsInOrderAndTheRunEndsByItself) {
  const auto sim = StartUnits({
      "--number +393330000001 --pod VECCHIO1 --unplug-after-vivo 2",
      "--number +393330000002 --gap 5000 --unplug-after-vivo 2",
      "--number +393330000003 --gap 5000",
  });
  const auto start = Clock::now();
  const CliResult run =
      Provision(Units(kThreeRows), {"--device", sim->DevicePath(), "--signal-seconds", "0"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 3u);
  for (int unit = 1; unit <= 3; ++unit) {
    const Cells& line = report[unit - 1];
    const std::string pod = "IT001E0000000" + std::to_string(unit);
    EXPECT_EQ(line[kRow], std::to_string(unit + 1)) << Describe(line);
    EXPECT_EQ(line[kPod], pod) << Describe(line);
    EXPECT_EQ(line[kSim], "'+39333000000" + std::to_string(unit)) << Describe(line);
    EXPECT_EQ(line[kVerdict], "OK") << Describe(line);
    const std::wstring callers = L"333" + std::wstring(7, static_cast<wchar_t>(L'0' + unit));
    EXPECT_EQ(sim->ReadStateFile(UnitFolder(unit) + "/config.txt"),
              ConfigTextOf(RowConfig(Utf8ToWide(pod), callers)))
        << "unit " << unit;
  }
  // The first unit's copy is named by the POD it held.
  EXPECT_TRUE(report[0][kBackupCopy].starts_with("VECCHIO1")) << Describe(report[0]);
}

// On a terminal of 80 columns each port keeps one line: a line longer than
// the row would wrap, and every redraw would leave its rest behind.
TEST_F(CliProvision, ProgressLinesFitAnEightyColumnTerminal) {
  const auto first = StartDevice({"--number", "+393330000001"}, "first");
  const auto second = StartDevice({"--number", "+393330000002"}, "second");
  const CliResult run = RunCliWithTerminal(
      ProvisionArgs(Units(kThreeRows), {"--device", first->DevicePath(), "--device",
                                        second->DevicePath(), "--once", "--signal-seconds", "1"}),
      scratch.Path(), 80);

  EXPECT_EQ(run.exitCode, 0) << run.err;
  // What the terminal shows: the escapes that move and clear taken away,
  // each line between two line ends.
  const std::string shown = std::regex_replace(run.err, std::regex("\x1b\\[[0-9]*[AJK]"), "");
  std::size_t longest = 0;
  int lines = 0;
  for (const std::string& line : Lines(shown)) {
    const std::wstring text =
        Utf8ToWide(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
    longest = std::max(longest, text.size());
    ++lines;
  }
  EXPECT_GT(lines, 4) << run.err;
  EXPECT_LT(longest, 80u) << shown;
}

// Three ports at once, two units each, six rows: every row to exactly one unit.
TEST_F(CliProvision, ThreePortsSideBySideGiveEveryRowOnce) {
  std::vector<std::unique_ptr<SimProcess>> sims;
  for (int port = 1; port <= 3; ++port) {
    const std::string prefix = "+3933300000" + std::to_string(port);
    sims.push_back(StartUnits({"--number " + prefix + "1 --unplug-after-vivo 2",
                               "--number " + prefix + "2 --gap 5000 --unplug-after-vivo 2"},
                              "sim" + std::to_string(port)));
  }
  std::string units = "codice POD;note\n";
  std::set<std::string> pods;
  for (int row = 2; row <= 7; ++row) {
    const std::string pod = "IT002E0000000" + std::to_string(row);
    units += pod + ";riga " + std::to_string(row) + "\n";
    pods.insert(pod);
  }
  std::vector<std::string> args{"--signal-seconds", "0"};
  for (const auto& sim : sims) {
    args.insert(args.end(), {"--device", sim->DevicePath()});
  }
  const CliResult run = Provision(Units(units), args);

  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 6u);
  std::set<std::string> rows;
  std::set<std::string> reportedPods;
  for (const Cells& line : report) {
    EXPECT_EQ(line[kVerdict], "OK") << Describe(line);
    EXPECT_TRUE(rows.insert(line[kRow]).second) << "row given twice: " << Describe(line);
    reportedPods.insert(line[kPod]);
  }
  EXPECT_EQ(rows, (std::set<std::string>{"2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(reportedPods, pods);
  // What the six devices store: each POD once.
  std::multiset<std::string> stored;
  for (const auto& sim : sims) {
    for (int unit = 1; unit <= 2; ++unit) {
      const std::string config = sim->ReadStateFile(UnitFolder(unit) + "/config.txt");
      std::smatch pod;
      ASSERT_TRUE(std::regex_search(config, pod, std::regex("codice POD =([^\r]*)\r"))) << config;
      stored.insert(pod[1]);
    }
  }
  EXPECT_EQ(stored, (std::multiset<std::string>(pods.begin(), pods.end())));
}

// A unit pulled during the write fails at the send, within seconds: once
// nothing answers, what the send had left to do (the restore of script
// mode) is not tried. Its row goes back and the next unit gets it, whether
// it is plugged in after the failure or while the send still waits.
struct PulledCase {
  const char* name;
  int gapMs;  // the next unit's
};

void PrintTo(const PulledCase& c, std::ostream* out) {
  *out << c.name;
}

class CliProvisionPulled : public CliProvision, public ::testing::WithParamInterface<PulledCase> {};

TEST_P(CliProvisionPulled, AUnitPulledDuringTheSendGivesItsRowToTheNextUnit) {
  const auto sim = StartUnits({
      "--number +393330000001 --pod VECCHIO1 --unplug-after 40",
      "--number +393330000002 --gap " + std::to_string(GetParam().gapMs),
  });
  const CliResult run = Provision(Units("codice POD;numeri\nIT001E00000001;3331111111\n"),
                                  {"--device", sim->DevicePath(), "--signal-seconds", "0"});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0][kRow], "2") << Describe(report[0]);
  EXPECT_EQ(report[0][kSim], "'+393330000001") << Describe(report[0]);
  EXPECT_TRUE(report[0][kVerdict].starts_with("Invio configurazione: ")) << Describe(report[0]);
  // The send's own time-out, not the restore's after it.
  EXPECT_LT(std::stod(std::regex_replace(report[0][kSeconds], std::regex(","), ".")), 12.0)
      << Describe(report[0]);
  EXPECT_EQ(report[1][kRow], "2") << Describe(report[1]);
  EXPECT_EQ(report[1][kSim], "'+393330000002") << Describe(report[1]);
  EXPECT_EQ(report[1][kVerdict], "OK") << Describe(report[1]);
  // The pulled unit keeps what it had; the next one stores the row.
  EXPECT_NE(sim->ReadStateFile(UnitFolder(1) + "/config.txt").find("codice POD =VECCHIO1\r"),
            std::string::npos);
  EXPECT_EQ(sim->ReadStateFile(UnitFolder(2) + "/config.txt"),
            ConfigTextOf(RowConfig(L"IT001E00000001", L"3331111111")));
  // Nothing of the failed send reached the next unit: it was first asked who it is.
  const std::vector<std::string> received = Received(*sim);
  const auto write = std::find_if(received.begin(), received.end(), [](const std::string& line) {
    return line.starts_with("AT#wscript=\"config.txt\"");
  });
  ASSERT_NE(write, received.end()) << ReadAll(ReceivedLog(*sim));
  ASSERT_NE(write + 1, received.end()) << ReadAll(ReceivedLog(*sim));
  EXPECT_EQ(*(write + 1), "vivo") << ReadAll(ReceivedLog(*sim));
  EXPECT_NE(run.err.find("1 unità OK su 2"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Station, CliProvisionPulled,
                         ::testing::Values(PulledCase{"NextUnitAfterTheFailure", 8000},
                                           PulledCase{"NextUnitWhileTheSendWaits", 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A unit plugged in at once as the one before went is told apart by its SIM
// and served, though the port never fell silent for two "vivo".
class CliProvisionReplugged : public CliProvision, public ::testing::WithParamInterface<int> {};

TEST_P(CliProvisionReplugged, TheNextUnitIsServedAtOnce) {
  const auto sim = StartUnits({
      "--number +393330000001 --unplug-after-vivo 2",
      "--number +393330000002 --gap " + std::to_string(GetParam()),
  });
  const auto start = Clock::now();
  const CliResult run =
      Provision(Units("codice POD;numeri\nIT001E00000001;3331111111\nIT001E00000002;3332222222\n"),
                {"--device", sim->DevicePath(), "--signal-seconds", "0"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(40));
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 2u);
  for (std::size_t unit = 0; unit < 2; ++unit) {
    EXPECT_EQ(report[unit][kRow], std::to_string(unit + 2)) << Describe(report[unit]);
    EXPECT_EQ(report[unit][kSim], "'+39333000000" + std::to_string(unit + 1))
        << Describe(report[unit]);
    EXPECT_EQ(report[unit][kVerdict], "OK") << Describe(report[unit]);
  }
  EXPECT_EQ(sim->ReadStateFile(UnitFolder(2) + "/config.txt"),
            ConfigTextOf(RowConfig(L"IT001E00000002", L"3332222222")));
}

INSTANTIATE_TEST_SUITE_P(Station, CliProvisionReplugged, ::testing::Values(0, 500),
                         [](const auto& info) {
                           return "GapOf" + std::to_string(info.param) + "Ms";
                         });

// A unit that comes while the last row runs on another port waits for it:
// the row comes back when that unit fails, and is taken; when it ends OK,
// the unit is told there is no row for it, and is no failed unit.
struct NoRowCase {
  const char* name;
  std::string firstCsq;  // the unit that takes the row first
  int exitCode;
  std::vector<std::string> verdicts;  // the report's, in order
  bool toldNoRow;
};

void PrintTo(const NoRowCase& c, std::ostream* out) {
  *out << c.name;
}

class CliProvisionLastRow : public CliProvision, public ::testing::WithParamInterface<NoRowCase> {};

TEST_P(CliProvisionLastRow, AUnitWaitsForTheRowRunningOnAnotherPort) {
  const NoRowCase& c = GetParam();
  const auto first = StartDevice({"--number", "+393330000001", "--csq", c.firstCsq}, "first");
  const auto second = StartUnits({"--number +393330000002 --gap 3000"}, "second");
  const CliResult run = Provision(
      Units("codice POD;numeri\nIT001E00000001;3331111111\n"),
      {"--device", first->DevicePath(), "--device", second->DevicePath(), "--signal-seconds", "4"});

  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  const std::vector<Cells> report = Report();
  std::vector<std::string> verdicts;
  for (const Cells& line : report) {
    verdicts.push_back(line[kVerdict]);
    EXPECT_EQ(line[kRow], "2") << Describe(line);
  }
  EXPECT_EQ(verdicts, c.verdicts);
  const std::string noRow = second->DevicePath() + ": Nessuna riga da programmare: scollegare";
  EXPECT_EQ(run.err.find(noRow) != std::string::npos, c.toldNoRow) << run.err;
  EXPECT_EQ(run.out.find("SIM +393330000002") != std::string::npos, !c.toldNoRow) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Station, CliProvisionLastRow,
    ::testing::Values(NoRowCase{"TheRowIsDoneMeanwhile", "18,0", 0, {"OK"}, true},
                      NoRowCase{"TheRowComesBack",
                                "5,0",
                                1,
                                {"Misura segnale: segnale debole: CSQ medio 5,0, minimo 10", "OK"},
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A unit pulled at each step, as the step begins and late in it: it fails at
// that step, with why, and lists no field as changed that no read-back has
// shown on it; its journal line names the row's POD and the unit's SIM, as
// its report line does, though the session forgets the unit once an
// exchange is lost. The station's commands to a unit on the given version:
// vivo (wait), vivo firmware numero (identify), vivo config (copy), vivo
// watchdog stop AT+CGSN AT+CIMI AT#wscript AT#execscr (send), vivo config (read-back), vivo
// check cops csq ... (signal); a firmware update comes after the copy: vivo
// watchdog stop, five AT#wscript, AT#execscr, then vivo firmware numero.

struct PullCase {
  const char* name;
  std::string pull;  // the unit's rule, as a line of tavio-sim --units has it
  bool update;       // a firmware folder given, the unit on another version
  std::string verdict;
  std::string changed;  // the report's "campi cambiati"
};

void PrintTo(const PullCase& c, std::ostream* out) {
  *out << c.name;
}

// The signal time: its first pass ends after a second, the second pass
// begins after two and ends after the time.
constexpr const char* kPullSignalSeconds = "3";
// The unit's last file, long enough to be the only one a pull 100 bytes in falls in.
constexpr std::size_t kPullRunFileBytes = 400;

const PullCase kPulls[] = {
    {"CopyAsItBegins", "--unplug-at vivo:3", false,
     "Copia di sicurezza: impossibile leggere la configurazione: nessuna risposta dal Tavio", ""},
    {"CopyAtItsRead", "--unplug-at config:1", false,
     "Copia di sicurezza: impossibile leggere la configurazione: nessuna risposta dal Tavio", ""},
    {"FirmwareAsItBegins", "--unplug-at watchdog:1", true,
     "Aggiornamento firmware: Errore nell'esecuzione del comando: nessuna risposta dal Tavio", ""},
    {"FirmwareInItsLastFile", "--unplug-after 100", true,
     "Aggiornamento firmware: Errore <1> nell'invio del file <FW/unit_run.pyo>: nessuna risposta "
     "dal Tavio",
     ""},
    {"FirmwareAtTheRestart", "--unplug-at AT#execscr:1", true,
     "Aggiornamento firmware: Errore nel ripristino del modo Script: nessuna risposta dal Tavio",
     ""},
    {"FirmwareAtTheVersionReadAfter", "--unplug-at firmware:2", true,
     "Aggiornamento firmware: Mancata risposta al messaggio di lettura versione firmware", ""},
    {"SendAsItBegins", "--unplug-at watchdog:1", false,
     "Invio configurazione: Errore nell'esecuzione del comando: nessuna risposta dal Tavio", ""},
    // The module's identity is asked before the write: pulled there, the
    // write that follows fails as a pulled unit's.
    {"SendAtTheModulesIdentity", "--unplug-at AT+CGSN:1", false,
     "Invio configurazione: nessuna risposta dal Tavio", ""},
    {"SendDuringTheWrite", "--unplug-after 40", false,
     "Invio configurazione: nessuna risposta dal Tavio", ""},
    {"SendAtTheRestart", "--unplug-at AT#execscr:1", false,
     "Invio configurazione: Errore nel ripristino del modo Script: nessuna risposta dal Tavio", ""},
    {"ReadBackAsItBegins", "--unplug-at vivo:5", false,
     "Rilettura: Errore nell'esecuzione del comando: nessuna risposta dal Tavio", ""},
    {"ReadBackAtItsRead", "--unplug-at config:2", false,
     "Rilettura: Mancata risposta al comando di lettura", ""},
    {"SignalInItsFirstPass", "--unplug-at check:1", false,
     "Misura segnale: lettura dei dati I/O non riuscita: nessuna risposta dal Tavio",
     "codice POD, numeri"},
    // Pulled just before the time is up: the pass it was in is not complete.
    {"SignalOnceTheTimeIsUp", "--unplug-at cops:2", false,
     "Misura segnale: lettura dei dati cella non riuscita: nessuna risposta dal Tavio",
     "codice POD, numeri"},
};

class CliProvisionPull : public CliProvision, public ::testing::WithParamInterface<PullCase> {};

TEST_P(CliProvisionPull, FailsTheUnitAtTheStepItWasPulledIn) {
  const PullCase& c = GetParam();
  std::string unit = "--number +393330000001 --pod VECCHIO1 " + c.pull;
  std::vector<std::string> more{"--once", "--signal-seconds", kPullSignalSeconds};
  std::string verdict = c.verdict;
  if (c.update) {
    unit += " --firmware \"FW 1.0\" --firmware-after-update \"FW 2.0\"";
    const fs::path folder = FirmwareFolder(kPullRunFileBytes);
    more.insert(more.end(), {"--firmware", folder.string(), "--firmware-version", "FW 2.0"});
    verdict = std::regex_replace(verdict, std::regex("<FW/"), "<" + folder.string() + "/");
  }
  const auto sim = StartUnits({unit});
  more.insert(more.end(), {"--device", sim->DevicePath()});
  const CliResult run =
      Provision(Units("codice POD;numeri\nIT001E00000001;3331111111\n"), more, Journal::On);

  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 1u);
  const Cells& line = report[0];
  EXPECT_EQ(line[kVerdict], verdict) << Describe(line);
  EXPECT_EQ(line[kChanged], c.changed) << Describe(line);
  EXPECT_EQ(line[kPod], "IT001E00000001") << Describe(line);
  EXPECT_EQ(line[kSim], "'+393330000001") << Describe(line);

  // The journal's line of the unit: time, time, port, POD, SIM, operation, outcome, copy.
  const std::string journal = ReadAll(JournalFile());
  std::optional<Cells> unitLine;
  for (const std::string& text : Lines(journal)) {
    if (text.find("\"Programmazione in serie\"") != std::string::npos) {
      unitLine = SplitCsvLine(text.substr(0, text.find_last_not_of('\r') + 1));
    }
  }
  ASSERT_TRUE(unitLine) << journal;
  ASSERT_EQ(unitLine->size(), 8u) << journal;
  EXPECT_EQ((*unitLine)[3], "IT001E00000001") << journal;
  EXPECT_EQ((*unitLine)[4], "'+393330000001") << journal;
  EXPECT_EQ((*unitLine)[6], verdict) << journal;
}

INSTANTIATE_TEST_SUITE_P(Station, CliProvisionPull, ::testing::ValuesIn(kPulls),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The signal: measured for the given time; a weak one fails the unit, with
// its figures in the report either way.

struct SignalCase {
  const char* name;
  std::string csq;
  int exitCode;
  std::string csqFigure;  // least and greatest CSQ
  std::string csqMean;
  std::string dbmFigure;  // least and greatest dBm
  std::string dbmMean;
  std::string verdict;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

const SignalCase kSignals[] = {
    {"Weak", "5,0", 1, "5", "5,0", "-103", "-103,0",
     "Misura segnale: segnale debole: CSQ medio 5,0, minimo 10"},
    {"Good", "18,0", 0, "18", "18,0", "-77", "-77,0", "OK"},
};

class CliProvisionSignal : public CliProvision, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(CliProvisionSignal, IsMeasuredAndJudged) {
  const SignalCase& signal = GetParam();
  const auto sim = StartDevice({"--csq", signal.csq, "--operator", "Rete Prova"});
  const CliResult run =
      Provision(Units("codice POD\nIT001E00000001\n"),
                {"--device", sim->DevicePath(), "--once", "--signal-seconds", "2"});

  EXPECT_EQ(run.exitCode, signal.exitCode) << run.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 1u);
  const Cells& line = report[0];
  EXPECT_EQ(line[kReadBack], "OK") << Describe(line);
  EXPECT_EQ(line[kOperator], "Rete Prova") << Describe(line);
  EXPECT_EQ(line[kCsqMin], signal.csqFigure) << Describe(line);
  EXPECT_EQ(line[kCsqMean], signal.csqMean) << Describe(line);
  EXPECT_EQ(line[kCsqMax], signal.csqFigure) << Describe(line);
  EXPECT_EQ(line[kDbmMin], signal.dbmFigure) << Describe(line);
  EXPECT_EQ(line[kDbmMean], signal.dbmMean) << Describe(line);
  EXPECT_EQ(line[kDbmMax], signal.dbmFigure) << Describe(line);
  EXPECT_EQ(line[kVerdict], signal.verdict) << Describe(line);
  // Measured in test-mode passes, and the device left in script mode.
  EXPECT_TRUE(AnyStartsWith(Received(*sim), "csq")) << ReadAll(ReceivedLog(*sim));
  EXPECT_NE(sim->ReadStateFile("state.txt").find("mode=script\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Station, CliProvisionSignal, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// The firmware step: a unit on another version is updated (and read again),
// one on the given version is not, a unit found in AT mode is updated before
// anything else, and without a firmware folder it is not touched.

struct FirmwareCase {
  const char* name;
  std::vector<std::string> sim;
  bool withFolder;
  int exitCode;
  bool updated;         // the five files reached the device
  std::string version;  // the report's "versione firmware"
  std::string verdict;
};

void PrintTo(const FirmwareCase& c, std::ostream* out) {
  *out << c.name;
}

const FirmwareCase kFirmwareCases[] = {
    {"OtherVersionIsUpdated",
     {"--firmware", "FW 1.0", "--firmware-after-update", "FW 2.0"},
     true,
     0,
     true,
     "FW 2.0",
     "OK"},
    {"SameVersionIsLeftAlone", {"--firmware", "FW 2.0"}, true, 0, false, "FW 2.0", "OK"},
    {"StillTheOldVersionAfterTheUpdateFails",
     {"--firmware", "FW 1.0"},
     true,
     1,
     true,
     "FW 1.0",
     "Aggiornamento firmware: versione FW 1.0 dopo l'aggiornamento, attesa FW 2.0"},
    {"AtModeIsUpdatedFirst",
     {"--at-mode", "--firmware", "FW 1.0", "--firmware-after-update", "FW 2.0"},
     true,
     0,
     true,
     "FW 2.0",
     "OK"},
    {"AtModeWithoutAFolderIsNotTouched",
     {"--at-mode"},
     false,
     1,
     false,
     "",
     "Identificazione: Tavio in modalità AT (script fermo): serve l'aggiornamento firmware"},
};

class CliProvisionFirmware : public CliProvision,
                             public ::testing::WithParamInterface<FirmwareCase> {};

TEST_P(CliProvisionFirmware, IsUpdatedOnlyWhenItsVersionDiffers) {
  const FirmwareCase& c = GetParam();
  const fs::path folder = FirmwareFolder();
  const auto sim = StartDevice(c.sim);
  std::vector<std::string> more{"--device", sim->DevicePath(), "--once", "--signal-seconds", "0"};
  if (c.withFolder) {
    more.insert(more.end(), {"--firmware", folder.string(), "--firmware-version", "FW 2.0"});
  }
  const CliResult run = Provision(Units("codice POD\nIT001E00000001\n"), more);

  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0][kFirmware], c.version) << Describe(report[0]);
  EXPECT_EQ(report[0][kVerdict], c.verdict) << Describe(report[0]);
  const std::string received = ReadAll(ReceivedLog(*sim));
  EXPECT_EQ(received.find("AT#wscript=\"unit_run.pyo\"") != std::string::npos, c.updated)
      << received;
  if (c.updated) {
    EXPECT_EQ(sim->ReadStateFile("unit_run.pyo"), "script unit_run.pyo\n");
  }
  if (!c.withFolder) {
    // Its script, maybe half written, was never started.
    EXPECT_EQ(received.find("AT#execscr"), std::string::npos) << received;
  }
}

INSTANTIATE_TEST_SUITE_P(Station, CliProvisionFirmware, ::testing::ValuesIn(kFirmwareCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that stores another POD than the one sent: the read-back tells,
// and no field counts as changed.
TEST_F(CliProvision, ADeviceThatStoresSomethingElseFailsTheReadBack) {
  const auto sim = StartDevice({"--pod", "VECCHIO1", "--keep-pod"});
  const CliResult run =
      Provision(Units("codice POD;numeri\nIT001E00000001;3331111111\n"),
                {"--device", sim->DevicePath(), "--once", "--signal-seconds", "0"});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 1u);
  // The report's columns name fields by their keys, for scripts; the
  // verdict as the configuration dialog names them, for the operator.
  EXPECT_EQ(report[0][kReadBack], "Diversa: codice POD") << Describe(report[0]);
  EXPECT_EQ(report[0][kVerdict],
            "Rilettura: il Tavio conserva valori diversi da quelli inviati (Codice POD)")
      << Describe(report[0]);
  // What the unit does not show it holds did not change on it.
  EXPECT_EQ(report[0][kChanged], "") << Describe(report[0]);
}

// A second run with the same report goes on with the rows left; once none is
// left it says so and touches no device.
TEST_F(CliProvision, ARerunSkipsTheRowsAlreadyOk) {
  const fs::path units = Units(
      "codice POD;numeri\n"
      "IT001E00000001;3331111111\n"
      "IT001E00000002;3332222222\n");
  {
    const auto first = StartDevice({"--number", "+393330000001"}, "first");
    const CliResult run =
        Provision(units, {"--device", first->DevicePath(), "--once", "--signal-seconds", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  {
    const auto second = StartDevice({"--number", "+393330000002"}, "second");
    const CliResult run =
        Provision(units, {"--device", second->DevicePath(), "--signal-seconds", "0"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(second->ReadStateFile("config.txt"),
              ConfigTextOf(RowConfig(L"IT001E00000002", L"3332222222")));
  }
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0][kRow], "2");
  EXPECT_EQ(report[1][kRow], "3");
  EXPECT_EQ(report[1][kVerdict], "OK") << Describe(report[1]);

  const auto third = StartDevice({"--number", "+393330000003"}, "third");
  const auto start = Clock::now();
  const CliResult run =
      Provision(units, {"--device", third->DevicePath(), "--signal-seconds", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(run.out.find("Ogni riga del file delle unità è già programmata"), std::string::npos)
      << run.out;
  EXPECT_EQ(ReadAll(ReceivedLog(*third)), "");
  EXPECT_EQ(Report().size(), 2u);
}

// ---------------------------------------------------------------------------
// Which row a unit gets: the POD given with --pod, else the row with its SIM
// number, not just the next row.

struct RowChoiceCase {
  const char* name;
  std::string units;
  std::vector<std::string> args;
  int row;
  std::wstring pod;
};

void PrintTo(const RowChoiceCase& c, std::ostream* out) {
  *out << c.name;
}

const RowChoiceCase kRowChoices[] = {
    {"GivenPodCode",
     "codice POD;numeri\n"
     "IT001E00000001;3331111111\n"
     "IT001E00000002;3332222222\n"
     "IT001E00000003;3333333333\n",
     {"--pod", "IT001E00000003"},
     4,
     L"IT001E00000003"},
    {"GivenPodCodeInAnotherCase",
     "codice POD;numeri\n"
     "IT001E00000001;3331111111\n"
     "IT001E00000002;3332222222\n",
     {"--pod", "it001e00000002"},
     3,
     L"IT001E00000002"},
    {"MatchingSimNumber",
     "codice POD;numeri;numero SIM\n"
     "IT001E00000001;3331111111;+393339999999\n"
     "IT001E00000002;3332222222;\n"
     "IT001E00000003;3333333333;+393330000001\n",
     {},
     4,
     L"IT001E00000003"},
};

class CliProvisionRowChoice : public CliProvision,
                              public ::testing::WithParamInterface<RowChoiceCase> {};

TEST_P(CliProvisionRowChoice, GivesTheUnitItsRow) {
  const RowChoiceCase& choice = GetParam();
  const auto sim = StartDevice({"--number", "+393330000001"});
  std::vector<std::string> args{"--device", sim->DevicePath(), "--once", "--signal-seconds", "0"};
  args.insert(args.end(), choice.args.begin(), choice.args.end());
  const CliResult run = Provision(Units(choice.units), args);

  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0][kRow], std::to_string(choice.row)) << Describe(report[0]);
  EXPECT_EQ(report[0][kPod], WideToUtf8(choice.pod)) << Describe(report[0]);
  EXPECT_EQ(report[0][kVerdict], "OK") << Describe(report[0]);
  const std::wstring callers(7, static_cast<wchar_t>(L'0' + choice.row - 1));
  EXPECT_EQ(sim->ReadStateFile("config.txt"),
            ConfigTextOf(RowConfig(choice.pod, L"333" + callers)));
}

INSTANTIATE_TEST_SUITE_P(Station, CliProvisionRowChoice, ::testing::ValuesIn(kRowChoices),
                         [](const auto& info) { return std::string(info.param.name); });

// A unit that holds the POD code of a row that waits (one that failed after
// its send, a weak signal say) takes that row again rather than the next
// one; given another row by the operator, it is not overwritten. Its POD
// code is read from the copy whether or not the rest of what it holds is a
// configuration the tool can open.
struct HeldPodCase {
  const char* name;
  bool brokenConfiguration;  // the unit's config.txt lacks a required field
  std::vector<std::string> args;
  int exitCode;
  std::string row;
  std::string verdict;
};

void PrintTo(const HeldPodCase& c, std::ostream* out) {
  *out << c.name;
}

ConfigData WithoutRelayState(ConfigData data) {
  data.RestoreRelayState.clear();  // a required field: the text is no configuration
  return data;
}

class CliProvisionHeldPod : public CliProvision,
                            public ::testing::WithParamInterface<HeldPodCase> {};

TEST_P(CliProvisionHeldPod, AUnitHoldingARowsPodGetsThatRowOrIsNotOverwritten) {
  const HeldPodCase& c = GetParam();
  const ConfigData held = RowConfig(L"IT001E00000002");
  const auto sim = StartDevice(
      {"--config",
       Write("held.txt", ConfigTextOf(c.brokenConfiguration ? WithoutRelayState(held) : held))
           .string()});
  const std::string before = sim->ReadStateFile("config.txt");
  std::vector<std::string> args{"--device", sim->DevicePath(), "--once", "--signal-seconds", "0"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CliResult run = Provision(Units("codice POD;numeri\n"
                                        "IT001E00000001;3331111111\n"
                                        "IT001E00000002;3332222222\n"),
                                  args);

  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0][kRow], c.row) << Describe(report[0]);
  EXPECT_EQ(report[0][kVerdict], c.verdict) << Describe(report[0]);
  if (c.exitCode == 0) {
    EXPECT_EQ(sim->ReadStateFile("config.txt"),
              ConfigTextOf(RowConfig(L"IT001E00000002", L"3332222222")));
  } else {
    EXPECT_EQ(sim->ReadStateFile("config.txt"), before);
    EXPECT_FALSE(AnyStartsWith(Received(*sim), "AT#wscript")) << ReadAll(ReceivedLog(*sim));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Station, CliProvisionHeldPod,
    ::testing::Values(HeldPodCase{"ItsWaitingRowBeforeTheNext", false, {}, 0, "3", "OK"},
                      HeldPodCase{
                          "ItsWaitingRowWhenTheRestIsNoConfiguration", true, {}, 0, "3", "OK"},
                      HeldPodCase{"AnotherRowGivenByTheOperator",
                                  false,
                                  {"--pod", "IT001E00000001"},
                                  1,
                                  "2",
                                  "Copia di sicurezza: il Tavio ha già il codice POD "
                                  "IT001E00000002 della riga 3: non viene sovrascritto"},
                      HeldPodCase{"AnotherRowGivenWhenTheRestIsNoConfiguration",
                                  true,
                                  {"--pod", "IT001E00000001"},
                                  1,
                                  "2",
                                  "Copia di sicurezza: il Tavio ha già il codice POD "
                                  "IT001E00000002 della riga 3: non viene sovrascritto"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C during a long measurement ends the run within seconds; the unit is
// not taken for done.
TEST_F(CliProvision, CtrlCDuringTheSignalMeasurementEndsTheRunSoon) {
  const auto sim = StartDevice({"--number", "+393330000001"});
  CliProcess cli(ProvisionArgs(Units("codice POD\nIT001E00000001\nIT001E00000002\n"),
                               {"--device", sim->DevicePath(), "--signal-seconds", "20"}),
                 scratch.Path());
  ASSERT_TRUE(cli.WaitForError("Misura segnale", std::chrono::seconds(30)));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // well into the passes
  const auto interrupted = Clock::now();
  cli.Interrupt();
  const std::optional<CliResult> run = cli.Wait(std::chrono::seconds(40));
  ASSERT_TRUE(run);
  EXPECT_LT(Clock::now() - interrupted, std::chrono::seconds(8));

  EXPECT_EQ(run->exitCode, 1) << run->err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0][kVerdict], "Misura segnale: fermato dall'operatore durante la misura")
      << Describe(report[0]);
  // What was measured before the stop is kept.
  EXPECT_EQ(report[0][kCsqMean], "18,0") << Describe(report[0]);
  EXPECT_NE(run->err.find("0 unità OK su 1"), std::string::npos) << run->err;
  // The device is left in script mode, where the station found it.
  EXPECT_NE(sim->ReadStateFile("state.txt").find("mode=script\n"), std::string::npos);
}

// A report that cannot be written for a while (held by a spreadsheet, a
// full disk) loses no line: the first unit's line is kept, told once, and
// goes with the second unit's once the report can be written again.
TEST_F(CliProvision, AReportLineThatCannotBeWrittenGoesWithTheNextOne) {
  const auto sim = StartUnits({
      "--number +393330000001 --unplug-after-vivo 2",
      "--number +393330000002 --gap 5000",
  });
  CliProcess cli(ProvisionArgs(Units("codice POD\nIT001E00000001\nIT001E00000002\n"),
                               {"--device", sim->DevicePath(), "--signal-seconds", "1"}),
                 scratch.Path());
  ASSERT_TRUE(cli.WaitForError("Misura segnale", std::chrono::seconds(30)));
  // Where the report goes, a folder: no line can be written there.
  fs::create_directories(ReportFile());
  ASSERT_TRUE(cli.WaitForError("impossibile scrivere nel rapporto", std::chrono::seconds(30)));
  fs::remove(ReportFile());
  const std::optional<CliResult> run = cli.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exitCode, 0) << run->err;

  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0][kPod], "IT001E00000001") << Describe(report[0]);
  EXPECT_EQ(report[1][kPod], "IT001E00000002") << Describe(report[1]);
  const std::string err = run->err;
  EXPECT_EQ(err.find("impossibile scrivere nel rapporto"),
            err.rfind("impossibile scrivere nel rapporto"))
      << "told more than once: " << err;
}

// The signal step counts down and shows the level of each pass as it is read.
TEST_F(CliProvision, TheSignalStepShowsTheTimeLeftAndEachPassLevel) {
  const auto sim = StartDevice({"--number", "+393330000001"});
  const CliResult run = Provision(Units(kThreeRows), {"--device", sim->DevicePath(), "--once",
                                                      "--signal-seconds", "3", "--verbose"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("Misura segnale (riga 2, IT001E00000001) - Lettura segnale: ancora 3 s\n"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(
      std::regex_search(run.err, std::regex("Lettura segnale: ancora [0-2] s · CSQ [0-9]+")))
      << run.err;
}

// Two stations given one report would both take the same rows: while one
// runs, the second is refused at its start with who holds the report, and
// sends nothing; once the first has ended the report is free again.
TEST_F(CliProvision, ASecondStationOnTheSameReportIsRefusedWhileTheFirstRuns) {
  const auto first = StartDevice({"--number", "+393330000001"}, "first");
  const auto second = StartDevice({"--number", "+393330000002"}, "second");
  const fs::path units = Units(kThreeRows);
  CliProcess running(
      ProvisionArgs(units, {"--device", first->DevicePath(), "--once", "--signal-seconds", "3"}),
      scratch.Path());
  ASSERT_TRUE(running.WaitForError("Misura segnale", std::chrono::seconds(30)));

  const CliResult refused =
      Provision(units, {"--device", second->DevicePath(), "--once", "--signal-seconds", "0"});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_NE(refused.err.find("Il rapporto è in uso dalla stazione di "), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("(" + first->DevicePath() + ")"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadAll(ReceivedLog(*second)), "");

  const std::optional<CliResult> ended = running.Wait(std::chrono::seconds(40));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exitCode, 0) << ended->err;
  const CliResult after =
      Provision(units, {"--device", second->DevicePath(), "--once", "--signal-seconds", "0"});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 2u);
  EXPECT_NE(report[0][kPod], report[1][kPod]);
}

// ---------------------------------------------------------------------------
// The paper output comes from tavio-paper beside tavio-cli, loaded only for
// --pdf and --labels: a copy of the two elsewhere writes both; a tavio-cli
// alone (or beside something else) refuses them in one line before anything
// reaches a unit, and provisions without them.

// What pdftotext reads in `pdf`, every run of blanks made one space; nothing
// when it cannot.
std::optional<std::string> PdfText(const fs::path& pdf) {
  const std::string command =
      "pdftotext -enc UTF-8 " + ShellQuoted(pdf.string()) + " - 2>/dev/null";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) {
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  while (const std::size_t read = fread(buffer, 1, sizeof buffer, pipe.get())) {
    text.append(buffer, read);
  }
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

bool IsPdf(const fs::path& file) {
  return ReadAll(file).starts_with("%PDF-");
}

#ifndef TAVIO_PAPER_PATH
// Built without the paper output: these tests skip.
#define TAVIO_PAPER_PATH ""
#define TAVIO_OTHER_PAPER_PATH ""
#endif

// What lies beside the copy of tavio-cli as its tavio-paper.
enum class Beside { TavioPaper, Nothing, AnotherVersion, NotALibrary };

class CliProvisionPaper : public CliProvision {
 protected:
  void SetUp() override {
    if (std::string_view(TAVIO_PAPER_PATH).empty()) {
      GTEST_SKIP() << "built without the paper output";
    }
  }

  // A folder of its own holding a copy of tavio-cli and `beside`; the copy's path.
  fs::path CopiedProgram(Beside beside) {
    const fs::path folder = scratch.Path() / "programma";
    fs::create_directories(folder);
    fs::copy_file(TAVIO_CLI_PATH, folder / "tavio-cli");
    const fs::path module = folder / fs::path(TAVIO_PAPER_PATH).filename();
    switch (beside) {
      case Beside::TavioPaper:
        fs::copy_file(TAVIO_PAPER_PATH, module);
        break;
      case Beside::AnotherVersion:
        fs::copy_file(TAVIO_OTHER_PAPER_PATH, module);
        break;
      case Beside::NotALibrary:
        std::ofstream(module) << std::string(4096, 'x');
        break;
      case Beside::Nothing:
        break;
    }
    return folder / "tavio-cli";
  }
  CliResult ProvisionWith(const fs::path& program, const fs::path& units,
                          const std::vector<std::string>& more) {
    return RunCliAt(program, ProvisionArgs(units, more), scratch.Path(), kRunTimeLimitSeconds);
  }
  fs::path Reports() const { return scratch.Path() / "rapporti"; }
  fs::path Labels() const { return scratch.Path() / "etichette.pdf"; }
};

// Every field of the unit crosses into tavio-paper: the report and the label
// show what the station found.
TEST_F(CliProvisionPaper, ReportAndLabelComeFromTavioPaperBesideTheProgram) {
  const auto sim = StartDevice(
      {"--number", "+393330000001", "--firmware", "FW 3.1", "--operator", "Rete Prova"});
  const CliResult run = ProvisionWith(
      CopiedProgram(Beside::TavioPaper), Units("codice POD;numeri\nIT001E00000001;3331111111\n"),
      {"--device", sim->DevicePath(), "--once", "--signal-seconds", "2", "--pdf",
       Reports().string(), "--labels", Labels().string()});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 1u);
  std::vector<fs::path> reports;
  for (const fs::directory_entry& entry : fs::directory_iterator(Reports())) {
    reports.push_back(entry.path());
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].filename().string().starts_with("IT001E00000001_")) << reports[0];
  ASSERT_TRUE(IsPdf(reports[0])) << reports[0];
  ASSERT_TRUE(IsPdf(Labels()));

  const std::optional<std::string> text = PdfText(reports[0]);
  if (!text) {
    GTEST_SKIP() << "no pdftotext to read the PDFs back";
  }
  for (const std::string& part :
       {std::string("Esito: OK"), std::string("Codice POD IT001E00000001"),
        std::string("Numero SIM +393330000001"), std::string("Versione firmware FW 3.1"),
        "Porta " + sim->DevicePath(), std::string("Riga del file delle unità 2"),
        "Copia di sicurezza " + report[0][kBackupCopy], std::string("Gestore Rete Prova")}) {
    EXPECT_NE(text->find(part), std::string::npos) << "no \"" << part << "\" in: " << *text;
  }
  const std::optional<std::string> label = PdfText(Labels());
  ASSERT_TRUE(label);
  EXPECT_NE(label->find("IT001E00000001"), std::string::npos) << *label;
  EXPECT_NE(label->find("+393330000001"), std::string::npos) << *label;
}

// Each unit's PDF is written as it ends and the labels after each OK unit,
// not at the run's end: a run cut short keeps them. SIGTERM stops the run as
// the first Ctrl-C does.
TEST_F(CliProvisionPaper, EachUnitsPaperIsWrittenAsItEndsAndSigtermStopsTheRun) {
  const auto sim = StartUnits({
      "--number +393330000001 --unplug-after-vivo 2",
      "--number +393330000002 --gap 120000",
  });
  CliProcess cli(ProvisionArgs(Units("codice POD\nIT001E00000001\nIT001E00000002\n"),
                               {"--device", sim->DevicePath(), "--signal-seconds", "1", "--pdf",
                                Reports().string(), "--labels", Labels().string()}),
                 scratch.Path());
  ASSERT_TRUE(cli.WaitForError("Attesa scollegamento", std::chrono::seconds(40)));
  // The second unit never comes: the first unit's paper is there meanwhile.
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline &&
         !(fs::exists(Reports()) && !fs::is_empty(Reports()) && IsPdf(Labels()))) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(fs::exists(Reports()) && !fs::is_empty(Reports()));
  for (const fs::directory_entry& entry : fs::directory_iterator(Reports())) {
    EXPECT_TRUE(entry.path().filename().string().starts_with("IT001E00000001_")) << entry.path();
    EXPECT_TRUE(IsPdf(entry.path())) << entry.path();
  }
  ASSERT_TRUE(IsPdf(Labels()));
  if (const std::optional<std::string> label = PdfText(Labels())) {
    EXPECT_NE(label->find("IT001E00000001"), std::string::npos) << *label;
  }

  cli.Terminate();
  const std::optional<CliResult> run = cli.Wait(std::chrono::seconds(20));
  ASSERT_TRUE(run);
  EXPECT_NE(run->err.find("arresto alla fine del passo in corso"), std::string::npos) << run->err;
  EXPECT_EQ(run->exitCode, 0) << run->err;
  EXPECT_NE(run->err.find("1 unità OK su 1"), std::string::npos) << run->err;
}

TEST_F(CliProvisionPaper, ALoneProgramProvisionsWithoutPaper) {
  const auto sim = StartDevice({"--number", "+393330000001"});
  const CliResult run =
      ProvisionWith(CopiedProgram(Beside::Nothing), Units("codice POD\nIT001E00000001\n"),
                    {"--device", sim->DevicePath(), "--once", "--signal-seconds", "0"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Cells> report = Report();
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0][kVerdict], "OK") << Describe(report[0]);
}

struct MissingPaperCase {
  const char* name;
  Beside beside;
  std::vector<std::string> paper;  // the options, "DIR" and "FILE" for the test's own paths
  std::string reason;              // what the line's parenthesis says
};

void PrintTo(const MissingPaperCase& c, std::ostream* out) {
  *out << c.name;
}

const MissingPaperCase kMissingPapers[] = {
    {"NothingBesideForPdf", Beside::Nothing, {"--pdf", "DIR"}, "No such file or directory"},
    {"NothingBesideForLabels", Beside::Nothing, {"--labels", "FILE"}, "No such file or directory"},
    {"AnotherVersionBeside", Beside::AnotherVersion, {"--pdf", "DIR"}, "tavio_write_paper_2"},
    {"NotALibraryBeside", Beside::NotALibrary, {"--labels", "FILE"}, "invalid ELF header"},
};

class CliProvisionMissingPaper : public CliProvisionPaper,
                                 public ::testing::WithParamInterface<MissingPaperCase> {};

TEST_P(CliProvisionMissingPaper, IsToldInOneLineBeforeAnythingIsSent) {
  const MissingPaperCase& c = GetParam();
  const auto sim = StartDevice({"--pod", "VECCHIO1"});
  const std::string before = sim->ReadStateFile("config.txt");
  std::vector<std::string> more{"--device", sim->DevicePath(), "--once", "--signal-seconds", "0"};
  for (const std::string& arg : c.paper) {
    more.push_back(arg == "DIR" ? Reports().string() : arg == "FILE" ? Labels().string() : arg);
  }
  const CliResult run =
      ProvisionWith(CopiedProgram(c.beside), Units("codice POD\nIT001E00000001\n"), more);

  EXPECT_EQ(run.exitCode, 2);
  const std::string line =
      "tavio-cli provision: --pdf and --labels need tavio-paper.so beside tavio-cli (";
  EXPECT_TRUE(run.err.starts_with(line)) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_TRUE(run.err.ends_with(")\n")) << run.err;
  EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(ReceivedLog(*sim)), "");
  EXPECT_EQ(sim->ReadStateFile("config.txt"), before);
  EXPECT_FALSE(fs::exists(ReportFile()));
  EXPECT_FALSE(fs::exists(Reports()));
  EXPECT_FALSE(fs::exists(Labels()));
}

INSTANTIATE_TEST_SUITE_P(Paper, CliProvisionMissingPaper, ::testing::ValuesIn(kMissingPapers),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Usage errors: exit 2 before any port is opened.

struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // after "provision --units U --base B"; "r.csv" is the report
  std::string message;
};

void PrintTo(const UsageCase& c, std::ostream* out) {
  *out << c.name;
}

const UsageCase kUsages[] = {
    {"MissingReport",
     {"--device", "/dev/null"},
     "give --units FILE, --base FILE and --report FILE"},
    {"FirmwareWithoutVersion",
     {"--report", "r.csv", "--device", "/dev/null", "--firmware", "fw"},
     "give --firmware DIR and --firmware-version TEXT together"},
    {"VersionWithoutFirmware",
     {"--report", "r.csv", "--device", "/dev/null", "--firmware-version", "1.11"},
     "give --firmware DIR and --firmware-version TEXT together"},
    {"PortGivenTwice",
     {"--report", "r.csv", "--device", "/dev/ttyX", "--device", "/dev/ttyX"},
     "the port /dev/ttyX is given twice"},
    {"NoPort", {"--report", "r.csv"}, "give at least one --port N or --device PATH"},
    {"SignalSecondsNotANumber",
     {"--report", "r.csv", "--device", "/dev/null", "--signal-seconds", "due"},
     "--signal-seconds needs a number"},
};

class CliProvisionUsage : public CliProvision, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliProvisionUsage, ExitsTwo) {
  const UsageCase& usage = GetParam();
  std::vector<std::string> args{"provision", "--units",
                                Units("codice POD\nIT001E00000001\n").string(), "--base",
                                Base().string()};
  for (const std::string& arg : usage.args) {
    args.push_back(arg == "r.csv" ? ReportFile().string() : arg);
  }
  const CliResult run = RunCli(args, scratch.Path(), kRunTimeLimitSeconds);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find(usage.message), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(ReportFile()));
}

INSTANTIATE_TEST_SUITE_P(Provision, CliProvisionUsage, ::testing::ValuesIn(kUsages),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A day at the bench: four ports, forty rows, units pulled at every step,
// the next one plugged in at once, failed units tested again.

// A pseudo-terminal made to look like a USB adapter with a serial number,
// in a folder of the shape of /sys/class/tty (TAVIO_SYS_CLASS_TTY): the
// identity the station follows its port by.
class FakeAdapters {
 public:
  explicit FakeAdapters(const fs::path& root) : root_(root) {
    const fs::path usb = root_ / "devices" / "1-1.4";
    fs::create_directories(usb / "1-1.4:1.0");
    std::ofstream(usb / "idVendor") << "0403\n";
    std::ofstream(usb / "idProduct") << "6001\n";
    std::ofstream(usb / "manufacturer") << "FTDI\n";
    std::ofstream(usb / "product") << "FT232R USB UART\n";
    std::ofstream(usb / "serial") << "A10K3XYZ\n";
    std::ofstream(usb / "1-1.4:1.0" / "bInterfaceNumber") << "00\n";
    fs::create_directories(ClassTty());
  }
  fs::path ClassTty() const { return root_ / "class" / "tty"; }
  // The adapter is behind `device` (/dev/pts/N) now, and behind no other.
  void PlugInto(const std::string& device) {
    Unplug();
    plugged_ = ClassTty() / fs::path(device).filename();
    fs::create_directories(plugged_);
    fs::create_directory_symlink(root_ / "devices" / "1-1.4" / "1-1.4:1.0", plugged_ / "device");
  }
  void Unplug() {
    if (!plugged_.empty()) {
      fs::remove_all(plugged_);
      plugged_.clear();
    }
  }

 private:
  fs::path root_;
  fs::path plugged_;
};

// Waits until the file at `file` holds `text`.
bool WaitForText(const fs::path& file, const std::string& text, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (ReadAll(file).find(text) != std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(CliProvision, FourPortsThroughFortyUnitsAsABenchWorks) {
  constexpr int kPorts = 4;
  constexpr int kRows = 40;
  // The last port is COM3, an adapter that is pulled half-way through its
  // units, while another device takes COM3, and comes back as COM6.
  constexpr int kAdapterPort = kPorts - 1;
  constexpr std::size_t kUnitsBeforeThePull = 7;
  // Row 2 + 10 * port + 1 is tied to the port's unit tested again; its SIM
  // is written in a national form the unit's "+39..." must match.
  std::string units = "codice POD;numeri;numero SIM\n";
  std::vector<std::string> pods;
  for (int row = 0; row < kRows; ++row) {
    char pod[32];
    std::snprintf(pod, sizeof pod, "IT001E%08d", row + 1);
    pods.emplace_back(pod);
    const bool tied = row % 10 == 1;
    units += pods.back() + ";3331111111;" +
             (tied ? "0039 333 700000" + std::to_string(row / 10) : std::string()) + "\n";
  }
  std::mt19937 random(20270103);
  std::vector<std::vector<BenchUnit>> bench(kPorts);
  const Pull pulls[] = {Pull::Identify, Pull::Copy, Pull::Send, Pull::ReadBack, Pull::Signal};
  for (int port = 0; port < kPorts; ++port) {
    std::vector<BenchUnit>& line = bench[static_cast<std::size_t>(port)];
    const std::string retested = "+39333700000" + std::to_string(port);
    // The unit of the tied row first fails its signal, holding the row's POD,
    // and comes back later to be tested again.
    line.push_back({retested, Pull::Signal, 0, ""});
    for (int i = 0; i < 13; ++i) {
      BenchUnit unit;
      unit.number = "+39333" + std::to_string(1000000 + port * 100 + i);
      unit.pull = random() % 4 == 0 ? pulls[random() % std::size(pulls)] : Pull::None;
      unit.gapMs = random() % 3 == 0 ? 2500 : 200 + static_cast<int>(random() % 400);
      line.push_back(unit);
      if (i == 5) {
        line.push_back({retested, Pull::None, 300, pods[static_cast<std::size_t>(port * 10 + 1)]});
      }
    }
  }
  // Each port's simulators, with the index in the port's line of their first unit.
  struct PortSim {
    std::unique_ptr<SimProcess> sim;
    std::size_t firstUnit = 0;
  };
  std::vector<std::vector<PortSim>> sims(kPorts);
  const auto unitLines = [&](int port, std::size_t from, std::size_t to) {
    std::vector<std::string> lines;
    const std::vector<BenchUnit>& line = bench[static_cast<std::size_t>(port)];
    for (std::size_t i = from; i < std::min(to, line.size()); ++i) {
      lines.push_back(UnitLine(line[i]));
    }
    return lines;
  };
  const TempDir ports("tavio-bench-ports");
  const ScopedEnv portsDir("TAVIO_PORTS_DIR", ports.Path().c_str());
  const ScopedEnv noAutoPorts("TAVIO_PORTS_AUTO", "0");
  FakeAdapters adapter(scratch.Path() / "sys");
  const ScopedEnv sysClassTty("TAVIO_SYS_CLASS_TTY", adapter.ClassTty().c_str());
  const auto point = [&](int com, const std::string& device) {
    const fs::path link = ports.Path() / ("com" + std::to_string(com));
    fs::remove(link);
    fs::create_symlink(device, link);
  };
  std::vector<std::string> args;
  for (int port = 0; port < kPorts; ++port) {
    const bool adapterPort = port == kAdapterPort;
    const std::string name = "port" + std::to_string(port);
    sims[static_cast<std::size_t>(port)].push_back(
        {StartUnits(unitLines(port, 0, adapterPort ? kUnitsBeforeThePull : SIZE_MAX), name), 0});
    const std::string& device = sims[static_cast<std::size_t>(port)].back().sim->DevicePath();
    if (adapterPort) {
      adapter.PlugInto(device);
      point(3, device);
      args.insert(args.end(), {"--port", "3"});
    } else {
      args.insert(args.end(), {"--device", device});
    }
  }
  args.insert(args.end(), {"--signal-seconds", "1"});
  const auto start = Clock::now();
  CliProcess cli(ProvisionArgs(Units(units), args), scratch.Path());

  // The adapter's first units done, it is pulled; a device that would
  // answer takes COM3 while the adapter is away; it comes back as COM6 with
  // the rest of its units.
  std::vector<PortSim>& adapterSims = sims[kAdapterPort];
  ASSERT_TRUE(WaitForText(adapterSims[0].sim->StateDir() / "units.log",
                          "unit " + std::to_string(kUnitsBeforeThePull) + " unplugged",
                          std::chrono::seconds(300)))
      << "the adapter's first units were not served";
  adapterSims[0].sim->Kill();
  adapter.Unplug();
  const auto other = StartDevice({"--number", "+393339999999"}, "other");
  point(3, other->DevicePath());
  std::this_thread::sleep_for(std::chrono::seconds(3));
  adapterSims.push_back({StartUnits(unitLines(kAdapterPort, kUnitsBeforeThePull, SIZE_MAX), "back"),
                         kUnitsBeforeThePull});
  adapter.PlugInto(adapterSims.back().sim->DevicePath());
  point(6, adapterSims.back().sim->DevicePath());

  const std::optional<CliResult> ended = cli.Wait(std::chrono::seconds(400));
  // It ends by itself once every row is done, some units unserved.
  ASSERT_TRUE(ended) << "the run did not end by itself";
  const CliResult& run = *ended;
  EXPECT_EQ(run.exitCode, 1) << run.err;  // some units failed
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(400));
  EXPECT_EQ(ReadAll(ReceivedLog(*other)), "") << "COM3 was opened while its adapter was away";

  const std::vector<Cells> report = Report();
  std::map<std::string, int> okOfPod;
  std::map<std::string, std::vector<const Cells*>> linesOfPort;
  for (const Cells& line : report) {
    linesOfPort[line[kPort]].push_back(&line);
    if (line[kVerdict] == "OK") {
      ++okOfPod[line[kPod]];
    }
  }
  // Every row OK exactly once: no POD on two units that ended OK.
  for (const std::string& pod : pods) {
    EXPECT_EQ(okOfPod[pod], 1) << pod;
  }
  EXPECT_EQ(okOfPod.size(), pods.size());
  // One report line for each unit that ended, as standard output told them:
  // none lost, none written twice.
  std::size_t endedUnits = 0;
  for (const std::string& line : Lines(run.out)) {
    endedUnits += line.find(" SIM ") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(report.size(), endedUnits) << run.out;
  std::set<std::string> seen;
  for (const Cells& line : report) {
    EXPECT_TRUE(seen.insert(Describe(line)).second) << "twice: " << Describe(line);
  }
  // The adapter's units were served on it after it came back.
  std::set<std::string> secondHalf;
  for (std::size_t i = kUnitsBeforeThePull + 1; i < bench[kAdapterPort].size(); ++i) {
    secondHalf.insert("'" + bench[kAdapterPort][i].number);
  }
  EXPECT_TRUE(std::any_of(linesOfPort["COM3"].begin(), linesOfPort["COM3"].end(),
                          [&](const Cells* cells) { return secondHalf.contains((*cells)[kSim]); }))
      << "no unit of the adapter's second half was served";
  for (int port = 0; port < kPorts; ++port) {
    const std::vector<PortSim>& portSims = sims[static_cast<std::size_t>(port)];
    const std::vector<BenchUnit>& line = bench[static_cast<std::size_t>(port)];
    const std::string portName =
        port == kAdapterPort ? std::string("COM3") : portSims.front().sim->DevicePath();
    // The state folder a unit of this port's line was played in.
    const auto stateOf = [&](std::size_t unit) {
      const PortSim* played = &portSims.front();
      for (const PortSim& portSim : portSims) {
        if (portSim.firstUnit <= unit) {
          played = &portSim;
        }
      }
      return played->sim->ReadStateFile(UnitFolder(static_cast<int>(unit - played->firstUnit) + 1) +
                                        "/config.txt");
    };
    for (const Cells* cells : linesOfPort[portName]) {
      // The units of this port that have this SIM (a unit tested again has two).
      std::vector<std::size_t> units;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if ("'" + line[i].number == (*cells)[kSim]) {
          units.push_back(i);
        }
      }
      const std::string& verdict = (*cells)[kVerdict];
      if (verdict == "OK") {
        // An OK unit holds exactly its row's configuration.
        const std::string expected =
            ConfigTextOf(RowConfig(Utf8ToWide((*cells)[kPod]), L"3331111111"));
        EXPECT_TRUE(std::any_of(units.begin(), units.end(), [&](std::size_t i) {
          return stateOf(i) == expected;
        })) << Describe(*cells);
        continue;
      }
      // A failed unit's record names its failing step: the one it was pulled
      // at when its SIM tells which unit it was.
      // (A unit tested again whose row another run of it already did is
      // refused at the row's choice.)
      EXPECT_TRUE(verdict.starts_with("Scelta riga:") ||
                  std::any_of(std::begin(pulls), std::end(pulls),
                              [&](Pull pull) { return verdict.starts_with(StepOf(pull)); }))
          << Describe(*cells);
      if (units.size() == 1 && line[units[0]].pull != Pull::None) {
        EXPECT_TRUE(verdict.starts_with(StepOf(line[units[0]].pull))) << Describe(*cells);
      }
    }
  }
}

}  // namespace
}  // namespace tavio::test
