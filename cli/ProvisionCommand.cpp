// tavio-cli provision: the provisioning station on one or more ports.
#include <atomic>
#include <csignal>
#include <iostream>
#include <mutex>
#include <thread>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "base/UserName.h"
#include "cli/DeviceCommands.h"
#include "cli/DocumentsFolder.h"
#include "cli/ProvisionPaper.h"
#include "cli/Terminal.h"
#include "operations/SafetyNet.h"
#include "station/Station.h"
#include "station/StationLinks.h"
#include "station/StationReport.h"

namespace tavio::cli {
namespace {

int RunProvision(std::span<const std::string> args);

const Command kProvisionCommand{
    .name = "provision",
    .synopsis =
        "provision --units FILE --base FILE --report FILE [DEVICE OPTIONS]... [--once]\n"
        "          [--pod CODE] [--signal-seconds S] [--min-signal CSQ]\n"
        "          [--firmware DIR --firmware-version TEXT] [--pdf DIR] [--labels FILE]",
    .summary = "Provision a day's units from a units file, on one or more ports at once.",
    .help =
        "The provisioning station. Each row of the units file (CSV; the header names\n"
        "fields by the configuration file's keys without \" =\", e.g. \"codice POD\";\n"
        "\"numero SIM\" ties a row to the unit with that SIM) is the base configuration\n"
        "with the row's fields over it. Every row is checked first; a refused file is\n"
        "listed with each fault and nothing is sent (exit 2).\n"
        "\n"
        "On each port, for each unit plugged in: wait until it answers \"vivo\" (every\n"
        "second), read its firmware version and SIM number, choose its row (the one\n"
        "given with --pod, else the one whose \"numero SIM\" matches, else the next one\n"
        "left), keep a copy of its configuration, update its firmware when asked and\n"
        "its version differs, send the row's configuration and read it back field by\n"
        "field, measure the signal in test mode, write its report line and journal\n"
        "line, and wait until it is unplugged. A failed unit gives its row back.\n"
        "\n"
        "  --units FILE          the units file\n"
        "  --base FILE           the base configuration file\n"
        "  --report FILE         the report (CSV, \";\"), one line appended per unit; the\n"
        "                        rows a report already shows as OK are skipped\n"
        "  --port N, --device PATH  give several for several ports side by side\n"
        "  --once                each port provisions one unit, then the command ends;\n"
        "                        otherwise until every row is done, or Ctrl-C (each unit\n"
        "                        then ends after its running step)\n"
        "  --pod CODE            the row of POD CODE goes to the first unit that appears\n"
        "  --signal-seconds S    the signal measurement's time (default 30, 0 skips it)\n"
        "  --min-signal CSQ      the least mean CSQ of a unit that passes (default 10)\n"
        "  --firmware DIR        update units whose firmware version is not ...\n"
        "  --firmware-version TEXT  ... the version of the files in DIR (both or neither)\n"
        "  --backup DIR          where the copies go (default Documents/Tavio/Backup)\n"
        "  --pdf DIR             one A4 PDF report per unit into DIR\n"
        "  --labels FILE         one 62 x 29 mm label per unit that ended OK, into FILE (PDF)\n"
        "  --verbose             each step's detail on standard error\n"
        "  --no-journal          append no line to the journal of device operations\n"
        "\n"
        "Each unit's outcome goes to standard output as it ends; progress to standard\n"
        "error (one line per port on a terminal).\n"
        "Exit codes: 0 every unit provisioned in the run is OK, 1 one failed (or a port,\n"
        "the report, a PDF could not be opened or written), 2 usage error or refused\n"
        "units file.",
    .run = RunProvision,
};
const CommandRegistration kProvisionRegistration(kProvisionCommand);

std::atomic<bool> gStopRequested{false};

extern "C" void OnInterrupt(int) {
  gStopRequested = true;
  // A second Ctrl-C ends the tool at once.
  std::signal(SIGINT, SIG_DFL);
}

struct ProvisionArgs {
  std::optional<std::filesystem::path> units;
  std::optional<std::filesystem::path> base;
  std::optional<std::filesystem::path> report;
  std::vector<std::wstring> ports;  // "COM3" or device paths, in the order given
  std::vector<std::optional<int>> portNumbers;
  bool once = false;
  std::optional<std::wstring> pod;
  int signalSeconds = kDefaultSignalSeconds;
  int minSignal = kDefaultMinSignal;
  std::optional<std::filesystem::path> firmware;
  std::optional<std::wstring> firmwareVersion;
  std::optional<std::filesystem::path> backup;
  std::optional<std::filesystem::path> pdf;
  std::optional<std::filesystem::path> labels;
  bool verbose = false;
  bool journal = true;
};

std::optional<ProvisionArgs> ParseProvisionArgs(std::span<const std::string> args) {
  ProvisionArgs parsed;
  const Command& command = kProvisionCommand;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    if (const std::size_t equals = arg.find('=');
        arg.starts_with("--") && equals != std::string::npos) {
      inlineValue = arg.substr(equals + 1);
      arg.resize(equals);
    }
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) {
        return inlineValue;
      }
      if (i + 1 < args.size()) {
        return args[++i];
      }
      return std::nullopt;
    };
    const auto text = [&](std::string_view what) -> std::optional<std::string> {
      auto v = value();
      if (!v || v->empty()) {
        UsageError(command, arg + " needs " + std::string(what));
        return std::nullopt;
      }
      return v;
    };
    const auto number = [&](int min, int max) -> std::optional<int> {
      auto v = value();
      auto n = v ? ParseNumber(*v, min, max) : std::nullopt;
      if (!n) {
        UsageError(command, arg + " needs a number from " + std::to_string(min) + " to " +
                                std::to_string(max));
      }
      return n;
    };
    const auto path = [&](std::optional<std::filesystem::path>& into) {
      auto v = text("a path");
      if (v) {
        into = PathFromUtf8(*v);
      }
      return v.has_value();
    };
    if (arg == "--units") {
      if (!path(parsed.units))
        return std::nullopt;
    } else if (arg == "--base") {
      if (!path(parsed.base))
        return std::nullopt;
    } else if (arg == "--report") {
      if (!path(parsed.report))
        return std::nullopt;
    } else if (arg == "--backup") {
      if (!path(parsed.backup))
        return std::nullopt;
    } else if (arg == "--firmware") {
      if (!path(parsed.firmware))
        return std::nullopt;
    } else if (arg == "--pdf") {
      if (!path(parsed.pdf))
        return std::nullopt;
    } else if (arg == "--labels") {
      if (!path(parsed.labels))
        return std::nullopt;
    } else if (arg == "--port") {
      const auto port = number(1, 255);
      if (!port)
        return std::nullopt;
      parsed.ports.push_back(L"COM" + std::to_wstring(*port));
      parsed.portNumbers.push_back(port);
    } else if (arg == "--device") {
      const auto device = text("a device path");
      if (!device)
        return std::nullopt;
      parsed.ports.push_back(Utf8ToWide(*device));
      parsed.portNumbers.push_back(std::nullopt);
    } else if (arg == "--pod") {
      const auto pod = text("a POD code");
      if (!pod)
        return std::nullopt;
      parsed.pod = Utf8ToWide(*pod);
    } else if (arg == "--firmware-version") {
      const auto version = text("a version text");
      if (!version)
        return std::nullopt;
      parsed.firmwareVersion = Utf8ToWide(*version);
    } else if (arg == "--signal-seconds") {
      const auto seconds = number(kSignalSecondsRange.min, kSignalSecondsRange.max);
      if (!seconds)
        return std::nullopt;
      parsed.signalSeconds = *seconds;
    } else if (arg == "--min-signal") {
      const auto csq = number(kMinSignalRange.min, kMinSignalRange.max);
      if (!csq)
        return std::nullopt;
      parsed.minSignal = *csq;
    } else if (arg == "--once" && !inlineValue) {
      parsed.once = true;
    } else if ((arg == "--verbose" || arg == "-v") && !inlineValue) {
      parsed.verbose = true;
    } else if (arg == "--no-journal" && !inlineValue) {
      parsed.journal = false;
    } else {
      UsageError(command, "unexpected argument '" + args[i] + "'");
      return std::nullopt;
    }
  }
  if (!parsed.units || !parsed.base || !parsed.report) {
    UsageError(command, "give --units FILE, --base FILE and --report FILE");
    return std::nullopt;
  }
  if (parsed.ports.empty()) {
    UsageError(command, "give at least one --port N or --device PATH");
    return std::nullopt;
  }
  for (std::size_t a = 0; a < parsed.ports.size(); ++a) {
    for (std::size_t b = a + 1; b < parsed.ports.size(); ++b) {
      if (parsed.ports[a] == parsed.ports[b]) {
        UsageError(command, "the port " + WideToUtf8(parsed.ports[a]) + " is given twice");
        return std::nullopt;
      }
    }
  }
  if (parsed.firmware.has_value() != parsed.firmwareVersion.has_value()) {
    UsageError(command, "give --firmware DIR and --firmware-version TEXT together");
    return std::nullopt;
  }
  if ((parsed.pdf || parsed.labels) && !ProvisionPaperAvailable()) {
    UsageError(command, "--pdf and --labels need a tavio-cli built with Qt");
    return std::nullopt;
  }
  return parsed;
}

