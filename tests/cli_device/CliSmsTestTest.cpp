// tavio-cli sms-test against tavio-sim for the unit and a scripted GSM modem
// on a pseudo-terminal of the test's own, which answers the AT commands of
// TS 27.005 in PDU mode as a modem does and plays the unit's answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "sms/SmsPdu.h"
#include "tests/cli_device/CliRun.h"
#include "tests/config/TempFolder.h"
#include "tests/sms/ModemScript.h"
#include "tests/sms/SmsTestSupport.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// No test passes this number on the command line, so finding it in SentTo() shows that the tool
// learned it by reading the unit.
constexpr std::wstring_view kUnitSim = L"+393330000000";  // tavio-sim's own
// TS 23.040's classic example, from +31641600986: the operator's own message.
const std::string kStrayMessage =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";

// A modem behind a pseudo-terminal, served by a thread of the test.
class ScriptedModem {
 public:
  // What a test varies in the modem. The defaults give a modem that is ready, whose number is
  // among the callers Unit() sets when given none, and that never gets an answer.
  struct Script {
    std::string cpin = "READY";
    std::string ownNumber = "+393401234567";
    // The answer to a command sent, from the number it went to; none: no
    // answer comes.
    std::function<std::optional<std::wstring>(std::wstring_view command)> answer{};
    // Counted in AT+CMGL=4 listings after the send, not in time, so the delay doesn't depend on
    // the machine's speed. With 1, TakePdu() queues the answer with a count of 2: the first
    // listing brings it to 1 and leaves it out, the second brings it to 0 and shows it.
    int pollsBeforeTheAnswer = 1;
  };

  // If the terminal cannot be had, the path stays empty and no thread starts; the destructor copes
  // because it tests the thread and both descriptors before using them.
  explicit ScriptedModem(Script script) : script_(std::move(script)) {
    // O_NOCTTY keeps the terminal from becoming the test process's controlling one. O_NONBLOCK
    // keeps read and write from holding up the serving thread, which has to look at stop_
    // regularly.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      return;
    }
    // ptsname returns a buffer that a later call may overwrite, so the name is copied at once.
    path_ = ::ptsname(master_);
    // Held open so that the master never reads a hang-up between the
    // tool's opening and closing; raw, so that nothing is echoed back.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    // The settings belong to the terminal and not to this descriptor, so they also hold when the
    // tool opens the same path. Raw mode leaves CR and LF untranslated too: the '\r' that ends a
    // command and the "\r\n" of the replies arrive as written.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    // Takes index 1, which is why nextIndex_ starts at 2. No lock is needed, since the serving
    // thread doesn't exist yet.
    stored_[1] = kStrayMessage;
    // Started last, so that Serve() finds the descriptors and the stored message already in place.
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread has to be joined before the descriptors are closed; otherwise Serve() could poll a
  // number that is closed, or already reused for another file.
  ~ScriptedModem() {
    stop_ = true;
    if (thread_.joinable()) {
      thread_.join();
    }
    if (slave_ >= 0) {
      ::close(slave_);
    }
    if (master_ >= 0) {
      ::close(master_);
    }
  }
  // The serving thread holds `this` and the object owns two descriptors, so it must neither be
  // copied nor change address. Deleting the copies leaves no implicit move either.
  ScriptedModem(const ScriptedModem&) = delete;
  ScriptedModem& operator=(const ScriptedModem&) = delete;

  const std::string& DevicePath() const { return path_; }
  // The texts sent, as the unit would read them.
  std::vector<std::wstring> Sent() const {
    // Returns a copy made under the lock, because the serving thread may add to the list while the
    // test looks at it.
    const std::lock_guard lock(mutex_);
    return sent_;
  }
  // The numbers they went to.
  std::vector<std::wstring> SentTo() const {
    const std::lock_guard lock(mutex_);
    return sentTo_;
  }
  // The messages still in the modem, by index.
  std::map<int, std::string> Stored() const {
    const std::lock_guard lock(mutex_);
    return stored_;
  }

