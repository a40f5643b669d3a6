// tavio-bench: times each device command of tavio-cli against tavio-sim over
// a line paced at 115200 baud, and the desktop tool's start to its first
// painted window. Prints one table; see bench/run and bench/RESULTS.md.
//
//   tavio-bench BIN_DIR HOOK_LIBRARY [RUNS [DESKTOP_EXECUTABLE]]
#include <fcntl.h>
#include <sys/utsname.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LineRelay.h"
#include "Processes.h"

namespace fs = std::filesystem;
using tavio::bench::LineRelay;
using tavio::bench::LineSeconds;
using tavio::bench::Measured;
using tavio::bench::Run;
using tavio::bench::Simulator;

namespace {

// Pauses the tool must make, in ms, per command on a device in script mode.
constexpr double kEnsure = 200;      // "vivo" and its pause
constexpr double kEnterAt = 600;     // "vivo", "watchdog", "stop"
constexpr double kTestEntry = 200;   // after the busy text of test mode
constexpr double kPass = 1000;       // the two 500 ms pauses of a pass
constexpr double kPassGap = 1050;    // three 350 ms pauses between passes
constexpr double kStopSeen = 350;    // after the last pass, until the stop is seen
constexpr double kSendPause = 1000;  // before the configuration is written
constexpr double kRelayPause = 200;  // after a relay command
constexpr double kFilePause = 1000;  // after each script file

// The limits main holds the figures against. Times are in ms, the tolerance and the CPU share are
// fractions of 1. A figure beyond its limit prints NO in its row and makes the exit code 1.
constexpr double kOverheadTargetMs = 15;
constexpr double kProbeTargetMs = 20;
constexpr double kUploadTolerance = 0.03;
constexpr double kCpuShareTarget = 0.02;
constexpr double kStartTargetMs = 400;
constexpr double kPeakTargetMiB = 80;
constexpr double kTraceCostTargetMs = 1;
constexpr double kStallTargetMs = 50;
// The station: one unit's cycle may cost its line time, the pauses and the
// signal time plus this; four ports side by side take at most this many
// times the time of one.
constexpr double kStationSlackMs = 1000;
constexpr double kStationSideBySide = 1.15;
// The pauses of one unit besides its signal time: the information (200 ms
// after "vivo"), the copy (200), the send (AT mode 600, 1000 before the
// write), the read-back (200), test mode's entry (200).
constexpr double kStationPausesMs =
    kEnsure + kEnsure + kEnterAt + kSendPause + kEnsure + kTestEntry;
constexpr int kStationSignalSeconds = 5;
constexpr int kStationPorts = 4;
// The probe's time-out (link/PortProbe.h) and how many of them the whole
// search of 32 ports may take.
constexpr double kProbeTimeoutMs = 1000;
// 1500 ms, against the 32000 ms that 32 silent ports would take one after another, so the target
// can be met only by asking them side by side.
constexpr double kSearchTargetMs = 1.5 * kProbeTimeoutMs;
constexpr int kProbePorts = 32;

// A pseudo-terminal with nothing behind it: a port that never answers.
class SilentPort {
 public:
  SilentPort() {
    // The master has to stay open as long as the port is in use: closing it hangs up the other
    // side, and the tool would meet an end or an error instead of silence. The path stays empty
    // when one of the steps fails.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      path_ = ptsname(master_);
      slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    }
  }
  ~SilentPort() {
    if (slave_ >= 0) {
      close(slave_);
    }
    if (master_ >= 0) {
      close(master_);
    }
  }
  // The object owns both descriptors. A copy would close them a second time, perhaps after the
  // numbers had been given to other files.
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// What MeasureSearch found: medians of its runs, and whether every run named the right ports. One
// wrong run is enough to clear rightAnswers.
struct SearchFigures {
  double wallMs = 0;
  double cpuMs = 0;
  bool rightAnswers = true;
};

// A device operation run in the desktop tool by the driver hook, with the
// tool's stall probe on.
struct StallRow {
  std::string label;
  std::string scenario;  // TAVIO_BENCH_DRIVE
  std::vector<std::string> sim;
};

// The longest stall comes from the report file written during the run. The wall time is that of
// the whole process, its start and exit included.
struct StallFigures {
  double longestMs = 0;
  double wallMs = 0;
};

// One line of the command table. The pauses in ms are subtracted from the wall time to get the
// overhead. The two counts serve a second subtraction in main, which takes off what the machine
// itself adds to each pause and each round trip, so they must change together with the pauses and
// the command.
struct Row {
  std::string label;
  std::vector<std::string> cli;  // {config} {fw} {fwbig} filled in
  std::vector<std::string> sim;
  double pausesMs;
  int pauses;     // how many pauses make up pausesMs
  int exchanges;  // round trips: command and reply (a file write is two)
  int runs;
  enum class Target { Overhead, Probe, Upload, CpuShare } target = Target::Overhead;
};

// Each figure is a median of its own, so the overhead need not equal wall less pauses less line.
// Walls of 100, 110 and 130 ms with line times of 30, 10 and 20 ms and no pauses have medians of
// 110 and 20, yet the overheads are 70, 100 and 110, with a median of 100 and not 90.
struct Figures {
  double wallMs = 0;
  double lineMs = 0;
  double overheadMs = 0;
  double cpuMs = 0;
  bool allSucceeded = true;
};

// Takes its own copy, so sorting leaves the caller's order alone. Needs at least one value. An
// even count gives the mean of the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Replaces the first occurrence only. Text without the key comes back unchanged, so every argument
// can be passed through each placeholder in turn.
std::string Fill(std::string text, const std::string& key, const std::string& value) {
  if (const auto at = text.find(key); at != std::string::npos) {
    text.replace(at, key.size(), value);
  }
  return text;
}

// Writes five script files with the same bytes on every run: 7, 38, 69 and so on, in steps of 31
// modulo 256. As 31 is odd, each stretch of 256 bytes holds every byte value once, so an upload
// carries control characters too.
void WriteFiles(const fs::path& dir, std::size_t size) {
  fs::create_directories(dir);
  for (const char* name :
       {"unit_f.pyo", "unit_io.pyo", "unit_sms.pyo", "unit_gsm.pyo", "unit_run.pyo"}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    }
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
}

// Returns the whole line, its prefix included, or empty text when no line starts so or the file
// cannot be opened.
std::string FirstLine(const std::string& path, const std::string& prefix) {
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(prefix)) {
      return line;
    }
  }
  return {};
}