// The ports' progress on standard error: on a terminal one line per port,
// redrawn in place; otherwise a line for each step.
class ProgressPrinter final : public StationObserver {
 public:
  ProgressPrinter(const std::vector<std::wstring>& ports, bool verbose)
      : verbose_(verbose),
        lines_(ports.size()),
        ports_(ports),
        inPlace_(StandardErrorIsTerminal() && EnableTerminalEscapes()) {}

  void SlotChanged(const SlotProgress& progress) override {
    std::lock_guard lock(mutex_);
    std::string line =
        WideToUtf8(progress.port) + ": " + WideToUtf8(StationStepName(progress.step));
    if (progress.row > 0) {
      line += " (riga " + std::to_string(progress.row) + ", " + WideToUtf8(progress.podCode) + ")";
    }
    const bool detailOnly = !progress.detail.empty();
    if (detailOnly) {
      line += " - " + WideToUtf8(progress.detail);
    }
    const std::size_t index = IndexOf(progress.port);
    if (inPlace_) {
      lines_[index] = line;
      Redraw();
    } else if (!detailOnly || verbose_) {
      std::cerr << line << '\n' << std::flush;
    }
  }

  void UnitEnded(const UnitRecord& record, bool reportWritten) override {
    std::lock_guard lock(mutex_);
    Wipe();
    std::string line = WideToUtf8(record.port) + ": ";
    line +=
        record.row > 0 ? "riga " + std::to_string(record.row) + " " : std::string("nessuna riga ");
    line += WideToUtf8(record.podCode) + " SIM " + WideToUtf8(record.simNumber) + ": " +
            WideToUtf8(record.verdict);
    std::cout << line << std::endl;
    if (!reportWritten) {
      reportFailed_ = true;
      std::cerr << "tavio-cli provision: cannot append to the report\n";
    }
    Redraw();
  }

