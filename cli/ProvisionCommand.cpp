// tavio-cli provision: the provisioning station on one or more ports.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>

#include "base/CodePage.h"
#include "base/DocumentsFolder.h"
#include "base/PathText.h"
#include "cli/DeviceCommands.h"
#include "cli/FileArgument.h"
#include "cli/ProvisionPaper.h"
#include "cli/RegistryChoice.h"
#include "cli/SmsModemOption.h"
#include "cli/Terminal.h"
#include "registry/OpenRegistry.h"
#include "registry/RegistryStationLedger.h"
#include "station/ReportLock.h"
#include "station/Station.h"
#include "station/StationLinks.h"
#include "station/StationSettings.h"
#include "station/StationStart.h"

namespace tavio::cli {
namespace {

// Runs the provisioning station from the command line. DeclareProvision fills ProvisionArgs;
// RunProvision then loads the units, checks the settings, takes the report lock, opens the
// registry and the ports, and only then starts the Station. While its slots work, they report to
// ProgressPrinter, which guards its state with a mutex, and the main thread polls for a stop
// request and writes the paper from the units that ended. At the end, the station, the queue and
// the registry ledger are read for the summary and the exit code.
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
  SmsModemArgs sms;                              // "Prova SMS" when --sms-modem is given
  bool identifyModule = kDefaultIdentifyModule;  // off with --no-imei
  RegistryArgs registry;  // --registry WHERE, else the stored setting, else the default file
};

// Shared by both directions of the option check and by TellRefusal, so the user reads the same
// sentence wherever the half-given pair is noticed.
constexpr std::string_view kFirmwareTogether =
    "give --firmware DIR and --firmware-version TEXT together";

// "--NAME needs a number from MIN to MAX": the range the station's setting takes.
std::string NeedsNumber(const std::string& option, SettingRange range) {
  return option + " needs a number from " + std::to_string(range.min) + " to " +
         std::to_string(range.max);
}

// Binds each option to a field of ProvisionArgs. Refusals are worded here, next to the option, so
// wrong arguments are turned down before RunProvision opens any file or port.
void DeclareProvision(CommandLine& line, ProvisionArgs& args) {
  CLI::App& app = line.App();
  // Declares a text option that refuses an empty value and passes the rest to `take`. The refusal
  // is put together from the two names: "--pod" with "a POD code" gives "--pod needs a POD code".
  const auto text = [&](const std::string& name, std::string_view what,
                        std::function<void(const std::string&)> take) {
    return line.Refusing(
        app.add_option_function<std::string>(name, std::move(take))->check(kNotEmpty),
        name + " needs " + std::string(what));
  };
  // The inner lambda captures the field that `into` refers to, not the parameter itself, so it can
  // still be called during parsing, long after this helper has returned. The field must outlive
  // the parse, as args does.
  const auto path = [&](const std::string& name, std::optional<std::filesystem::path>& into) {
    return text(name, "a path", [&into](const std::string& given) { into = PathFromUtf8(given); });
  };
  // All three files are required, and leaving out any one of them shows the whole set.
  const std::string files = "give --units FILE, --base FILE and --report FILE";
  line.Required(path("--units", args.units), files);
  line.Required(path("--base", args.base), files);
  line.Required(path("--report", args.report), files);

  // Each --port and --device is a slot of its own, in the order given.
  CLI::Option_group* slots =
      line.OneOrMoreOf("ports", "give at least one --port N or --device PATH");
  // Keeps ports and portNumbers the same length, since RunProvision reads them by a common index.
  // Duplicates are found by comparing the text, so --port 3 together with --device COM3 is
  // refused: both give the name "COM3".
  const auto addSlot = [&args](std::wstring port, std::optional<int> number) {
    if (std::find(args.ports.begin(), args.ports.end(), port) != args.ports.end()) {
      throw UsageRefusal("the port " + WideToUtf8(port) + " is given twice");
    }
    args.ports.push_back(std::move(port));
    args.portNumbers.push_back(number);
  };
  // trigger_on_parse runs the callback at each occurrence instead of once after parsing, which
  // keeps the order across the two options. "--port 3 --device /dev/ttyUSB0 --port 4" gives the
  // ports COM3, /dev/ttyUSB0, COM4 and the numbers 3, none, 4.
  line.Refusing(slots
                    ->add_option_function<int>("--port",
                                               [addSlot](int number) {
                                                 addSlot(L"COM" + std::to_wstring(number), number);
                                               })
                    ->transform(kDecimalNumber)
                    ->check(CLI::Range(1, kMaxPortNumber))
                    ->trigger_on_parse(),
                "--port needs a number from 1 to " + std::to_string(kMaxPortNumber));
  // A device path has no COM number; the empty entry keeps the two vectors in step and later marks
  // the slot as opened by path.
  line.Refusing(slots
                    ->add_option_function<std::string>("--device",
                                                       [addSlot](const std::string& device) {
                                                         addSlot(Utf8ToWide(device), std::nullopt);
                                                       })
                    ->check(kNotEmpty)
                    ->trigger_on_parse(),
                "--device needs a device path");

  text("--pod", "a POD code", [&args](const std::string& pod) { args.pod = Utf8ToWide(pod); });
  line.Refusing(app.add_option("--signal-seconds", args.signalSeconds)
                    ->transform(kDecimalNumber)
                    ->check(CLI::Range(kSignalSecondsRange.min, kSignalSecondsRange.max)),
                NeedsNumber("--signal-seconds", kSignalSecondsRange));
  line.Refusing(app.add_option("--min-signal", args.minSignal)
                    ->transform(kDecimalNumber)
                    ->check(CLI::Range(kMinSignalRange.min, kMinSignalRange.max)),
                NeedsNumber("--min-signal", kMinSignalRange));
  CLI::Option* firmware = path("--firmware", args.firmware);
  CLI::Option* version =
      text("--firmware-version", "a version text",
           [&args](const std::string& given) { args.firmwareVersion = Utf8ToWide(given); });
  // Needed in both directions: each option alone is refused, and leaving out both is fine.
  line.Needs(firmware, version, std::string(kFirmwareTogether));
  line.Needs(version, firmware, std::string(kFirmwareTogether));
  path("--backup", args.backup);
  // Runs only when --pdf or --labels is given, so a build without paper output still accepts every
  // other use of the command.
  const auto needsPaper = [](const std::string&) {
    if (!ProvisionPaperAvailable()) {
      throw UsageRefusal("--pdf and --labels need a tavio-cli built with Qt");
    }
  };
  path("--pdf", args.pdf)->each(needsPaper);
  path("--labels", args.labels)->each(needsPaper);
  DeclareSmsModemOptions(line, args.sms, false);
  DeclareRegistryOption(line, args.registry);
  app.add_flag("--once", args.once);
  app.add_flag("-v,--verbose", args.verbose);
  // These two flags switch off something that is on unless told otherwise, so they need a callback
  // that stores false; a plain flag would store true.
  app.add_flag_callback("--no-journal", [&args] { args.journal = false; });
  app.add_flag_callback("--no-imei", [&args] { args.identifyModule = false; });
}

// Declared ahead of its body because kProvisionCommand names it as a template argument, while the
// body itself uses kProvisionCommand for its messages.
int RunProvision(const ProvisionArgs& parsed);

// The help text takes the defaults for --signal-seconds and --min-signal from the same constants
// that initialize ProvisionArgs, so a changed default shows up in the help by itself.
const Command kProvisionCommand{
    .name = "provision",
    .synopsis =
        "provision --units FILE --base FILE --report FILE [DEVICE OPTIONS]... [--once]\n"
        "          [--pod CODE] [--signal-seconds S] [--min-signal CSQ]\n"
        "          [--firmware DIR --firmware-version TEXT] [--pdf DIR] [--labels FILE]\n"
        "          [--sms-modem PORT [--sms-timeout S]] [--no-imei] [--registry WHERE]",
    .summary = "Provision a day's units from a units file, on one or more ports at once.",
    .help =
        "The provisioning station. Each row of the units file (CSV; the header names\n"
        "fields by the configuration file's keys without \" =\", e.g. \"codice POD\";\n"
        "\"numero SIM\" ties a row to the unit with that SIM) is the base configuration\n"
        "with the row's fields over it. Every row is checked first; a refused file is\n"
        "listed with each fault and nothing is sent (exit 2). A command or reply text\n"
        "that takes more than one SMS or goes as UCS-2 is told at the start\n"
        "(\"tavio-cli provision: avviso: Riga 3, colonna ...\") and refuses nothing.\n"
        "\n"
        "On each port, for each unit plugged in: wait until it answers \"vivo\" (every\n"
        "second), read its firmware version and SIM number, choose its row (the one\n"
        "given with --pod, else the one whose \"numero SIM\" matches, else the next one\n"
        "left), keep a copy of its configuration, update its firmware when asked and\n"
        "its version differs, send the row's configuration and read it back field by\n"
        "field, measure the signal in test mode, with --sms-modem send its status command\n"
        "by SMS and check its answer (\"Prova SMS\", as 'tavio-cli sms-test' does), write\n"
        "its report line and journal line, and wait until it is unplugged. A failed unit\n"
        "gives its row back. With --sms-modem the ports share the one modem, the report\n"
        "gets the columns \"prova SMS\" and \"secondi SMS\", and the station starts only\n"
        "when the modem is ready and its number is among every row's callers (\"numeri\").\n"
        "\n"
        "  --units FILE          the units file\n"
        "  --base FILE           the base configuration file\n"
        "  --report FILE         the report (CSV, \";\"), one line appended per unit; the\n"
        "                        rows a report already shows as OK are skipped\n"
        "  --port N, --device PATH  give several for several ports side by side\n"
        "  --once                each port provisions one unit, then the command ends;\n"
        "                        otherwise until every row is done, or Ctrl-C, SIGTERM\n"
        "                        or SIGHUP (each unit then ends after its running step)\n"
        "  --pod CODE            the row of POD CODE goes to the first unit that appears\n"
        "  --signal-seconds S    the signal measurement's time (default " +
        std::to_string(kDefaultSignalSeconds) +
        ", 0 skips it)\n"
        "  --min-signal CSQ      the least mean CSQ of a unit that passes (default " +
        std::to_string(kDefaultMinSignal) +
        ")\n"
        "  --firmware DIR        update units whose firmware version is not ...\n"
        "  --firmware-version TEXT  ... the version of the files in DIR (both or neither)\n"
        "  --backup DIR          where the copies go (default Documents/Tavio/Backup)\n"
        "  --pdf DIR             one A4 PDF report per unit into DIR\n"
        "  --labels FILE         one 62 x 29 mm label per unit that ended OK, into FILE "
        "(PDF)\n"
        "                        (only --pdf and --labels need the paper output,\n"
        "                        tavio-paper, beside tavio-cli)\n" TAVIO_SMS_MODEM_OPTIONS_HELP
        "  --verbose             each step's detail on standard error\n"
        "  --no-journal          append no line to the journal of device operations\n"
        "  --no-imei             do not ask the module its IMEI and the SIM's IMSI\n"
        "                        (AT+CGSN, AT+CIMI) during the send\n"
        "  --registry WHERE      the fleet registry each row's POD is claimed in before a\n"
        "                        unit gets it (default: the setting \"registro\", else\n"
        "                        this computer's registry file; a file, a PostgreSQL\n"
        "                        connection string, or \"no\" for none); not reachable\n"
        "                        at the start: nothing is sent\n"
        "\n"
        "Each unit's outcome goes to standard output as it ends; progress to standard\n"
        "error (one line per port on a terminal).\n"
        "Exit codes: 0 every unit provisioned in the run is OK, 1 one failed (or a port,\n"
        "the report, a PDF could not be opened or written), 2 usage error, refused\n"
        "units file or registry not reachable.",
    .declare = Declare<ProvisionArgs, DeclareProvision, RunProvision>,
};
const CommandRegistration kProvisionRegistration(kProvisionCommand);

// The only thing the signal handler hands to the main loop. The handler does no printing or
// locking, which are not allowed in a signal handler; the loop in RunProvision sees the flag and
// does the rest.
std::atomic<bool> gStopRequested{false};

// The signals that end a run as the first Ctrl-C does: the terminal closed
// (SIGHUP) and a polite kill (SIGTERM) stop it after each unit's step too.
constexpr int kStopSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

// Asks for an orderly stop. The default action is restored for every stop signal, not just the one
// that arrived, so a SIGTERM after a first Ctrl-C also ends the process at once.
extern "C" void OnInterrupt(int) {
  gStopRequested = true;
  // A second one ends the tool at once.
  for (const int stop : kStopSignals) {
    std::signal(stop, SIG_DFL);
  }
}

// The ports' progress on standard error: on a terminal one line per port,
// redrawn in place; otherwise a line for each step.
class ProgressPrinter final : public StationObserver {
 public:
  // lines_ gets one empty entry per port, in the order of ports_, so an index into one is valid in
  // the other. Escape sequences are only enabled when stderr is a terminal.
  ProgressPrinter(const std::vector<std::wstring>& ports, bool verbose)
      : verbose_(verbose),
        lines_(ports.size()),
        ports_(ports),
        inPlace_(StandardErrorIsTerminal() && EnableTerminalEscapes()) {}