// The averages over 1, 5 and 15 minutes. Main prints them before and after the measurements, which
// shows whether other work on the machine may have disturbed the times.
std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Holds the work folder and runs the measurements in it, one at a time. Each method starts new
// simulators with state folders of their own, so that no run inherits what an earlier one left in
// its device. The configuration and the script files made by the constructor are shared by all of
// them and only read or copied.
class Bench {
 public:
  Bench(fs::path bin, fs::path hook, int runs, fs::path desktop)
      : bin_(std::move(bin)), hook_(std::move(hook)), runs_(runs), desktop_(std::move(desktop)) {
    // A writable array, because mkdtemp puts the folder's real name in place of the X characters.
    char pattern[] = "/tmp/tavio-bench-XXXXXX";
    work_ = mkdtemp(pattern);
    config_ = work_ / "config.txt";
    // The tool makes its own base configuration. It has to exist before send-config and the
    // station runs, which take it as their input.
    Run({Exe("tavio-cli"), "new", config_.string()}, {}, 30);
    WriteFiles(work_ / "fw", 1024);
    WriteFiles(work_ / "fwbig", 60 * 1024);
  }
  ~Bench() {
    std::error_code ignored;
    // With the error code, a folder that cannot be removed is passed over instead of throwing out
    // of the destructor.
    fs::remove_all(work_, ignored);
  }

  std::string Exe(const char* name) const { return (bin_ / name).string(); }

  // Runs one command row.runs times, each time on a new simulator behind a new relay, and takes
  // the medians. The overhead is what remains of the wall time without the pauses and the line
  // time: a send-config of 1900 ms, with 1600 ms of pauses and 280 ms on the line, has 20 ms of
  // overhead and misses the 15 ms target.
  Figures Measure(const Row& row) {
    std::vector<double> walls, lines, overheads, cpus;
    Figures figures;
    for (int run = 0; run < row.runs; ++run) {
      const fs::path state = work_ / ("state" + std::to_string(counter_++));
      Simulator sim(Exe("tavio-sim"), row.sim, state);
      // Declared after the simulator, so it is destroyed first and does not outlive the device it
      // is attached to.
      LineRelay line(sim.DevicePath());
      std::vector<std::string> argv{Exe("tavio-cli")};
      for (const std::string& arg : row.cli) {
        // The closing brace is part of each key, so {fw} does not match inside {fwbig} and the
        // order of the replacements does not matter.
        argv.push_back(Fill(Fill(Fill(Fill(arg, "{config}", config_.string()), "{fwbig}",
                                      (work_ / "fwbig").string()),
                                 "{fw}", (work_ / "fw").string()),
                            "{trace}", (work_ / "trace.txt").string()));
      }
      // No journal lines in the Documents folder of whoever runs the bench.
      argv.insert(argv.end(), {"--device", line.ToolSidePath(), "--no-journal"});
      const Measured m = Run(argv, {}, 600);
      // A failed run keeps its times in the medians, but the cleared flag makes main report the
      // row as not met.
      if (m.exitCode != 0) {
        figures.allSucceeded = false;
        std::cerr << row.label << ": exit " << m.exitCode << ": " << m.err;
      }
      // Computed from the bytes that really passed, so the row needs no sizes. At 115200 baud and
      // 10 bits a byte, 11520 bytes pass in a second, and a file of 60 KiB takes about 5.3 s.
      const double lineMs = LineSeconds(line.BytesCarried()) * 1000;
      walls.push_back(m.wallSeconds * 1000);
      lines.push_back(lineMs);
      overheads.push_back(m.wallSeconds * 1000 - row.pausesMs - lineMs);
      cpus.push_back(m.cpuSeconds * 1000);
    }
    figures.wallMs = Median(walls);
    figures.lineMs = Median(lines);
    figures.overheadMs = Median(overheads);
    figures.cpuMs = Median(cpus);
    return figures;
  }