 private:
  // Turns the byte stream into commands and PDUs. One read may bring half a command or several, so
  // `pending` keeps what is not yet complete from one read to the next.
  void Serve() {
    std::string pending;
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      // The 20 ms limit lets the loop look at stop_ even when the tool sends nothing. A time-out,
      // an error and an event without data all lead back to that check.
      if (::poll(&ready, 1, 20) <= 0 || (ready.revents & POLLIN) == 0) {
        continue;
      }
      char chunk[512];
      const ssize_t got = ::read(master_, chunk, sizeof chunk);
      if (got <= 0) {
        continue;
      }
      pending.append(chunk, static_cast<std::size_t>(got));
      for (;;) {
        // Chosen again for each piece, since the piece before may have changed the mode. After
        // "AT+CMGS=...\r" Answer() sets pdu_, so the next piece runs up to Ctrl-Z (0x1A), even if
        // both came in the same read.
        const char end = pdu_ ? '\x1A' : '\r';
        const std::size_t at = pending.find(end);
        if (at == std::string::npos) {
          break;
        }
        const std::string line = pending.substr(0, at);
        // Drops the terminator along with the piece, or the next search would find it again and
        // yield an empty command.
        pending.erase(0, at + 1);
        // Both functions return their reply and release the lock before anything is written, so a
        // slow write never holds up a test calling Sent() or Stored().
        Write(pdu_ ? TakePdu(line) : Answer(line));
      }
    }
  }

  // The non-blocking master may take only part of the bytes, or none while its buffer is full; the
  // rest is tried again after 5 ms. Giving up once stop_ is set lets the destructor's join return
  // even if nobody reads.
  void Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !stop_) {
      const ssize_t wrote = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (wrote > 0) {
        done += static_cast<std::size_t>(wrote);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }

  // Runs on the serving thread and matches commands by their exact spelling, apart from the two
  // that carry a value. Whatever it doesn't know gets ERROR, so a new command in the tool needs a
  // case here.
  std::string Answer(std::string line) {
    // A sender that ends commands with "\r\n" leaves the '\n' at the head of the next one:
    // "AT\r\nATE0\r" is cut into "AT" and "\nATE0". A line of nothing but '\n' becomes empty and
    // ends in ERROR.
    line.erase(0, line.find_first_not_of("\n"));
    // Worked out before the commands are looked at, so ATE0 itself is still echoed and only the
    // commands after it are not.
    const std::string echo = echo_ ? line + "\r" : "";
    if (line == "ATE0") {
      echo_ = false;
      return echo + ModemOk();
    }
    if (line == "AT" || line == "AT+CMEE=1" || line == "AT+CMGF=0") {
      return echo + ModemOk();
    }
    if (line == "AT+CPIN?") {
      return echo + ModemOk("+CPIN: " + script_.cpin);
    }
    if (line == "AT+CREG?") {
      // The second value, 1, means registered on the home network.
      return echo + ModemOk("+CREG: 0,1");
    }
    if (line == "AT+CSCA?") {
      // Type 145 marks an international number. TheRightAnswerIsOk expects this service centre in
      // the tool's output.
      return echo + ModemOk("+CSCA: \"+393359609600\",145");
    }
    if (line == "AT+CNUM") {
      // The number the tool looks for among the unit's callers. The lists in these tests hold it
      // without its prefix: 3401234567 for +393401234567.
      return echo + ModemOk("+CNUM: \"\",\"" + script_.ownNumber + "\",145");
    }
    // The length after '=' is not checked. From here on Serve() cuts at Ctrl-Z, until TakePdu()
    // switches back.
    if (line.starts_with("AT+CMGS=")) {
      pdu_ = true;
      return echo + "\r\n> ";
    }
    // Listing all messages is also what moves the answers forward: each listing counts once for
    // every answer on its way, whichever port it was made for.
    if (line == "AT+CMGL=4") {
      const std::lock_guard lock(mutex_);
      // The header has no step, because erase already returns the next element; stepping there as
      // well would skip one.
      for (auto pending = pending_.begin(); pending != pending_.end();) {
        if (--pending->first > 0) {
          ++pending;
          continue;
        }
        // An answer that is due is stored before the reply is built, so this same listing shows
        // it. Indexes only grow and are not reused after a deletion, so a late AT+CMGD cannot hit
        // a newer message.
        stored_[nextIndex_++] = pending->second;
        pending = pending_.erase(pending);
      }
      std::vector<std::pair<int, std::string>> list(stored_.begin(), stored_.end());
      return echo + CmglReply(list);
    }
    if (line.starts_with("AT+CMGD=")) {
      const std::lock_guard lock(mutex_);
      // The number starts after the 8 characters of "AT+CMGD=". Deleting an index that holds
      // nothing still gets OK.
      stored_.erase(std::stoi(line.substr(8)));
      return echo + ModemOk();
    }
    return echo + "\r\nERROR\r\n";
  }

  // Turns the message the tool submits into the one its addressee would receive and decodes that.
  // In the result, `sender` holds the number the tool sent to, so it serves both for sentTo_ and
  // as the sender of the answer.
  std::string TakePdu(const std::string& hex) {
    // Done before decoding, so that commands end at '\r' again even after a PDU that is refused.
    pdu_ = false;
    const DeliverDecoding read = DecodeDeliver(DeliverOfSubmit(hex));
    const std::lock_guard lock(mutex_);
    // A PDU that cannot be decoded gets error 304, invalid PDU mode parameter, and leaves no trace
    // in sent_ or sentTo_.
    if (!read.message) {
      return "\r\n+CMS ERROR: 304\r\n";
    }
    sent_.push_back(read.message->text);
    sentTo_.push_back(read.message->sender);
    // A missing function and a function returning nothing both mean that no answer comes. The
    // function runs with mutex_ held, so it must not call Sent(), SentTo() or Stored(), which
    // would lock it again.
    if (const auto answer = script_.answer ? script_.answer(read.message->text) : std::nullopt) {
      // Only the first part is queued, so a scripted answer has to fit in one message. The extra 1
      // makes up for the count being lowered before it is compared.
      pending_.emplace_back(script_.pollsBeforeTheAnswer + 1,
                            DeliverFrom(read.message->sender, *answer)[0]);
    }
    return "\r\n+CMGS: 17\r\n\r\nOK\r\n";
  }

  Script script_;
  // -1 stands for not opened, which the destructor relies on.
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  // Atomic because the destructor sets it while the serving thread reads it, with no lock.
  std::atomic<bool> stop_ = false;
  // This and pdu_ are touched only by the serving thread, so they need no lock.
  bool echo_ = true;
  bool pdu_ = false;
  // Guards the sent texts and numbers, the stored messages, the answers on their way and the next
  // index. Mutable so that the const getters can lock it.
  mutable std::mutex mutex_;
  std::vector<std::wstring> sent_;
  std::map<int, std::string> stored_;
  std::vector<std::wstring> sentTo_;
  // Answers on their way: the polls to go before each is in, plus one.
  std::vector<std::pair<int, std::string>> pending_;
  int nextIndex_ = 2;
  std::thread thread_;
};

