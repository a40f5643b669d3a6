// The over-the-air check end to end in processes: tavio-cli provision and
// sms-test against the modem simulator and unit simulators meeting on one
// SMS network folder, with the network's faults the modem simulator plays.
// A station of three ports shares the one modem.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "config/ConfigData.h"
#include "sms/ModemReplies.h"
#include "sms/SmsPdu.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/RawPort.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRunTimeLimitSeconds = 45;
const std::string kModemNumber = "+393409990000";  // the modem simulator's own

// The report's columns as its header names them, with "Prova SMS" on.
enum ReportColumn : std::size_t {
  kRow = 3,
  kPod = 4,
  kSim = 5,
  kVerdict = 17,
  kSmsOutcome = 19,
  kSmsSeconds = 20,
};

using Cells = std::vector<std::string>;

std::string Describe(const Cells& line) {
  std::string text;
  for (const std::string& cell : line) {
    text += (text.empty() ? "" : ";") + cell;
  }
  return text;
}

// "12,4" as seconds.
double Seconds(const std::string& cell) {
  std::string text = cell;
  std::replace(text.begin(), text.end(), ',', '.');
  return std::stod(text);
}

// The modem's pseudo-terminal opened after the tool has let it go, to see
// what its store still holds.
class ModemStore {
 public:
  explicit ModemStore(const std::string& path) : port_(path) {}

  // Every message of the store as "sender: text".
  std::vector<std::string> Messages() {
    At("ATE0");
    std::vector<std::string> messages;
    for (const CmglEntry& entry : ParseCmglList(At("AT+CMGL=4"))) {
      const DeliverDecoding decoding = DecodeDeliver(entry.pdu);
      if (decoding.message) {
        messages.push_back(WideToUtf8(decoding.message->sender) + ": " +
                           WideToUtf8(decoding.message->text));
      }
    }
    std::sort(messages.begin(), messages.end());
    return messages;
  }

 private:
  std::string At(const std::string& command) {
    return port_.Exchange(command + "\r", 2s, [](std::string_view reply) {
      return reply.ends_with("OK\r\n") || reply.ends_with("ERROR\r\n");
    });
  }
  RawPort port_;
};

class CliSmsEndToEnd : public testing::Test {
 protected:
  fs::path Net() const { return scratch_.Path() / "net"; }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = scratch_.Path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::unique_ptr<SimProcess> StartModem(std::vector<std::string> faults) {
    std::vector<std::string> args = {"--modem", "--sms-net", Net().string()};
    args.insert(args.end(), faults.begin(), faults.end());
    return std::make_unique<SimProcess>(args);
  }
  // A port whose units (one line of tavio-sim options each) come one after
  // another, their SIMs on the network; what reaches them goes to the
  // received log of its state folder.
  std::unique_ptr<SimProcess> StartPort(const std::vector<std::string>& units,
                                        const std::string& name) {
    std::string text;
    for (const std::string& unit : units) {
      text += unit + "\n";
    }
    const fs::path state = scratch_.Path() / name;
    fs::create_directories(state);
    return std::make_unique<SimProcess>(SimProcess::Settings{
        .args = {"--sms-net", Net().string(), "--units", Write(name + "-units.txt", text).string(),
                 "--received", (state / "received.txt").string()},
        .stateDir = state});
  }

  // The report's lines after its header, cut into cells.
  std::vector<Cells> ReportLines() const {
    std::string text = ReadAll(Report());
    std::vector<Cells> lines;
    std::size_t start = text.find("\r\n");
    EXPECT_NE(start, std::string::npos) << text;
    EXPECT_NE(text.find(";esito;secondi;prova SMS;secondi SMS\r\n"), std::string::npos) << text;
    while (start != std::string::npos && start + 2 < text.size()) {
      const std::size_t end = text.find("\r\n", start + 2);
      lines.push_back(SplitCsvLine(text.substr(start + 2, end - start - 2)));
      start = end;
    }
    return lines;
  }
  fs::path Report() const { return scratch_.Path() / "rapporto.csv"; }