  // Start to first painted main window, offscreen, with the port COM1 open
  // on a simulator. Median time and largest peak of `runs` after a warm-up.
  std::optional<std::pair<double, double>> MeasureDesktop() {
    if (!fs::exists(desktop_) || !fs::exists(hook_)) {
      return std::nullopt;
    }
    std::vector<double> times;
    double peakMiB = 0;
    for (int run = -1; run < runs_; ++run) {
      // Home and configuration folders are new for each start, so that settings saved by one run
      // cannot change the next.
      const fs::path home = work_ / ("home" + std::to_string(counter_++));
      fs::create_directories(home / "ports");
      Simulator sim(Exe("tavio-sim"), {}, home / "state");
      fs::create_symlink(sim.DevicePath(), home / "ports" / "com1");
      // The link goes straight to the simulator, without a relay, so the line's pace has no part
      // in this time. Run gives the wall time of the whole process, from its start to its exit.
      const Measured m =
          Run({desktop_.string()},
              {"QT_QPA_PLATFORM=offscreen", "LD_PRELOAD=" + hook_.string(), "HOME=" + home.string(),
               "XDG_CONFIG_HOME=" + (home / "config").string(),
               "TAVIO_PORTS_DIR=" + (home / "ports").string()},
              30);
      if (m.exitCode != 0) {
        std::cerr << "tavio: exit " << m.exitCode << ": " << m.err;
        return std::nullopt;
      }
      if (run >= 0) {  // the first run fills the caches
        times.push_back(m.wallSeconds * 1000);
        // The largest peak and not the median, because the memory limit is meant for every run.
        peakMiB = std::max(peakMiB, m.peakRssKiB / 1024.0);
      }
    }
    return std::make_pair(Median(times), peakMiB);
  }

  // The longest time the desktop tool's window went unserved (its stall
  // probe) while the driver hook plays the operator through one operation.
  // The tool runs from a folder of its own that holds the 60 KiB script files.
  std::optional<StallFigures> MeasureStall(const StallRow& row) {
    // The driver hook is looked for beside the first-paint hook given on the command line. Without
    // it, or without the desktop tool, nothing is returned and main counts the row as not met.
    const fs::path driver = hook_.parent_path() / "libgui-driver-hook.so";
    if (!fs::exists(desktop_) || !fs::exists(driver)) {
      return std::nullopt;
    }
    const fs::path home = work_ / ("stall" + std::to_string(counter_++));
    const fs::path program = home / "program";
    fs::create_directories(home / "ports");
    fs::create_directories(program);
    for (const auto& file : fs::directory_iterator(work_ / "fwbig")) {
      fs::copy_file(file.path(), program / file.path().filename());
    }
    fs::copy_file(desktop_, program / "tavio");
    Simulator sim(Exe("tavio-sim"), row.sim, home / "state");
    LineRelay line(sim.DevicePath());
    // The port leads to the relay and not to the simulator, so the window is watched while data
    // comes and goes at line speed.
    fs::create_symlink(line.ToolSidePath(), home / "ports" / "com1");
    const fs::path report = home / "stall.txt";
    const Measured m =
        Run({(program / "tavio").string()},
            {"QT_QPA_PLATFORM=offscreen", "LD_PRELOAD=" + driver.string(),
             "TAVIO_BENCH_DRIVE=" + row.scenario, "TAVIO_STALL_PROBE=" + report.string(),
             "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
             "TAVIO_PORTS_DIR=" + (home / "ports").string()},
            300);
    std::ifstream in(report);
    std::string key;
    StallFigures figures;
    // The report is one word followed by the number of ms. A missing or unreadable report counts
    // as a failure just as a bad exit code does, so that a stall of 0 is never reported for want
    // of a figure.
    if (m.exitCode != 0 || !(in >> key >> figures.longestMs)) {
      std::cerr << "tavio (" << row.scenario << "): exit " << m.exitCode << ": " << m.err;
      return std::nullopt;
    }
    figures.wallMs = m.wallSeconds * 1000;
    return figures;
  }

  // Process start and exit alone: tavio-cli --help, no device.
  double MeasureStart() {
    std::vector<double> walls;
    // Four times the usual runs, 20 by default, since a start without a device is short and its
    // median is subtracted in every row of the command table.
    for (int run = 0; run < 4 * runs_; ++run) {
      walls.push_back(Run({Exe("tavio-cli"), "--help"}, {}, 30).wallSeconds * 1000);
    }
    return Median(walls);
  }

  // One exchange through the paced line and the simulator, less its line
  // time: what every round trip costs before the tool does anything.
  double MeasureRoundTrip() {
    Simulator sim(Exe("tavio-sim"), {}, work_ / "roundtrip");
    LineRelay line(sim.DevicePath());
    const int fd = open(line.ToolSidePath().c_str(), O_RDWR | O_NOCTTY);
    termios attributes{};
    tcgetattr(fd, &attributes);
    // Without raw mode the terminal would by default turn each carriage return of the reply into a
    // newline, and the loop below would wait for an "OK\r\n" that never comes. It would also echo
    // the reply back to the simulator.
    cfmakeraw(&attributes);
    tcsetattr(fd, TCSANOW, &attributes);
    std::vector<double> trips;
    for (int i = 0; i < 20; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (write(fd, "vivo\r", 5) != 5) {
        break;
      }
      std::string reply;
      char c = 0;
      // One byte at a time, so that the clock stops at the last byte of the reply. A failed read
      // or an end of file leaves the loop too.
      while (!reply.ends_with("OK\r\n") && read(fd, &c, 1) == 1) {
        reply += c;
      }
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      // Five bytes for the command and its carriage return, plus the reply. With a reply of 10
      // bytes the 15 bytes take about 1.3 ms on the line, and the rest is the cost of the
      // exchange.
      trips.push_back(ms - LineSeconds(5 + reply.size()) * 1000);
    }
    close(fd);
    return Median(trips);
  }