  void Finish() {
    std::lock_guard lock(mutex_);
    Wipe();
  }
  bool ReportFailed() const { return reportFailed_; }

 private:
  std::size_t IndexOf(const std::wstring& port) const {
    for (std::size_t i = 0; i < ports_.size(); ++i) {
      if (ports_[i] == port) {
        return i;
      }
    }
    return 0;
  }
  void Redraw() {
    if (!inPlace_) {
      return;
    }
    Wipe();
    for (const std::string& line : lines_) {
      std::cerr << line << "\x1b[K\n";
    }
    drawn_ = lines_.size();
    std::cerr << std::flush;
  }
  // Moves back over the lines drawn and clears them.
  void Wipe() {
    if (!inPlace_ || drawn_ == 0) {
      return;
    }
    std::cerr << "\x1b[" << drawn_ << "A\x1b[J" << std::flush;
    drawn_ = 0;
  }

  bool verbose_;
  std::vector<std::string> lines_;
  std::vector<std::wstring> ports_;
  bool inPlace_;
  std::size_t drawn_ = 0;
  bool reportFailed_ = false;
  std::mutex mutex_;
};

int RunProvision(std::span<const std::string> args) {
  const auto parsed = ParseProvisionArgs(args);
  if (!parsed) {
    return kExitUsage;
  }
  // Before anything reaches a unit: a paper output that cannot be loaded is
  // told now, not after the day's work.
  std::optional<ProvisionPaper> paper;
  if (parsed->pdf || parsed->labels) {
    std::string missing;
    paper = ProvisionPaper::Load(missing);
    if (!paper) {
      std::cerr << "tavio-cli provision: " << missing << '\n';
      return kExitUsage;
    }
  }
  const StationFiles files = LoadStationFiles(*parsed->units, *parsed->base);
  if (!files.faults.empty()) {
    std::cerr << "tavio-cli provision: the units file is refused; nothing was sent:\n";
    for (const std::wstring& fault : files.faults) {
      std::cerr << "  " << WideToUtf8(fault) << '\n';
    }
    return kExitUsage;
  }
  UnitQueue queue(files.rows, LoadProvisionedPods(*parsed->report));
  if (parsed->pod) {
    std::wstring refusal;
    if (!queue.GivePodCode(*parsed->pod, refusal)) {
      std::cerr << "tavio-cli provision: " << WideToUtf8(refusal) << '\n';
      return kExitUsage;
    }
  }
  if (queue.AllDone()) {
    std::cout << "Ogni riga del file delle unità è già programmata ("
              << WideToUtf8(PathToWide(*parsed->report)) << ")." << std::endl;
    return kExitOk;
  }

  StationSettings settings;
  settings.signalTime = std::chrono::seconds(parsed->signalSeconds);
  settings.minSignal = parsed->minSignal;
  if (parsed->firmware) {
    settings.firmwareFolder = *parsed->firmware;
    settings.firmwareVersion = *parsed->firmwareVersion;
  }
  settings.reportFile = *parsed->report;
  settings.once = parsed->once;
  settings.stationOperator = SystemUserName();
  const std::optional<std::filesystem::path> documents = DocumentsFolder();
  if (parsed->backup) {
    settings.backupFolder = *parsed->backup;
  } else if (documents) {
    settings.backupFolder = BackupFolderIn(*documents);
  } else {
    std::cerr << "tavio-cli provision: no Documents folder for the copies; give --backup DIR\n";
    return kExitUsage;
  }
  if (parsed->journal && documents) {
    settings.journalFile = JournalFileIn(*documents);
  }

  ProgressPrinter printer(parsed->ports, parsed->verbose);
  Station station(queue, settings, printer);
  std::vector<StationPort> ports;
  for (std::size_t i = 0; i < parsed->ports.size(); ++i) {
    ports.push_back({parsed->ports[i], parsed->portNumbers[i],
                     parsed->portNumbers[i] ? std::string() : WideToUtf8(parsed->ports[i])});
  }
  StationLinks links = OpenStationLinks(ports);
  if (links.failedPort) {
    std::cerr << "tavio-cli provision: cannot open " << WideToUtf8(ports[*links.failedPort].name);
    if (!links.failureDetail.empty()) {
      std::cerr << ": " << links.failureDetail;
    }
    std::cerr << "; nothing was sent\n";
    return kExitFailed;
  }
  for (std::size_t i = 0; i < ports.size(); ++i) {
    station.AddSlot(std::move(links.links[i]), ports[i].name);
  }

  gStopRequested = false;
  std::signal(SIGINT, OnInterrupt);
  station.Start();
  while (!station.Finished()) {
    if (gStopRequested && !station.StopRequested()) {
      station.RequestStop();
      std::cerr << "tavio-cli provision: stopping after each unit's running step (Ctrl-C again "
                   "ends at once)\n";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  station.Wait();
  std::signal(SIGINT, SIG_DFL);
  printer.Finish();

  const std::vector<UnitRecord> units = station.Units();
  bool ok = !printer.ReportFailed();
  for (const UnitRecord& unit : units) {
    ok = ok && unit.ok;
  }
  if (paper && !paper->Write(units, parsed->pdf, parsed->labels)) {
    ok = false;
  }
  std::size_t done = 0;
  for (const UnitRecord& unit : units) {
    done += unit.ok ? 1 : 0;
  }
  std::cerr << "tavio-cli provision: " << done << " of " << units.size() << " units OK\n";
  return ok ? kExitOk : kExitFailed;
}

}  // namespace
}  // namespace tavio::cli