// The POD is fixed, and kRightAnswer and the single row of Provision() name the same one; change
// them together.
std::string UnitConfig(const std::string& callers) {
  return testing_support::UnitConfigText("IT001E00012345", callers);
}

class CliSmsTest : public testing::Test {
 protected:
  // The unit, its callers `callers`, on tavio-sim.
  SimProcess& Unit(const std::string& callers = "3331111111;3401234567") {
    const fs::path state = scratch_.Path() / "state";
    fs::create_directories(state);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the simulator starts on the folder.
    std::ofstream(state / "config.txt", std::ios::binary) << UnitConfig(callers);
    // Input 1 and output 0 are the values kRightAnswer carries; another setting here would make
    // that answer a wrong one.
    sim_.emplace(
        SimProcess::Settings{.args = {"--input", "1", "--output", "0"}, .stateDir = state});
    return *sim_;
  }

  // Unit() has to be called first, since sim_ is empty until then.
  CliResult Run(const ScriptedModem& modem, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"sms-test",    "--device",         sim_->DevicePath(),
                                     "--sms-modem", modem.DevicePath(), "--no-journal"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args, scratch_.Path(), 60);
  }

  // Declared before sim_, so it is destroyed after it: the simulator's state folder outlives the
  // simulator.
  TempDir scratch_{"tavio-cli-sms"};
  std::optional<SimProcess> sim_;
};

const std::wstring kRightAnswer = L"utenza IT001E00012345 stato - Input=1 - Output=0";

// An answer that is always `text`.
std::function<std::optional<std::wstring>(std::wstring_view)> Always(std::wstring text) {
  // The lambda keeps its own copy of the text, as it is called long after Always() has returned.
  return [text](std::wstring_view) { return text; };
}

// What each unit answers as the factory texts say: the POD its command
// names, input 1 and relay 0.
std::optional<std::wstring> AsTheUnits(std::wstring_view command) {
  // Takes the word between the first two spaces. In "utenza IT001E00000001 stato Input - Output"
  // they are at 6 and 21, so 14 characters are taken from 7. Without a space, npos + 1 wraps to 0
  // and the whole text is taken.
  const std::size_t pod = command.find(L' ') + 1;
  return L"utenza " + std::wstring(command.substr(pod, command.find(L' ', pod) - pod)) +
         L" stato - Input=1 - Output=0";
}