  // tavio-cli ports --probe over a ports folder of 32 links: silent
  // pseudo-terminals, and with `deviceOn` the simulator behind the paced
  // line on that COM number. Checks that exactly that port answered.
  SearchFigures MeasureSearch(int deviceOn) {
    // The ports are made anew for each run and live until its end, so that each search meets
    // untouched terminals. With deviceOn 0 no number matches, and all 32 links are silent.
    std::vector<double> walls, cpus;
    SearchFigures figures;
    for (int run = 0; run < runs_; ++run) {
      const fs::path ports = work_ / ("ports" + std::to_string(counter_++));
      fs::create_directories(ports);
      std::vector<std::unique_ptr<SilentPort>> silent;
      std::optional<Simulator> sim;
      std::optional<LineRelay> line;
      for (int k = 1; k <= kProbePorts; ++k) {
        std::string target;
        if (k == deviceOn) {
          sim.emplace(Exe("tavio-sim"), std::vector<std::string>{}, ports / "state");
          line.emplace(sim->DevicePath());
          target = line->ToolSidePath();
        } else {
          target = silent.emplace_back(std::make_unique<SilentPort>())->Path();
        }
        fs::create_symlink(target, ports / ("com" + std::to_string(k)));
      }
      const Measured m = Run({Exe("tavio-cli"), "ports", "--probe"},
                             {"TAVIO_PORTS_DIR=" + ports.string(), "TAVIO_PORTS_AUTO=0"}, 120);
      std::istringstream lines(m.out);
      int silentLines = 0;
      int scriptLines = 0;
      for (std::string text; std::getline(lines, text);) {
        silentLines += text.find(" silent ") != std::string::npos;
        // The blank after the number keeps COM1 from matching COM17. For a device on 17 the run is
        // right with 31 silent lines and one that starts with "COM17 script "; with none it takes
        // 32 silent lines.
        scriptLines += text.starts_with("COM" + std::to_string(deviceOn) + " script ") ? 1 : 0;
      }
      const bool right = m.exitCode == 0 && silentLines == kProbePorts - (deviceOn > 0 ? 1 : 0) &&
                         scriptLines == (deviceOn > 0 ? 1 : 0);
      if (!right) {
        std::cerr << "ports --probe: exit " << m.exitCode << "\n" << m.out << m.err;
      }
      figures.rightAnswers = figures.rightAnswers && right;
      walls.push_back(m.wallSeconds * 1000);
      cpus.push_back(m.cpuSeconds * 1000);
    }
    figures.wallMs = Median(walls);
    figures.cpuMs = Median(cpus);
    return figures;
  }

  // tavio-cli provision --once on `ports` paced lines, one unit each: the
  // command's wall time and the longest line time of one port.
  struct StationFigures {
    double wallMs = 0;
    double lineMs = 0;
    bool allOk = true;
  };
  // Builds a station of its own for each run: a list with as many units as ports, a folder for the
  // copies, and a simulator behind a relay for each port. The command gets one --device argument
  // for each relay and ends by itself because of --once.
  StationFigures MeasureStation(int ports) {
    std::vector<double> walls, lines;
    StationFigures figures;
    for (int run = 0; run < runs_; ++run) {
      const fs::path dir = work_ / ("station" + std::to_string(counter_++));
      fs::create_directories(dir);
      std::ofstream units(dir / "units.csv", std::ios::binary);
      units << "codice POD;numeri\r\n";
      for (int unit = 1; unit <= ports; ++unit) {
        // The unit number is the last digit of both the code and the telephone number, so they
        // keep their length only up to nine ports.
        units << "IT001E8000000" << unit << ";333000000" << unit << "\r\n";
      }
      // Closed before the tool starts, since the lines may still be in the stream's buffer and the
      // tool would read an incomplete list.
      units.close();
      std::vector<std::unique_ptr<Simulator>> sims;
      // Declared after the simulators, so that all relays are gone before the first simulator is
      // destroyed.
      std::vector<std::unique_ptr<LineRelay>> relays;
      std::vector<std::string> argv{Exe("tavio-cli"),
                                    "provision",
                                    "--units",
                                    (dir / "units.csv").string(),
                                    "--base",
                                    config_.string(),
                                    "--report",
                                    (dir / "report.csv").string(),
                                    "--backup",
                                    (dir / "copies").string(),
                                    "--once",
                                    "--signal-seconds",
                                    std::to_string(kStationSignalSeconds),
                                    "--no-journal"};
      for (int port = 0; port < ports; ++port) {
        sims.push_back(std::make_unique<Simulator>(Exe("tavio-sim"), std::vector<std::string>{},
                                                   dir / ("state" + std::to_string(port))));
        relays.push_back(std::make_unique<LineRelay>(sims.back()->DevicePath()));
        argv.insert(argv.end(), {"--device", relays.back()->ToolSidePath()});
      }
      const Measured m = Run(argv, {}, 600);
      if (m.exitCode != 0) {
        figures.allOk = false;
        std::cerr << "provision on " << ports << " ports: exit " << m.exitCode << ": " << m.out
                  << m.err;
      }
      double lineMs = 0;
      for (const auto& relay : relays) {
        // The longest and not the sum: the ports work side by side, so the command waits for its
        // slowest line and not for one line after another.
        lineMs = std::max(lineMs, LineSeconds(relay->BytesCarried()) * 1000);
      }
      walls.push_back(m.wallSeconds * 1000);
      lines.push_back(lineMs);
    }
    figures.wallMs = Median(walls);
    figures.lineMs = Median(lines);
    return figures;
  }