  TempDir scratch_{"tavio-cli-sms-e2e"};
};

// ---------------------------------------------------------------------------
// The station: three ports, each with its unit process, and the modem.

// The units file's rows: three PODs whose callers hold the modem's number.
std::string UnitsFile(const std::string& replyColumn = "") {
  std::string text =
      "codice POD;numeri" + std::string(replyColumn.empty() ? "" : ";risposta stato") + "\n";
  for (int row = 1; row <= 3; ++row) {
    text += "IT001E0000000" + std::to_string(row) + ";\"3331111111;3409990000\"" +
            (replyColumn.empty() ? "" : ";" + replyColumn) + "\n";
  }
  return text;
}

// A row's text that makes the status answer two SMS (172 GSM characters).
const std::string kLongReply =
    "utenza $POD stato - Input=$IN - Output=$OUT - Ingresso 1: porta del quadro aperta, uscita "
    "1: rel\xC3\xA8 chiuso, utenza alimentata. Per il distacco inviare DISTACCO e il POD";

// What the report says of one unit, found by its SIM.
struct UnitOutcome {
  std::string sim;
  std::string verdict;     // "esito"
  std::string smsOutcome;  // "prova SMS"
};

struct StationCase {
  const char* name;
  std::vector<std::string> modem;               // the modem simulator's faults
  std::vector<std::vector<std::string>> ports;  // each port's units
  std::string replyColumn;                      // the rows' "risposta stato", when given
  bool once;
  int timeout;
  int exitCode;
  std::vector<UnitOutcome> outcomes;  // in the report's order for each SIM
  // What the modem's store holds afterwards ("sender: text", sorted), with
  // "$POD" the POD of the row the unit whose SIM is `podOf` had.
  std::vector<std::string> leftInModem;
  std::string podOf = "";
  // What the network did, as the modem's network.log tells it.
  std::vector<std::string> networkLog = {};
};