TEST_F(CliSmsTest, TheRightAnswerIsOk) {
  Unit();
  ScriptedModem modem({.answer = Always(kRightAnswer)});

  const CliResult result = Run(modem);

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Modem su " + modem.DevicePath() +
                            ": numero +393401234567, centro servizi +393359609600\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Tavio: SIM +393330000000, POD IT001E00012345, ingresso 1, uscita 0\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Inviato a +393330000000: \"utenza IT001E00012345 stato Input - "
                            "Output\"\n"),
            std::string::npos)
      << result.out;
  // Searched as one piece, so the three lines must follow each other. It stops at the bracket
  // because what comes next varies from run to run.
  EXPECT_NE(result.out.find("Risposta: \"utenza IT001E00012345 stato - Input=1 - Output=0\"\n"
                            "Risposta corretta\n"
                            "Prova SMS: OK ("),
            std::string::npos)
      << result.out;
  // Comparing the whole list also catches a command sent twice.
  EXPECT_EQ(modem.Sent(), std::vector<std::wstring>{L"utenza IT001E00012345 stato Input - Output"});
  EXPECT_EQ(modem.SentTo(), std::vector<std::wstring>{std::wstring(kUnitSim)});
  // The operator's own message stays; the answer was deleted.
  EXPECT_EQ(modem.Stored(), (std::map<int, std::string>{{1, kStrayMessage}}));
}

TEST_F(CliSmsTest, AnAnswerThatDiffersFails) {
  Unit();
  // The answer is well formed and names the right POD; only the input, 0 where the simulator was
  // started with 1, makes it wrong.
  ScriptedModem modem({.answer = Always(L"utenza IT001E00012345 stato - Input=0 - Output=0")});

  const CliResult result = Run(modem);

  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.out.find("Risposta diversa da quella attesa: $IN \"0\" invece di \"1\"\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("Prova SMS: risposta diversa: $IN \"0\" invece di \"1\" ("),
            std::string::npos)
      << result.err;
}

TEST_F(CliSmsTest, NoAnswerWithinTheTimeOut) {
  Unit();
  // No answer function, so the modem accepts the command and then stays silent.
  ScriptedModem modem({});

  const CliResult result = Run(modem, {"--sms-timeout", "2"});

  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("Prova SMS: nessuna risposta entro 2 s ("), std::string::npos)
      << result.err;
  EXPECT_EQ(modem.Stored().size(), 1u);  // the stray message, left alone
}

TEST_F(CliSmsTest, AUnitThatWouldIgnoreTheModemGetsNothing) {
  Unit("3331111111");
  // The modem would give the right answer, so a command sent by mistake would not be hidden behind
  // a time-out.
  ScriptedModem modem({.answer = Always(kRightAnswer)});

  const CliResult result = Run(modem);

  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("Prova SMS: non inviato: il numero del modem +393401234567 non è tra "
                            "i chiamanti abilitati del Tavio (numeri), che ignorerebbe il "
                            "comando\n"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(modem.Sent().empty());
}

TEST_F(CliSmsTest, AModemNotReadyIsToldBeforeTheUnitIsRead) {
  Unit();
  // Only the reply to AT+CPIN? changes; the other commands still get their usual replies.
  ScriptedModem modem({.cpin = "SIM PIN"});

  const CliResult result = Run(modem);

  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "Modem su " + modem.DevicePath() +
                            " non pronto:\n  SIM del modem non pronta: la SIM chiede il PIN\n");
  // An empty output means that not even the line describing the unit was printed.
  EXPECT_EQ(result.out, "");
}