  // The desktop's station window running four units on four paced ports
  // (COM1 to COM4): the longest time its window went unserved, from "Avvia"
  // to the station's end, as the driver hook measures it.
  std::optional<StallFigures> MeasureStationStall() {
    const fs::path driver = hook_.parent_path() / "libgui-driver-hook.so";
    if (!fs::exists(desktop_) || !fs::exists(driver)) {
      return std::nullopt;
    }
    const fs::path home = work_ / ("stationstall" + std::to_string(counter_++));
    fs::create_directories(home / "ports");
    fs::create_directories(home / "config" / "Melk");
    fs::create_directories(home / "Documents");  // the copies, the journal, the PDFs
    std::ofstream units(home / "units.csv", std::ios::binary);
    units << "codice POD;numeri\r\n";
    for (int unit = 1; unit <= kStationPorts; ++unit) {
      units << "IT001E9000000" << unit << ";333000000" << unit << "\r\n";
    }
    units.close();
    std::ofstream settings(home / "config" / "Melk" / "Tavio.conf", std::ios::binary);
    // The station's settings are written in advance, so the window opens with its files, its four
    // ports and its signal time already filled in. The stream must be closed before the tool
    // starts, as with the list of units.
    settings << "[Settings]\nSerialPort=1\nStationUnitsFile=" << (home / "units.csv").string()
             << "\nStationBaseFile=" << config_.string()
             << "\nStationReportFile=" << (home / "report.csv").string()
             << "\nStationPorts=1,2,3,4\nStationSignalSeconds=" << kStationSignalSeconds
             << "\nStationMinSignal=10\n";
    settings.close();
    std::vector<std::unique_ptr<Simulator>> sims;
    std::vector<std::unique_ptr<LineRelay>> relays;
    for (int port = 1; port <= kStationPorts; ++port) {
      sims.push_back(std::make_unique<Simulator>(Exe("tavio-sim"), std::vector<std::string>{},
                                                 home / ("state" + std::to_string(port))));
      relays.push_back(std::make_unique<LineRelay>(sims.back()->DevicePath()));
      fs::create_symlink(relays.back()->ToolSidePath(),
                         home / "ports" / ("com" + std::to_string(port)));
    }
    const fs::path report = home / "stall.txt";
    const Measured m =
        Run({desktop_.string()},
            {"QT_QPA_PLATFORM=offscreen", "LD_PRELOAD=" + driver.string(),
             "TAVIO_BENCH_DRIVE=station", "TAVIO_BENCH_STALL_REPORT=" + report.string(),
             "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
             "TAVIO_PORTS_DIR=" + (home / "ports").string()},
            300);
    std::ifstream in(report);
    std::string key;
    StallFigures figures;
    if (m.exitCode != 0 || !(in >> key >> figures.longestMs)) {
      std::cerr << "tavio (station): exit " << m.exitCode << ": " << m.err;
      return std::nullopt;
    }
    std::ifstream lines(home / "report.csv");
    const std::string text((std::istreambuf_iterator<char>(lines)),
                           std::istreambuf_iterator<char>());
    // Four units must leave five lines in the report. A run that handled fewer would have had less
    // to do, and its short stall would prove nothing.
    if (std::count(text.begin(), text.end(), '\n') != kStationPorts + 1) {
      std::cerr << "tavio (station): the report holds\n" << text;
      return std::nullopt;
    }
    figures.wallMs = m.wallSeconds * 1000;
    return figures;
  }

  int Runs() const { return runs_; }

 private:
  fs::path bin_;
  fs::path hook_;
  int runs_;
  fs::path desktop_;
  fs::path work_;
  fs::path config_;
  // Numbers the folders of all measurements and is never set back, so no two of them share a name
  // within the work folder.
  int counter_ = 0;
};

// How late this machine wakes a thread from a 200 ms sleep on the steady clock.
double SleepLateness() {
  std::vector<double> late;
  for (int i = 0; i < 20; ++i) {
    // The deadline is fixed before the sleep, so the difference is the delay in waking alone. 200
    // ms is also the length of the tool's commonest pause. The 20 sleeps take about 4 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    std::this_thread::sleep_until(deadline);
    late.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - deadline)
            .count());
  }
  return Median(late);
}