void PrintTo(const StationCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string kNoAnswer = "nessuna risposta entro 2 s";

const StationCase kStationCases[] = {
    {"EveryUnitGetsItsOwnAnswer",
     {"--net-delay", "100", "--net-delay-on", "+393330000002=300"},
     {{"--number +393330000001"}, {"--number +393330000002"}, {"--number +393330000003"}},
     "",
     true,
     4,
     0,
     {{"'+393330000001", "OK", "OK"},
      {"'+393330000002", "OK", "OK"},
      {"'+393330000003", "OK", "OK"}},
     {}},
    {"ALostAnswerIsNoAnswer",
     {"--net-lose", "+393330000002"},
     {{"--number +393330000001"}, {"--number +393330000002"}, {"--number +393330000003"}},
     "",
     true,
     2,
     1,
     {{"'+393330000001", "OK", "OK"},
      {"'+393330000002", "Prova SMS: " + kNoAnswer, kNoAnswer},
      {"'+393330000003", "OK", "OK"}},
     {},
     "",
     {"lost part 1/1 from +393330000002"}},
    // The second port's first unit answers past the time-out, while the
    // next unit on that port, given the same row, waits for its own
    // answer: the late one, from another SIM, stays in the modem.
    {"ALateAnswerFailsAndIsNotTakenForTheNextUnit",
     {"--net-delay-on", "+393330000002=6000", "--net-delay-on", "+393330000012=700"},
     {{"--number +393330000001"},
      {"--number +393330000002 --unplug-after-vivo 2", "--number +393330000012 --gap 200"},
      {"--number +393330000003"}},
     "",
     false,
     3,
     1,
     {{"'+393330000001", "OK", "OK"},
      {"'+393330000002", "Prova SMS: nessuna risposta entro 3 s", "nessuna risposta entro 3 s"},
      {"'+393330000012", "OK", "OK"},
      {"'+393330000003", "OK", "OK"}},
     {"+393330000002: utenza $POD stato - Input=1 - Output=0"},
     "'+393330000002"},
    {"AnAnswerInTwoPartsOutOfOrderIsJoined",
     {"--net-reorder", "received", "--net-delay", "50"},
     {{"--number +393330000001"}, {"--number +393330000002"}, {"--number +393330000003"}},
     kLongReply,
     true,
     4,
     0,
     {{"'+393330000001", "OK", "OK"},
      {"'+393330000002", "OK", "OK"},
      {"'+393330000003", "OK", "OK"}},
     {},
     "",
     {"reordered a message of 2 parts from +393330000001",
      "reordered a message of 2 parts from +393330000002",
      "reordered a message of 2 parts from +393330000003"}},
    {"AStrayMessageIsIgnoredAndLeftInTheModem",
     {"--stray", "+393471234567=Credito residuo 5,00 euro"},
     {{"--number +393330000001"}, {"--number +393330000002"}, {"--number +393330000003"}},
     "",
     true,
     4,
     0,
     {{"'+393330000001", "OK", "OK"},
      {"'+393330000002", "OK", "OK"},
      {"'+393330000003", "OK", "OK"}},
     {"+393471234567: Credito residuo 5,00 euro"}},
    // The third unit's SIM is not the one its "numero" tells: its answer
    // comes from another number, no unit's of this run, and is never taken
    // for its own; it stays in the modem. (From the number of a unit being
    // checked at the same time, that unit's check takes it as its answer,
    // the first whole message from its SIM, and fails it as different.)
    {"AnAnswerFromAnotherNumberIsNotTaken",
     {},
     {{"--number +393330000001"},
      {"--number +393330000002"},
      {"--number +393330000003 --sms-sender +393330000099"}},
     "",
     true,
     2,
     1,
     {{"'+393330000001", "OK", "OK"},
      {"'+393330000002", "OK", "OK"},
      {"'+393330000003", "Prova SMS: " + kNoAnswer, kNoAnswer}},
     {"+393330000099: utenza $POD stato - Input=1 - Output=0"},
     "'+393330000003"},
};

class CliSmsStation : public CliSmsEndToEnd, public testing::WithParamInterface<StationCase> {};

TEST_P(CliSmsStation, ReportsEachUnitsCheck) {
  const StationCase& c = GetParam();
  const auto modem = StartModem(c.modem);
  std::vector<std::unique_ptr<SimProcess>> ports;
  for (std::size_t i = 0; i < c.ports.size(); ++i) {
    ports.push_back(StartPort(c.ports[i], "port" + std::to_string(i + 1)));
  }
  std::vector<std::string> args = {"provision",
                                   "--units",
                                   Write("units.csv", UnitsFile(c.replyColumn)).string(),
                                   "--base",
                                   Write("base.txt", ConfigTextOf(Defaults())).string(),
                                   "--report",
                                   Report().string(),
                                   "--backup",
                                   (scratch_.Path() / "copie").string(),
                                   "--signal-seconds",
                                   "0",
                                   "--sms-modem",
                                   modem->DevicePath(),
                                   "--sms-timeout",
                                   std::to_string(c.timeout),
                                   "--no-journal"};
  if (c.once) {
    args.push_back("--once");
  }
  for (const auto& port : ports) {
    args.insert(args.end(), {"--device", port->DevicePath()});
  }

  const CliResult run = RunCli(args, scratch_.Path(), kRunTimeLimitSeconds);

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  const std::vector<Cells> lines = ReportLines();
  ASSERT_EQ(lines.size(), c.outcomes.size()) << ReadAll(Report());
  std::map<std::string, std::string> podOfSim;
  for (const UnitOutcome& expected : c.outcomes) {
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const Cells& cells) { return cells[kSim] == expected.sim; });
    ASSERT_NE(line, lines.end()) << expected.sim << " not in\n" << ReadAll(Report());
    ASSERT_GT(line->size(), kSmsSeconds) << Describe(*line);
    EXPECT_EQ((*line)[kVerdict], expected.verdict) << Describe(*line);
    EXPECT_EQ((*line)[kSmsOutcome], expected.smsOutcome) << Describe(*line);
    const double seconds = Seconds((*line)[kSmsSeconds]);
    if (expected.smsOutcome == "OK") {
      EXPECT_LE(seconds, c.timeout) << Describe(*line);
    } else {
      EXPECT_GE(seconds, c.timeout - 0.1) << Describe(*line);
      EXPECT_LE(seconds, c.timeout + 2.0) << Describe(*line);
    }
    podOfSim[expected.sim] = (*line)[kPod];
  }
  // Each unit was asked for its own row's POD, and the row is the POD's.
  for (const Cells& line : lines) {
    EXPECT_EQ(line[kPod], "IT001E0000000" + std::to_string(std::stoi(line[kRow]) - 1))
        << Describe(line);
  }
  std::vector<std::string> rowsOk;
  for (const Cells& line : lines) {
    if (line[kVerdict] == "OK") {
      rowsOk.push_back(line[kRow]);
    }
  }
  std::sort(rowsOk.begin(), rowsOk.end());
  EXPECT_TRUE(std::adjacent_find(rowsOk.begin(), rowsOk.end()) == rowsOk.end())
      << "a row done twice";
  // The commands the units got: one each, naming the POD of its row.
  for (std::size_t i = 0; i < ports.size(); ++i) {
    for (std::size_t unit = 1; unit <= c.ports[i].size(); ++unit) {
      const std::string sim = "'" + c.ports[i][unit - 1].substr(9, 13);
      const std::string log = ports[i]->ReadStateFile("unit" + std::to_string(unit) + "/sms.log");
      EXPECT_TRUE(log.starts_with("from " + kModemNumber + ": utenza " + podOfSim[sim] +
                                  " stato Input - Output -> answered: utenza " + podOfSim[sim] +
                                  " stato - Input=1 - Output=0"))
          << sim << ": " << log;
      EXPECT_EQ(log.find('\n'), log.size() - 1) << sim << ": more than one SMS\n" << log;
    }
  }
  std::vector<std::string> left = c.leftInModem;
  for (std::string& message : left) {
    if (const std::size_t at = message.find("$POD"); at != std::string::npos) {
      message.replace(at, 4, podOfSim[c.podOf]);
    }
  }
  EXPECT_EQ(ModemStore(modem->DevicePath()).Messages(), left);
  const std::string network = modem->ReadStateFile("network.log");
  for (const std::string& event : c.networkLog) {
    EXPECT_NE(network.find(event), std::string::npos) << event << " not in\n" << network;
  }
}