// The station with "Prova SMS": one unit on one port, the modem beside it.
class CliProvisionSmsTest : public CliSmsTest {
 protected:
  // The stream is closed before the path is returned, so the tool finds the whole file. An
  // existing file of that name is replaced.
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = scratch_.Path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Needs Unit() first. The base configuration has no callers, so the modem's number can come only
  // from the row. The callers are quoted because ';' separates both them and the columns:
  // unquoted, "3331111111;3401234567" would be two fields.
  CliResult Provision(const ScriptedModem& modem, const std::string& callers) {
    const fs::path units =
        Write("units.csv", "codice POD;numeri\r\nIT001E00012345;\"" + callers + "\"\r\n");
    const fs::path base = Write("base.txt", UnitConfig(""));
    return RunCli({"provision", "--units", units.string(), "--base", base.string(), "--report",
                   Report().string(), "--backup", (scratch_.Path() / "copie").string(), "--device",
                   sim_->DevicePath(), "--once", "--signal-seconds", "1", "--sms-modem",
                   modem.DevicePath(), "--sms-timeout", "10", "--no-journal"},
                  scratch_.Path(), 90);
  }
  fs::path Report() const { return scratch_.Path() / "rapporto.csv"; }
  std::string ReportText() const {
    // Binary, so the "\r\n" the tests look for stays as written. A missing report reads as an
    // empty string.
    std::ifstream in(Report(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(CliProvisionSmsTest, TheUnitAnswersAndTheReportSaysSo) {
  // The unit starts without callers; the modem's number reaches it only with the configuration of
  // its row.
  Unit("");
  ScriptedModem modem({.answer = Always(kRightAnswer)});

  const CliResult result = Provision(modem, "3331111111;3401234567");

  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(modem.Sent(), std::vector<std::wstring>{L"utenza IT001E00012345 stato Input - Output"});
  const std::string report = ReportText();
  EXPECT_NE(report.find(";esito;secondi;prova SMS;secondi SMS\r\n"), std::string::npos) << report;
  // The unit's line ends with its verdict and seconds, then the check's.
  EXPECT_TRUE(std::regex_search(report, std::regex(";OK;[0-9]+,[0-9];OK;[0-9]+,[0-9]\r\n$")))
      << report;
  EXPECT_EQ(modem.Stored(), (std::map<int, std::string>{{1, kStrayMessage}}));
}

TEST_F(CliProvisionSmsTest, RowsWhoseCallersLackTheModemRefuseTheStart) {
  Unit("");
  ScriptedModem modem({.answer = Always(kRightAnswer)});

  const CliResult result = Provision(modem, "3331111111");

  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_EQ(result.err,
            "tavio-cli provision: Il numero del modem +393401234567 non è tra i chiamanti "
            "abilitati (numeri) della riga 2: il Tavio ignorerebbe il comando della prova SMS; "
            "nulla è stato inviato\n");
  EXPECT_TRUE(modem.Sent().empty());
  // Refused before the work starts, so not even a report with only its heading is left.
  EXPECT_FALSE(fs::exists(Report()));
}

// Two ports, one modem: each unit's answer goes to its own slot by its
// sender, whichever slot polled.
TEST_F(CliProvisionSmsTest, TwoPortsShareTheModem) {
  std::vector<std::unique_ptr<SimProcess>> units;
  for (const char* number : {"+393330000001", "+393330000002"}) {
    // Each simulator has its own number and its own folder, here without a configuration: the POD
    // codes come only from the units file.
    const fs::path state = scratch_.Path() / number;
    fs::create_directories(state);
    units.push_back(std::make_unique<SimProcess>(
        SimProcess::Settings{.args = {"--number", number}, .stateDir = state}));
  }
  // The answer follows the POD in the command, so one given to the wrong slot would not match
  // there. Waiting until the third listing leaves room for both commands to be out at once.
  ScriptedModem modem({.answer = AsTheUnits, .pollsBeforeTheAnswer = 2});
  const fs::path unitsFile = Write("units.csv",
                                   "codice POD;numeri\r\n"
                                   "IT001E00000001;3401234567\r\n"
                                   "IT001E00000002;3401234567\r\n");
  const fs::path base = Write("base.txt", UnitConfig(""));

  const CliResult result =
      RunCli({"provision", "--units", unitsFile.string(), "--base", base.string(), "--report",
              Report().string(), "--backup", (scratch_.Path() / "copie").string(), "--device",
              units[0]->DevicePath(), "--device", units[1]->DevicePath(), "--once",
              "--signal-seconds", "1", "--sms-modem", modem.DevicePath(), "--no-journal"},
             scratch_.Path(), 90);

  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  std::vector<std::wstring> sentTo = modem.SentTo();
  // Which port sends first is not fixed, so the numbers are compared in sorted order.
  std::sort(sentTo.begin(), sentTo.end());
  EXPECT_EQ(sentTo, (std::vector<std::wstring>{L"+393330000001", L"+393330000002"}));
  const std::string report = ReportText();
  std::size_t lines = 0;
  // Walks the lines after the heading, each starting 2 past a line break. In "H\r\nA\r\nB\r\n", 9
  // bytes long, the breaks are at 1, 4 and 7; A and B are checked, and at 7 the sum 9 is no longer
  // below the size, so the loop ends.
  for (std::size_t at = report.find("\r\n"); at + 2 < report.size();
       at = report.find("\r\n", at + 2)) {
    const std::string line = report.substr(at + 2, report.find("\r\n", at + 2) - at - 2);
    EXPECT_TRUE(std::regex_search(line, std::regex(";OK;[0-9]+,[0-9];OK;[0-9]+,[0-9]$"))) << line;
    ++lines;
  }
  // Without this count a report with only a heading would pass, since the loop would check
  // nothing.
  EXPECT_EQ(lines, 2u) << report;
  EXPECT_EQ(modem.Stored(), (std::map<int, std::string>{{1, kStrayMessage}}));
}

}  // namespace
}  // namespace tavio::test