// Rounds for display only. The targets are checked on the full value, so an overhead of 15.04 ms
// prints as 15.0 and still misses a limit of 15.
std::string Fixed(double value, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

// Measures the machine's own costs first, because the command table subtracts them, and then
// prints one table after another. The result of each row is gathered in allMet: the exit code is 0
// when all printed rows met their targets, 1 when one missed or could not be measured, and 2 for
// missing arguments.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: tavio-bench BIN_DIR HOOK_LIBRARY [RUNS [DESKTOP_EXECUTABLE]]\n";
    return 2;
  }
  // Text that is not a number counts as 0 and is raised to 1, so each median has at least one
  // value.
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const fs::path desktopExe = argc > 4 ? fs::path(argv[4]) : fs::path(argv[1]) / "tavio";
  Bench bench(argv[1], argv[2], runs, desktopExe);

  using Target = Row::Target;
  // After the two argument lists come the ms of pauses, their count, the round trips and the runs.
  // The long status row has 200 + 30000 + 30450 + 350 = 61000 ms in 1 + 60 + 87 + 1 = 149 pauses,
  // and 91 round trips. The firmware rows have three pauses on entry and five after the files: 8
  // pauses, 5600 ms.
  const std::vector<Row> rows = {
      {"read-config", {"read-config"}, {}, kEnsure, 1, 2, runs},
      {"send-config", {"send-config", "{config}"}, {}, kEnterAt + kSendPause, 4, 6, runs},
      {"read-log", {"read-log"}, {}, kEnsure, 1, 2, runs},
      {"clear-log", {"clear-log"}, {}, kEnsure, 1, 2, runs},
      {"factory-reset", {"factory-reset", "--yes"}, {}, kEnsure, 1, 2, runs},
      {"info", {"info"}, {}, kEnsure, 1, 3, runs},
      {"status (1 pass)", {"status"}, {}, kTestEntry + kPass + kStopSeen, 4, 4, runs},
      {"relay distacco", {"relay", "distacco"}, {}, kTestEntry + kRelayPause, 2, 2, runs},
      {"firmware-update (5 x 1 KiB)",
       {"firmware-update", "--yes", "--dir", "{fw}"},
       {},
       kEnterAt + 5 * kFilePause,
       8,
       14,
       runs},
      {"clear-log, device in AT mode",
       {"clear-log"},
       {"--at-mode"},
       kEnsure,
       1,
       3,
       runs,
       Target::Probe},
      {"firmware-update (5 x 60 KiB)",
       {"firmware-update", "--yes", "--dir", "{fwbig}"},
       {},
       kEnterAt + 5 * kFilePause,
       8,
       14,
       std::min(runs, 2),
       Target::Upload},
      // Entry pause, two pauses a pass, three between passes, one to see the stop.
      {"status --passes 30",
       {"status", "--passes", "30"},
       {},
       kTestEntry + 30 * kPass + 29 * kPassGap + kStopSeen,
       1 + 30 * 2 + 29 * 3 + 1,
       1 + 30 * 3,
       1,
       Target::CpuShare},
  };

  utsname system{};
  uname(&system);
  std::cout << "Machine: " << FirstLine("/proc/cpuinfo", "model name").substr(13) << ", "
            << sysconf(_SC_NPROCESSORS_ONLN) << " cores, " << system.sysname << " "
            << system.release << "\n"
            << "Load average at start: " << LoadAverage() << "\n"
            << "Line: 115200 baud, 10 bits a byte, both directions paced by the relay\n\n";
  const double startMs = bench.MeasureStart();
  const double lateMs = SleepLateness();
  const double tripMs = bench.MeasureRoundTrip();
  std::cout << "Machine's own costs, in every overhead below:\n"
            << "- process start and exit (tavio-cli --help, median of " << 4 * runs
            << "): " << Fixed(startMs) << " ms\n"
            << "- a 200 ms sleep wakes late by (median of 20): " << Fixed(lateMs, 2)
            << " ms a pause\n"
            << "- one exchange through the paced line and the simulator, less its line time "
               "(median of 20): "
            << Fixed(tripMs, 2) << " ms a round trip\n\n";
  std::cout
      << "| Command | Runs | Median wall (ms) | Mandated pauses (ms) | Line time (ms) | "
         "Overhead (ms) | Tool's own: less start, wake-ups, round trips (ms) | CPU (ms) | Target | "
         "Met |\n"
         "|---|---:|---:|---:|---:|---:|---:|---:|---|---|\n";
  bool allMet = true;
  // TAVIO_BENCH_ONLY=TEXT: only the rows whose label holds TEXT (while tuning).
  const char* only = std::getenv("TAVIO_BENCH_ONLY");
  for (const Row& row : rows) {
    // Here the label must contain the text. The tables for trace, search, desktop and station turn
    // this round and look for the text in their own word, so a part such as "sea" is enough to
    // select one.
    if (only != nullptr && row.label.find(only) == std::string::npos) {
      continue;
    }
    const Figures f = bench.Measure(row);
    std::string target;
    bool met = false;
    switch (row.target) {
      case Target::Overhead:
        target = "overhead <= " + Fixed(kOverheadTargetMs, 0) + " ms";
        met = f.overheadMs <= kOverheadTargetMs;
        break;
      case Target::Probe:
        target = "overhead <= " + Fixed(kProbeTargetMs, 0) + " ms";
        met = f.overheadMs <= kProbeTargetMs;
        break;
      case Target::Upload: {
        // The allowance grows with the line time. Counting the bytes of the five files alone,
        // 307200 bytes take 26667 ms; 3 % more makes 27467, and the 5600 ms of pauses bring the
        // limit to 33067 ms.
        const double limit = f.lineMs * (1 + kUploadTolerance) + row.pausesMs;
        target = "wall <= 1.03 x line + pauses = " + Fixed(limit, 0) + " ms";
        met = f.wallMs <= limit;
        break;
      }
      case Target::CpuShare:
        target = "CPU " + Fixed(100 * f.cpuMs / f.wallMs, 2) + " % of wall < 2 %";
        // A share and not a fixed time, as nearly all of this row is waiting: with 61000 ms of
        // pauses, 2 % allows a little over 1220 ms of CPU.
        met = f.cpuMs < kCpuShareTarget * f.wallMs;
        break;
    }
    // A command that fails early is also quick, so its times alone could meet the target.
    met = met && f.allSucceeded;
    allMet = allMet && met;
    // The tool's own share takes the machine's costs off the overhead. With a start of 5 ms,
    // wake-ups 0.1 ms late and round trips of 0.2 ms, an overhead of 12 ms over 4 pauses and 6
    // exchanges leaves 12 - 5 - 0.4 - 1.2 = 5.4 ms. This column is for information; the target is
    // checked on the whole overhead.
    std::cout << "| " << row.label << " | " << row.runs << " | " << Fixed(f.wallMs) << " | "
              << Fixed(row.pausesMs, 0) << " | " << Fixed(f.lineMs) << " | " << Fixed(f.overheadMs)
              << " | "
              << Fixed(f.overheadMs - startMs - row.pauses * lateMs - row.exchanges * tripMs)
              << " | " << Fixed(f.cpuMs) << " | " << target << " | " << (met ? "yes" : "NO")
              << " |\n"
              << std::flush;
  }

  // The communication trace: a read-config with it off and on, many runs of
  // each, so that the difference stands out of the line's own spread.
  if (only == nullptr || std::string("trace").find(only) != std::string::npos) {
    // Off and on alternate, so that a change in the machine's load meets both alike.
    const int traceRuns = 4 * runs;
    // One run for each call, so that Measure returns the figures of that run and the medians are
    // taken below, over all the alternating pairs.
    const Row offRow{"read-config", {"read-config"}, {}, kEnsure, 1, 2, 1};
    const Row onRow{
        "read-config --trace", {"read-config", "--trace", "{trace}"}, {}, kEnsure, 1, 2, 1};
    std::vector<double> offWalls, onWalls, offCpus, onCpus;
    Figures off, on;
    for (int run = 0; run < traceRuns; ++run) {
      const Figures offRun = bench.Measure(offRow);
      const Figures onRun = bench.Measure(onRow);
      offWalls.push_back(offRun.wallMs);
      onWalls.push_back(onRun.wallMs);
      offCpus.push_back(offRun.cpuMs);
      onCpus.push_back(onRun.cpuMs);
      off.allSucceeded = off.allSucceeded && offRun.allSucceeded;
      on.allSucceeded = on.allSucceeded && onRun.allSucceeded;
    }
    off.wallMs = Median(offWalls);
    on.wallMs = Median(onWalls);
    off.cpuMs = Median(offCpus);
    on.cpuMs = Median(onCpus);
    // Can come out negative when the spread between runs is larger than the cost of the trace;
    // that still meets the target.
    const double costMs = on.wallMs - off.wallMs;
    const bool met = costMs <= kTraceCostTargetMs && off.allSucceeded && on.allSucceeded;
    allMet = allMet && met;
    std::cout
        << "\n| Communication trace, read-config | Runs | Median wall off (ms) | Median wall on "
           "(ms) | Cost (ms) | CPU off / on (ms) | Target | Met |\n"
           "|---|---:|---:|---:|---:|---|---|---|\n"
        << "| --trace FILE | " << traceRuns << " | " << Fixed(off.wallMs, 2) << " | "
        << Fixed(on.wallMs, 2) << " | " << Fixed(costMs, 2) << " | " << Fixed(off.cpuMs, 2) << " / "
        << Fixed(on.cpuMs, 2) << " | cost <= " << Fixed(kTraceCostTargetMs, 0) << " ms | "
        << (met ? "yes" : "NO") << " |\n";
  }

  // Finding the device: all 32 ports asked side by side, one time-out for all.
  if (only == nullptr || std::string("search").find(only) != std::string::npos) {
    std::cout << "\n| Finding the device: ports --probe, " << kProbePorts
              << " ports | Runs | Median wall (ms) | CPU (ms) | One after another would take "
                 "(ms) | Target | Met |\n|---|---:|---:|---:|---:|---|---|\n";
    // The number is the port that has the device, and 0 stands for none. It also sets the
    // comparison column: 32000 ms for 32 silent ports, 31000 ms when one of them answers.
    for (const auto& [label, deviceOn] : std::vector<std::pair<std::string, int>>{
             {"none answering", 0}, {"the simulator on COM17 (paced line)", 17}}) {
      const SearchFigures f = bench.MeasureSearch(deviceOn);
      const bool met = f.rightAnswers && f.wallMs <= kSearchTargetMs;
      allMet = allMet && met;
      std::cout << "| " << label << " | " << bench.Runs() << " | " << Fixed(f.wallMs) << " | "
                << Fixed(f.cpuMs) << " | "
                << Fixed((kProbePorts - (deviceOn > 0 ? 1 : 0)) * kProbeTimeoutMs, 0)
                << " | <= " << Fixed(kSearchTargetMs, 0) << " ms, answers right | "
                << (met ? "yes" : "NO") << " |\n"
                << std::flush;
    }
  }

  // TAVIO_BENCH_ONLY=desktop (or a part of it) for this table alone.
  if (only == nullptr || std::string("desktop").find(only) != std::string::npos) {
    std::cout
        << "\n| Desktop tool (offscreen) | Runs | Start to first paint (ms) | Peak memory (MiB) | "
           "Target | Met |\n|---|---:|---:|---:|---|---|\n";
    if (const auto desktop = bench.MeasureDesktop()) {
      const bool met = desktop->first < kStartTargetMs && desktop->second < kPeakTargetMiB;
      allMet = allMet && met;
      std::cout << "| tavio | " << bench.Runs() << " | " << Fixed(desktop->first) << " | "
                << Fixed(desktop->second) << " | < " << Fixed(kStartTargetMs, 0) << " ms, < "
                << Fixed(kPeakTargetMiB, 0) << " MiB | " << (met ? "yes" : "NO") << " |\n";
    } else {
      // Not measured counts as not met, so a missing executable cannot end in exit code 0.
      allMet = false;
      std::cout << "| tavio | 0 | - | - | not measured: no " << desktopExe.string()
                << " or no first-paint hook | NO |\n";
    }
  }

  // The provisioning station: one unit, then four ports side by side.
  if (only == nullptr || std::string("station").find(only) != std::string::npos) {
    std::cout << "\n| Station: provision --once, signal " << kStationSignalSeconds
              << " s | Runs | Median wall (ms) | Line time of a port (ms) | Pauses + signal (ms) "
                 "| Target | Met |\n|---|---:|---:|---:|---:|---|---|\n";
    // 2400 ms of pauses and 5000 ms of signal time, 7400 ms in all.
    const double pausesMs = kStationPausesMs + kStationSignalSeconds * 1000.0;
    const auto one = bench.MeasureStation(1);
    const double oneLimit = one.lineMs + pausesMs + kStationSlackMs;
    const bool oneMet = one.allOk && one.wallMs <= oneLimit;
    const auto four = bench.MeasureStation(4);
    // Measured against the wall time of the single unit just above, so both sides come from the
    // same machine and session. If one unit takes 8500 ms, four may take 9775 ms, where one after
    // another they would need 34000.
    const double fourLimit = kStationSideBySide * one.wallMs;
    const bool fourMet = four.allOk && four.wallMs <= fourLimit;
    allMet = allMet && oneMet && fourMet;
    std::cout << "| one unit, one port | " << bench.Runs() << " | " << Fixed(one.wallMs) << " | "
              << Fixed(one.lineMs) << " | " << Fixed(pausesMs, 0)
              << " | <= line + pauses + signal + 1 s = " << Fixed(oneLimit, 0) << " ms | "
              << (oneMet ? "yes" : "NO") << " |\n"
              << "| four units, four ports side by side | " << bench.Runs() << " | "
              << Fixed(four.wallMs) << " | " << Fixed(four.lineMs) << " | " << Fixed(pausesMs, 0)
              << " | <= 1.15 x one unit = " << Fixed(fourLimit, 0) << " ms | "
              << (fourMet ? "yes" : "NO") << " |\n"
              << std::flush;
  }

  // Each row has its label, the scenario handed to the driver hook and the extra arguments of the
  // simulator. The scenario must be a word the hook knows. The 61440 bytes of the log are the 60
  // KiB of the label.
  const std::vector<StallRow> stallRows = {
      {"stall: firmware-update (5 x 60 KiB)", "firmware", {}},
      {"stall: read-log (60 KiB)", "read-log", {"--log-bytes", "61440"}},
      {"stall: test mode, 5 passes", "test-mode", {}},
      {"stall: send-config, restart unanswered", "send-config", {"--no-reply", "AT#execscr"}},
  };
  std::cout << "\n| Desktop tool, one operation (offscreen) | Wall (ms) | Longest stall (ms) | "
               "Target | Met |\n|---|---:|---:|---|---|\n";
  for (const StallRow& row : stallRows) {
    if (only != nullptr && row.label.find(only) == std::string::npos) {
      continue;
    }
    const auto f = bench.MeasureStall(row);
    // An operation without a figure is not met, and the test of f comes first because there is no
    // stall time to read then.
    const bool met = f && f->longestMs <= kStallTargetMs;
    allMet = allMet && met;
    std::cout << "| " << row.label << " | " << (f ? Fixed(f->wallMs, 0) : "-") << " | "
              << (f ? Fixed(f->longestMs, 0) : "not measured")
              << " | <= " << Fixed(kStallTargetMs, 0) << " ms | " << (met ? "yes" : "NO") << " |\n"
              << std::flush;
  }
  // Kept out of the list above because it needs four ports and a method of its own. The text
  // "stall" selects it together with the four rows before it, and "station" selects it along with
  // the station table.
  if (only == nullptr || std::string("stall: station").find(only) != std::string::npos) {
    const auto f = bench.MeasureStationStall();
    const bool met = f && f->longestMs <= kStallTargetMs;
    allMet = allMet && met;
    std::cout << "| stall: station, four units on four ports | " << (f ? Fixed(f->wallMs, 0) : "-")
              << " | " << (f ? Fixed(f->longestMs, 0) : "not measured")
              << " | <= " << Fixed(kStallTargetMs, 0) << " ms | " << (met ? "yes" : "NO") << " |\n"
              << std::flush;
  }
  std::cout << "\nLoad average at end: " << LoadAverage() << "\n";
  return allMet ? 0 : 1;
}
