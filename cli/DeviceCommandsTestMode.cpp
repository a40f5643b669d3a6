// tavio-cli status and relay: the test mode's reading passes and relay commands.
#include <iostream>

#include "base/CodePage.h"
#include "cli/DeviceCommands.h"
#include "operations/StatusCsv.h"
#include "operations/TestMode.h"

namespace tavio::cli {
namespace {

// Reads the device's state, or switches its relay, by driving the test mode without a window. Both
// commands open a DeviceRun, put a callback where the desktop tool would show its test-mode
// dialog, and call OnTestMode, which hands the TestMode object to that callback. For status, the
// callback attaches a PassPrinter, which prints each pass and stops the reading after the last
// one. For relay, it sends one command and keeps the device's answer for the exit code.
struct StatusOptions {
  DeviceArgs device;
  int passes = 1;
  bool csv = false;
};

void DeclareStatus(CommandLine& line, StatusOptions& options) {
  DeclareDeviceOptions(line, options.device);
  CLI::App& app = line.App();
  // The text goes through kDecimalNumber before the range check, so the check sees a plain number.
  // 0 and 1000001 are both refused, and so is anything that is not a number.
  line.Refusing(app.add_option("--passes", options.passes)
                    ->transform(kDecimalNumber)
                    ->check(CLI::Range(1, 1000000)),
                "--passes needs a number of passes from 1", "unexpected argument '--passes'");
  app.add_flag("--csv", options.csv);
}

struct RelayOptions {
  DeviceArgs device;
  std::string action;  // distacco or ripristino
};

void DeclareRelay(CommandLine& line, RelayOptions& options) {
  DeclareDeviceOptions(line, options.device);
  // One text serves a missing action, a wrong one and any surplus argument, so every misuse of the
  // ACTION argument tells the user the two words that are accepted.
  const std::string refusal = "give distacco or ripristino";
  line.RequiredArgument(line.App()
                            .add_option("ACTION", options.action)
                            ->check(CLI::IsMember({"distacco", "ripristino"})),
                        refusal);
  line.AllUnexpectedAs(refusal);
}

int RunStatus(const StatusOptions& options);
int RunRelay(const RelayOptions& options);

const Command kStatusCommand{
    .name = "status",
    .synopsis = "status [DEVICE OPTIONS] [--passes N] [--csv]",
    .summary = "Read the device's input, relay output, operator and signal level.",
    .help =
        "Enters test mode as \"Modalità di test\" does and runs N reading passes (default 1)\n"
        "with the pauses of its loop. After each pass prints the four fields with the labels\n"
        "of the test-mode dialog and the counter line \"Cont = <n>\". With --csv prints instead\n"
        "a header line and one comma-separated line per pass, as the test-mode dialog's\n"
        "\"Salva CSV\" writes them: time (ISO 8601, UTC), input, output, operator, rssi and ber\n"
        "of +CSQ, dBm (an absent value empty). A text that starts with =, +, -, @, TAB or CR\n"
        "gets a leading ' so that a spreadsheet keeps it text. A query that fails twice\n"
        "ends the command with its error text on stderr (Retry/Cancel answered Cancel).\n"
        "Exit codes: 0 all passes read, 1 failed (message on stderr), 2 usage "
        "error." TAVIO_DEVICE_OPTIONS_HELP,
    .declare = Declare<StatusOptions, DeclareStatus, RunStatus>,
};
const CommandRegistration kStatusRegistration(kStatusCommand);

const Command kRelayCommand{
    .name = "relay",
    .synopsis = "relay [DEVICE OPTIONS] distacco|ripristino",
    .summary = "Switch the device's relay as the test-mode dialog's buttons do.",
    .help =
        "Enters test mode as \"Modalità di test\" does, then sends \"distacco\" (Attiva relè) or\n"
        "\"ripristino\" (Disattiva relè) and prints the outcome.\n"
        "Exit codes: 0 confirmed by the device, 1 failed (message on stderr), 2 usage "
        "error." TAVIO_DEVICE_OPTIONS_HELP,
    .declare = Declare<RelayOptions, DeclareRelay, RunRelay>,
};
const CommandRegistration kRelayRegistration(kRelayCommand);

// Prints each completed pass and asks for the stop after the last one.
class PassPrinter final : public TestModeView {
 public:
  // The CSV header is printed on construction, before any reading can arrive, so it comes out even
  // when the first pass fails.
  PassPrinter(TestMode& testMode, int passes, bool csv)
      : testMode_(testMode), passes_(passes), csv_(csv) {
    if (csv_) {
      std::cout << StatusCsvHeader() << std::endl;
    }
  }

  // Only CSV output is made here, from the reading itself; the plain output is made in Refresh
  // from the dialog's fields. Each mode thus prints a pass once.
  void AddReading(const StatusReading& reading) override {
    if (csv_) {
      std::cout << FormatStatusCsvLine(reading) << std::endl;
    }
  }

  void Refresh(const TestModeFields& f) override {
    if (f.m_cycleCount == printed_ || f.m_cycleCount == 0) {
      return;  // a field of the running pass, or the status line
    }
    // Recorded before OnStopReading is called, so a refresh with the same count returns at the
    // test above instead of printing the pass twice. With --passes 2, count 0 is ignored, count 1
    // is printed, and count 2 asks for the stop and is then printed.
    printed_ = f.m_cycleCount;
    if (printed_ >= passes_) {
      testMode_.OnStopReading();
    }
    // Tested only after the stop request, because CSV runs also depend on Refresh to end after the
    // last pass.
    if (csv_) {
      return;  // the pass's line comes with its reading
    }
    std::cout << (printed_ > 1 ? "\n" : "") << "Ingresso digitale: " << WideToUtf8(f.m_input)
              << "\n"
              << "Comando relè uscita: " << WideToUtf8(f.m_output) << "\n"
              << "Gestore: " << WideToUtf8(f.m_operator) << "\n"
              << "Livello segnale:" << WideToUtf8(f.m_signal) << "\n"
              << WideToUtf8(f.m_status) << std::endl;
  }
  void ShowState(TestModeState) override {}
  void Close() override {}

 private:
  TestMode& testMode_;
  int passes_;
  bool csv_;
  int printed_ = 0;
};

int RunStatus(const StatusOptions& options) {
  DeviceRun run(kStatusCommand, options.device, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  run.Front().onTestModeDialog = [&options](TestMode& testMode) {
    PassPrinter printer(testMode, options.passes, options.csv);
    // Attached before OnInitDialog and OnStartReading, so that the printer gets the updates they
    // cause. It lives only as long as this callback.
    testMode.AttachView(printer);
    testMode.OnInitDialog();
    testMode.OnStartReading();
  };
  return run.Finish(OnTestMode(run.Session()));
}

int RunRelay(const RelayOptions& options) {
  const bool disconnect = options.action == "distacco";
  DeviceRun run(kRelayCommand, options.device, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  // Stays false unless the callback runs and the relay command succeeds, so a dialog that is not
  // reached cannot count as a confirmation.
  bool confirmed = false;
  run.Front().onTestModeDialog = [disconnect, &confirmed](TestMode& testMode) {
    testMode.OnInitDialog();
    confirmed = disconnect ? testMode.OnDisconnectRelay() : testMode.OnRestoreRelay();
  };
  const Outcome entered = OnTestMode(run.Session());
  // Entering test mode can succeed while the relay command fails; that case becomes Failed. Any
  // outcome other than Done is passed on unchanged.
  return run.Finish(entered == Outcome::Done && !confirmed ? Outcome::Failed : entered);
}

}  // namespace
}  // namespace tavio::cli