INSTANTIATE_TEST_SUITE_P(ThreePorts, CliSmsStation, testing::ValuesIn(kStationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A row whose callers lack the modem's number: the station does not start,
// naming the row, and nothing reaches a unit nor the network.
TEST_F(CliSmsEndToEnd, ARowWithoutTheModemAmongItsCallersRefusesTheStart) {
  const auto modem = StartModem({});
  std::vector<std::unique_ptr<SimProcess>> ports;
  for (int port = 1; port <= 3; ++port) {
    ports.push_back(
        StartPort({"--number +39333000000" + std::to_string(port)}, "port" + std::to_string(port)));
  }
  const fs::path units = Write("units.csv",
                               "codice POD;numeri\n"
                               "IT001E00000001;3409990000\n"
                               "IT001E00000002;3331111111\n"
                               "IT001E00000003;00393409990000\n");
  std::vector<std::string> args = {"provision",
                                   "--units",
                                   units.string(),
                                   "--base",
                                   Write("base.txt", ConfigTextOf(Defaults())).string(),
                                   "--report",
                                   Report().string(),
                                   "--backup",
                                   (scratch_.Path() / "copie").string(),
                                   "--sms-modem",
                                   modem->DevicePath(),
                                   "--sms-timeout",
                                   "2",
                                   "--no-journal"};
  for (const auto& port : ports) {
    args.insert(args.end(), {"--device", port->DevicePath()});
  }

  const CliResult run = RunCli(args, scratch_.Path(), kRunTimeLimitSeconds);

  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_EQ(run.err,
            "tavio-cli provision: Il numero del modem " + kModemNumber +
                " non è tra i chiamanti abilitati (numeri) della riga 3: il Tavio ignorerebbe il "
                "comando della prova SMS; nulla è stato inviato\n");
  EXPECT_FALSE(fs::exists(Report()));
  for (const auto& port : ports) {
    EXPECT_EQ(ReadAll(port->StateDir() / "received.txt"), "") << port->DevicePath();
  }
  EXPECT_EQ(modem->ReadStateFile("network.log"), "");
}

// ---------------------------------------------------------------------------
// sms-test on one unit.

class CliSmsTestEndToEnd : public CliSmsEndToEnd {
 protected:
  // The unit, the modem among its callers.
  std::unique_ptr<SimProcess> StartUnit() {
    ConfigData config = Defaults();
    config.PodCode = L"IT001E00012345";
    config.Callers = L"3331111111;3409990000";
    const fs::path state = scratch_.Path() / "unit";
    fs::create_directories(state);
    return std::make_unique<SimProcess>(
        SimProcess::Settings{.args = {"--sms-net", Net().string(), "--number", "+393330000001",
                                      "--config", Write("unit.txt", ConfigTextOf(config)).string(),
                                      "--received", (state / "received.txt").string()},
                             .stateDir = state});
  }
  CliResult SmsTest(const SimProcess& unit, const SimProcess& modem) {
    return RunCli({"sms-test", "--device", unit.DevicePath(), "--sms-modem", modem.DevicePath(),
                   "--sms-timeout", "2", "--no-journal"},
                  scratch_.Path(), kRunTimeLimitSeconds);
  }
};

TEST_F(CliSmsTestEndToEnd, TheUnitsAnswerIsOk) {
  const auto unit = StartUnit();
  const auto modem = StartModem({"--net-delay", "200"});

  const CliResult run = SmsTest(*unit, *modem);

  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Inviato a +393330000001: \"utenza IT001E00012345 stato Input - "
                         "Output\"\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Risposta: \"utenza IT001E00012345 stato - Input=1 - Output=0\"\n"
                         "Risposta corretta\n"
                         "Prova SMS: OK ("),
            std::string::npos)
      << run.out;
  EXPECT_EQ(unit->ReadStateFile("sms.log"),
            "from " + kModemNumber +
                ": utenza IT001E00012345 stato Input - Output -> answered: utenza IT001E00012345 "
                "stato - Input=1 - Output=0\n");
  EXPECT_EQ(ModemStore(modem->DevicePath()).Messages(), std::vector<std::string>{});
}

TEST_F(CliSmsTestEndToEnd, AModemNotRegisteredIsToldAndTheUnitIsUntouched) {
  const auto unit = StartUnit();
  const auto modem = StartModem({"--registration", "0"});

  const CliResult run = SmsTest(*unit, *modem);

  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_EQ(run.err, "Modem su " + modem->DevicePath() +
                         " non pronto:\n  Il modem non è registrato sulla rete: non registrato e "
                         "non in cerca di una rete\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadAll(unit->StateDir() / "received.txt"), "");
  EXPECT_EQ(unit->ReadStateFile("sms.log"), "");
}

TEST_F(CliSmsTestEndToEnd, ALostAnswerIsNoAnswer) {
  const auto unit = StartUnit();
  const auto modem = StartModem({"--net-lose", "+393330000001"});

  const CliResult run = SmsTest(*unit, *modem);

  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("Prova SMS: nessuna risposta entro 2 s ("), std::string::npos) << run.err;
  EXPECT_NE(unit->ReadStateFile("sms.log").find("-> answered: "), std::string::npos);
}

}  // namespace
}  // namespace tavio::test