  // Builds a line such as "COM3: STEP (riga 4, POD) - detail"; the row part is left out while the
  // unit has no row, and the last part when there is no detail. The lock covers the whole call
  // because slots and the main thread share this object.
  void SlotChanged(const SlotProgress& progress) override {
    std::lock_guard lock(mutex_);
    std::string line =
        WideToUtf8(progress.port) + ": " + WideToUtf8(StationStepName(progress.step));
    if (progress.row > 0) {
      line += " (riga " + std::to_string(progress.row) + ", " + WideToUtf8(progress.podCode) + ")";
    }
    // A progress report with a detail refines the current step. In a log file or pipe it is
    // printed only with --verbose, while the in-place display shows it regardless, since it
    // replaces the port's line instead of adding one.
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

  // Prints a unit's result as a lasting line on stdout. The progress block on stderr may share the
  // same terminal, so it is wiped first and drawn again below the new line; the flush in std::endl
  // keeps the two streams in that order.
  void UnitEnded(const UnitRecord& record, bool reportWritten) override {
    std::lock_guard lock(mutex_);
    // Queued for the main thread, which collects it through TakeEnded and writes the paper, so the
    // slot does not wait for a PDF.
    ended_.push_back(record);
    Wipe();
    std::string line = WideToUtf8(record.port) + ": ";
    line +=
        record.row > 0 ? "riga " + std::to_string(record.row) + " " : std::string("nessuna riga ");
    line += WideToUtf8(record.podCode) + " SIM " + WideToUtf8(record.simNumber) + ": " +
            WideToUtf8(record.verdict);
    std::cout << line << std::endl;
    // Told once: the lines are kept and go with the next one that can be written.
    if (!reportWritten && !reportFailed_) {
      reportFailed_ = true;
      std::cerr << "tavio-cli provision: impossibile scrivere nel rapporto; le righe sono "
                   "tenute e scritte con la prossima\n";
    }
    Redraw();
  }

  // Removes the progress block so that the closing summary does not land in the middle of it.
  void Finish() {
    std::lock_guard lock(mutex_);
    Wipe();
  }
  // The units that ended since the last call, for the paper.
  std::vector<UnitRecord> TakeEnded() {
    std::lock_guard lock(mutex_);
    // Hands over the records and leaves an empty list in one step under the lock, so each record
    // is given out exactly once.
    return std::exchange(ended_, {});
  }

 private:
  // The name must be spelled as on the command line. Duplicates were refused there, so the first
  // match is the only one.
  std::size_t IndexOf(const std::wstring& port) const {
    for (std::size_t i = 0; i < ports_.size(); ++i) {
      if (ports_[i] == port) {
        return i;
      }
    }
    return 0;
  }
  // Like Wipe, expects the caller to hold mutex_. Neither locks it, because std::mutex cannot be
  // locked twice by the same thread.
  void Redraw() {
    if (!inPlace_) {
      return;
    }
    Wipe();
    // A line longer than the terminal is wide would wrap and leave its rest
    // behind at every redraw; the width is asked each time, since a window
    // can be resized while the station runs.
    const std::size_t columns = StandardErrorColumns();
    for (const std::string& line : lines_) {
      std::cerr << FitToColumns(line, columns) << "\x1b[K\n";
    }
    // Each port takes one row, even while its text is still empty, and each row ends in a newline,
    // so the cursor rests just below the block. Wipe relies on this count to find the top again.
    drawn_ = lines_.size();
    std::cerr << std::flush;
  }
  // Moves back over the lines drawn and clears them.
  void Wipe() {
    if (!inPlace_ || drawn_ == 0) {
      return;
    }
    // With three ports drawn this sends "up 3 rows" and "erase to the end of the screen". Setting
    // drawn_ to 0 afterwards makes a second call do nothing, as when UnitEnded wipes and Redraw
    // wipes again.
    std::cerr << "\x1b[" << drawn_ << "A\x1b[J" << std::flush;
    drawn_ = 0;
  }

  bool verbose_;
  std::vector<std::string> lines_;
  std::vector<std::wstring> ports_;
  bool inPlace_;
  std::size_t drawn_ = 0;
  bool reportFailed_ = false;
  std::vector<UnitRecord> ended_;
  std::mutex mutex_;
};

// Why the station does not start, told as tavio-cli tells it, and the exit code.
int TellRefusal(StationRefusal refusal, const ProvisionArgs& parsed) {
  switch (refusal) {
    // Not an error: running the command again on a finished units file says so on stdout and exits
    // with 0.
    case StationRefusal::NothingLeft:
      std::cout << "Ogni riga del file delle unità è già programmata ("
                << WideToUtf8(PathToWide(*parsed.report)) << ")." << std::endl;
      return kExitOk;
    case StationRefusal::FirmwareHalfGiven:
      // The arguments are refused for it already, before any file is read.
      return UsageError(kProvisionCommand, kFirmwareTogether);
    case StationRefusal::NoDocumentsFolder:
      std::cerr << "tavio-cli provision: nessuna cartella Documenti per le copie: indicare "
                   "--backup DIR\n";
      return kExitUsage;
  }
  return kExitUsage;
}

// Every check that can refuse the run comes before station.Start. Refusals up to the registry give
// kExitUsage, and a port that cannot be opened gives kExitFailed. The order of the locals matters
// too: the queue, the modem, the ledger and the printer are declared before the station that uses
// them, so they are destroyed after it.
int RunProvision(const ProvisionArgs& parsed) {
  // Before anything reaches a unit: a paper output that cannot be loaded is
  // told now, not after the day's work.
  std::optional<ProvisionPaper> paper;
  if (parsed.pdf || parsed.labels) {
    std::string missing;
    paper = ProvisionPaper::Load(missing);
    if (!paper) {
      std::cerr << "tavio-cli provision: " << missing << '\n';
      return kExitUsage;
    }
  }
  StationUnits day = LoadStationUnits(*parsed.units, *parsed.base, *parsed.report);
  // Loading has three results, tested in this order: the report has a fault, the units file is
  // refused and there is no queue, or there is a queue with perhaps some warnings. Only the last
  // one goes on.
  if (day.reportFault) {
    std::cerr << "tavio-cli provision: " << WideToUtf8(*day.reportFault)
              << "; nulla è stato inviato\n";
    return kExitUsage;
  }
  if (!day.queue) {
    std::cerr << "tavio-cli provision: il file delle unità è rifiutato; nulla è stato inviato:\n";
    for (const std::wstring& fault : day.faults) {
      std::cerr << "  " << WideToUtf8(fault) << '\n';
    }
    return kExitUsage;
  }
  for (const std::wstring& warning : day.warnings) {
    PrintWarning(kProvisionCommand, warning);
  }
  // Refers into `day`, which therefore has to stay alive as long as the station works with the
  // queue.
  UnitQueue& queue = *day.queue;
  // Done before the station exists, so the chosen row is settled before any slot can ask for one.
  if (parsed.pod) {
    std::wstring refusal;
    if (!queue.GivePodCode(*parsed.pod, refusal)) {
      std::cerr << "tavio-cli provision: " << WideToUtf8(refusal) << '\n';
      return kExitUsage;
    }
  }
  // Options that were not given go in as an empty path or text; CheckStationStart decides what
  // that means and returns either a refusal or complete settings.
  StationStartChoices choices;
  choices.reportFile = *parsed.report;
  choices.signalSeconds = parsed.signalSeconds;
  choices.minSignal = parsed.minSignal;
  choices.firmwareFolder = parsed.firmware.value_or(std::filesystem::path());
  choices.firmwareVersion = parsed.firmwareVersion.value_or(std::wstring());
  choices.documentsFolder = DocumentsFolder();
  choices.backupFolder = parsed.backup.value_or(std::filesystem::path());
  choices.journal = parsed.journal;
  choices.once = parsed.once;
  choices.identifyModule = parsed.identifyModule;
  const StationStart start = CheckStationStart(queue, choices);
  // The refusal has to be ruled out first: std::get on the line after this block would throw if
  // the variant held one.
  if (const StationRefusal* refusal = std::get_if<StationRefusal>(&start)) {
    return TellRefusal(*refusal, parsed);
  }
  StationSettings settings = std::get<StationSettings>(start);
  // Outlives the station, whose slots share it.
  std::unique_ptr<StationSmsModem> smsModem;
  if (parsed.sms.port) {
    smsModem =
        StationSmsModem::Open(kProvisionCommand.name, parsed.sms, queue, parsed.ports, std::cerr);
    if (!smsModem) {
      return kExitUsage;
    }
    // Filled in before the Station is built from these settings. Without --sms-modem both fields
    // keep what CheckStationStart gave them.
    settings.smsModem = &smsModem->Shared();
    settings.smsTimeout = std::chrono::seconds(parsed.sms.timeout);
  }

  // One running station a report: a second would take the same rows.
  std::wstring portNames;
  // Joins the names as "COM3, COM4" for the lock, so a station that is turned away can be told
  // about the one that holds the report.
  for (const std::wstring& port : parsed.ports) {
    portNames += (portNames.empty() ? L"" : L", ") + port;
  }
  // Held in a local until RunProvision returns, so the report stays taken through the final
  // summary, not just while units are running.
  const auto reportLock = ReportLock::Take(*parsed.report, portNames);
  if (const auto* holder = std::get_if<ReportLock::Holder>(&reportLock)) {
    std::cerr << "tavio-cli provision: " << WideToUtf8(ReportLock::HeldText(*holder))
              << "; nulla è stato inviato\n";
    return kExitUsage;
  }

  std::wstring registryRefusal;
  const std::unique_ptr<RegistryStationLedger> ledger = OpenRegistryStationLedger(
      ChosenRegistryLocation(parsed.registry), registryRefusal, TerminalPasswordPrompt());
  // The text decides, not the pointer: a null ledger with no refusal means the run goes on without
  // a registry, which is why the ledger is tested again before the outbox is read at the end.
  if (!registryRefusal.empty()) {
    std::cerr << "tavio-cli provision: " << WideToUtf8(registryRefusal)
              << "; nulla è stato inviato\n";
    return kExitUsage;
  }

  ProgressPrinter printer(parsed.ports, parsed.verbose);
  Station station(queue, settings, printer, ledger.get());
  std::vector<StationPort> ports;
  // A port is described either by its number or by its path. --port 3 gives the name COM3, the
  // number 3 and an empty path; --device /dev/ttyUSB0 gives the path as its name, no number, and
  // the path again in UTF-8.
  for (std::size_t i = 0; i < parsed.ports.size(); ++i) {
    ports.push_back({parsed.ports[i], parsed.portNumbers[i],
                     parsed.portNumbers[i] ? std::string() : WideToUtf8(parsed.ports[i])});
  }
  StationLinks links = OpenStationLinks(ports);
  // One port that cannot be opened ends the whole run, even if the others are fine. No slot has
  // been added yet, so no unit has been touched.
  if (links.failedPort) {
    std::cerr << "tavio-cli provision: impossibile aprire "
              << WideToUtf8(ports[*links.failedPort].name);
    if (!links.failureDetail.empty()) {
      std::cerr << ": " << links.failureDetail;
    }
    std::cerr << "; nothing was sent\n";
    return kExitFailed;
  }
  for (std::size_t i = 0; i < ports.size(); ++i) {
    // The link is moved into the station, which owns it from here on. Links and ports share their
    // index, so each slot gets the name its progress is reported under.
    station.AddSlot(std::move(links.links[i]), ports[i].name);
  }

  // Cleared before the handlers go in; the other way round, a signal arriving in between would be
  // forgotten. Until this point a Ctrl-C has its usual effect and simply ends the tool.
  gStopRequested = false;
  for (const int stop : kStopSignals) {
    std::signal(stop, OnInterrupt);
  }
  // Each unit's PDF as it ends, and the labels of every unit OK so far after
  // each OK one: a run cut short (a second Ctrl-C, a kill) keeps its paper.
  // Written here, on the one thread the paper's Qt runs on.
  bool paperWritten = true;
  std::vector<UnitRecord> okUnits;
  // TakeEnded is called even when no paper is wanted, so the printer's list does not grow over a
  // long run. A failed write only marks the run as failed; the units go on.
  const auto writePaper = [&] {
    for (const UnitRecord& unit : printer.TakeEnded()) {
      if (!paper) {
        continue;
      }
      if (parsed.pdf && !paper->Write(std::span(&unit, 1), parsed.pdf, std::nullopt)) {
        paperWritten = false;
      }
      if (unit.ok && parsed.labels) {
        okUnits.push_back(unit);
        // The label file is written anew with all OK units so far. If units end as OK, failed, OK,
        // it is written twice, first with one label and then with two.
        if (!paper->Write(okUnits, std::nullopt, parsed.labels)) {
          paperWritten = false;
        }
      }
    }
  };
  station.Start();
  while (!station.Finished()) {
    // The second test lets the request and its message through only once, although the flag stays
    // set for the rest of the loop.
    if (gStopRequested && !station.StopRequested()) {
      station.RequestStop();
      std::cerr << "tavio-cli provision: arresto alla fine del passo in corso di ogni unità (un "
                   "altro Ctrl-C termina subito)\n";
    }
    writePaper();
    // Bounds the delay before a stop request is noticed or a finished unit gets its paper to about
    // a tenth of a second, plus the time spent writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  station.Wait();
  for (const int stop : kStopSignals) {
    // The orderly stop no longer has anything to act on once the slots are done, so a signal
    // during the summary ends the tool right away.
    std::signal(stop, SIG_DFL);
  }
  printer.Finish();
  // Needed once more after Wait: a unit that ended after the loop's last call would otherwise get
  // no PDF and no label.
  writePaper();

  const std::vector<UnitRecord> units = station.Units();
  const std::size_t unwritten = station.UnwrittenReportLines();
  // Starts from the report and the paper, and each failed unit then turns it false. Two good units
  // of three print "2 unità OK su 3" and exit with 1; a run stopped before any unit ended can
  // still exit with 0.
  bool ok = unwritten == 0 && paperWritten;
  std::size_t done = 0;
  for (const UnitRecord& unit : units) {
    ok = ok && unit.ok;
    done += unit.ok ? 1 : 0;
  }
  std::cerr << "tavio-cli provision: " << done << " unità OK su " << units.size() << "\n";
  // The rows the registry knew as done, or taken, at another bench: none of them was sent.
  const std::vector<RowStatus> statuses = queue.Statuses();
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    // Rows skipped with the verdict OK need no mention. The others are listed with their reason,
    // but they do not change the exit code.
    if (statuses[i].state == RowState::Skipped && statuses[i].verdict != L"OK") {
      std::cerr << "tavio-cli provision: riga " << queue.Row(i).row << " ("
                << WideToUtf8(queue.Row(i).PodCode())
                << ") lasciata: " << WideToUtf8(statuses[i].verdict) << "\n";
    }
  }
  if (unwritten > 0) {
    std::cerr << "tavio-cli provision: " << unwritten
              << (unwritten == 1 ? " riga del rapporto non scritta in "
                                 : " righe del rapporto non scritte in ")
              << WideToUtf8(PathToWide(*parsed.report)) << "\n";
  }
  if (ledger) {
    // What the registry could not take before the end waits in the outbox,
    // written by the next run that reaches it.
    ledger->CheckReachable();
    const std::string outbox = WideToUtf8(PathToWide(ledger->Outbox().File()));
    // Outcomes waiting in the outbox are kept on disk, so they are told but leave the exit code
    // alone, unlike the lost ones below.
    if (const std::size_t owed = ledger->Outbox().Pending().pending.size(); owed > 0) {
      std::cerr << "tavio-cli provision: " << owed
                << (owed == 1 ? " esito in attesa del registro, in "
                              : " esiti in attesa del registro, in ")
                << outbox << "\n";
    }
    // Neither in the registry nor on the disk: they end with the run.
    if (const std::size_t lost = ledger->HeldInMemory(); lost > 0) {
      // These outcomes would vanish with the process, so the run counts as failed even when every
      // unit is OK.
      ok = false;
      std::cerr << "tavio-cli provision: " << lost
                << (lost == 1 ? " esito non registrato: impossibile scrivere in "
                              : " esiti non registrati: impossibile scrivere in ")
                << outbox << "\n";
    }
  }
  return ok ? kExitOk : kExitFailed;
}

}  // namespace
}  // namespace tavio::cli
