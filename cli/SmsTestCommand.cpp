// tavio-cli sms-test: the over-the-air check of the connected unit, with a
// GSM modem on another port.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "base/CodePage.h"
#include "cli/DeviceCommands.h"
#include "cli/ProgressLine.h"
#include "config/ConfigData.h"
#include "config/ConfigText.h"
#include "link/LineSpeed.h"
#include "link/SerialLink.h"
#include "operations/DeviceInfo.h"
#include "operations/ReadConfig.h"
#include "operations/TestMode.h"
#include "sms/SmsModem.h"
#include "sms/SmsStatusCheck.h"

namespace tavio::cli {
namespace {

constexpr int kDefaultSmsTimeout = 120;
// How often the modem's list is read while the answer is awaited.
constexpr std::chrono::milliseconds kSmsPollInterval{1000};

struct SmsTestOptions {
  DeviceArgs device;
  std::string modem;  // --sms-modem PORT
  int timeout = kDefaultSmsTimeout;
  std::string centre;     // --sms-centre NUMBER
  std::string ownNumber;  // --sms-number NUMBER
};

void DeclareSmsTest(CommandLine& line, SmsTestOptions& options) {
  DeclareDeviceOptions(line, options.device);
  CLI::App& app = line.App();
  line.Required(line.Refusing(app.add_option("--sms-modem", options.modem)->check(kNotEmpty),
                              "--sms-modem needs the modem's port (N, COMN or a device path)"),
                "give --sms-modem PORT, the port of the GSM modem");
  line.Refusing(app.add_option("--sms-timeout", options.timeout)
                    ->transform(kDecimalNumber)
                    ->check(CLI::Range(1, 3600)),
                "--sms-timeout needs a number of seconds from 1 to 3600");
  line.Refusing(app.add_option("--sms-centre", options.centre)->check(kNotEmpty),
                "--sms-centre needs a phone number");
  line.Refusing(app.add_option("--sms-number", options.ownNumber)->check(kNotEmpty),
                "--sms-number needs a phone number");
}

int RunSmsTest(const SmsTestOptions& options);

const Command kSmsTestCommand{
    .name = "sms-test",
    .synopsis =
        "sms-test --sms-modem PORT [--sms-timeout S] [--sms-centre NUMBER] [--sms-number NUMBER] "
        "[DEVICE OPTIONS]",
    .summary = "Send the device's status command by SMS and check its answer.",
    .help =
        "Reads the state of the GSM modem on PORT (SIM ready, network registration, service\n"
        "centre, own number), then the device's SIM number as \"Lettura informazioni Tavio\"\n"
        "does, its configuration as \"Lettura dati configurazione\" does, and its input and\n"
        "relay in one test-mode pass. The modem sends the \"comando stato\" with $POD filled\n"
        "to the device's SIM; the device must answer from that number within the time-out\n"
        "with its \"risposta stato\", $POD its POD code and $IN, $OUT what test mode read.\n"
        "The exchange is shown as it goes: what was sent, the wait with a countdown (on a\n"
        "terminal), the answer and whether it is right. Nothing else is ever sent by SMS.\n"
        "Messages from other senders stay in the modem; those of the device are deleted once\n"
        "read.\n"
        "  --sms-modem PORT    the modem: N or COMN (see 'tavio-cli ports'), or a device path\n"
        "  --sms-timeout S     seconds to wait for the answer (default 120)\n"
        "  --sms-centre NUMBER the SMS service centre, when the modem's SIM holds none\n"
        "  --sms-number NUMBER the modem's own number, when its SIM does not know it\n"
        "The modem's number must be among the device's callers (\"numeri\"): otherwise\n"
        "nothing is sent, since the device would ignore the command.\n"
        "Exit codes: 0 the right answer came, 1 the check failed (not sent, no answer, an\n"
        "answer that differs) or the device could not be read, 2 usage error or the modem\n"
        "is not ready (the reasons on stderr)." TAVIO_DEVICE_OPTIONS_HELP,
    .declare = Declare<SmsTestOptions, DeclareSmsTest, RunSmsTest>,
};
const CommandRegistration kSmsTestRegistration(kSmsTestCommand);

// "12,3 s": the tenths with the comma an Italian reader expects.
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  std::string shown = text;
  std::replace(shown.begin(), shown.end(), '.', ',');
  return shown + " s";
}

std::string Quoted(std::wstring_view text) {
  return "\"" + WideToUtf8(text) + "\"";
}

// The modem's port as given: a COM number ("3", "COM3") or a device path.
struct ModemPort {
  std::optional<int> number;
  std::string device;
  std::wstring name;
};

ModemPort ModemPortOf(const std::string& given) {
  std::string digits = given;
  if (given.size() > 3 && (given.substr(0, 3) == "COM" || given.substr(0, 3) == "com")) {
    digits = given.substr(3);
  }
  const bool allDigits =
      !digits.empty() && digits.size() <= 3 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (allDigits) {
    const int number = std::stoi(digits);
    if (number >= 1 && number <= kMaxPortNumber) {
      return {number, {}, L"COM" + std::to_wstring(number)};
    }
  }
  return {std::nullopt, given, Utf8ToWide(given)};
}

// The exchange as it goes: on standard output what was sent and what came
// back; the countdown redrawn in place on a terminal, a line every half
// minute otherwise, on standard error.
class ExchangePrinter final : public SmsCheckObserver {
 public:
  ExchangePrinter() : terminal_(StandardErrorIsTerminal()) {}

  void Sent(std::wstring_view number, std::wstring_view text, int parts) override {
    std::cout << "Inviato a " << WideToUtf8(number)
              << (parts > 1 ? " (" + std::to_string(parts) + " SMS)" : std::string()) << ": "
              << Quoted(text) << std::endl;
  }
  void Waiting(std::chrono::seconds left) override {
    const std::string line = "In attesa della risposta: " + std::to_string(left.count()) + " s";
    if (terminal_) {
      std::cerr << "\r" << line << "   " << std::flush;
      drawn_ = true;
    } else if (!lastLine_ || *lastLine_ - left >= std::chrono::seconds(30)) {
      std::cerr << line << std::endl;
      lastLine_ = left;
    }
  }
  void Answered(std::wstring_view text, std::wstring_view difference) override {
    Wipe();
    std::cout << "Risposta: " << Quoted(text) << "\n"
              << (difference.empty()
                      ? "Risposta corretta"
                      : "Risposta diversa da quella attesa: " + WideToUtf8(difference))
              << std::endl;
  }
  void Wipe() {
    if (drawn_) {
      std::cerr << "\r" << std::string(40, ' ') << "\r" << std::flush;
      drawn_ = false;
    }
  }

 private:
  bool terminal_;
  bool drawn_ = false;
  std::optional<std::chrono::seconds> lastLine_;
};

int RunSmsTest(const SmsTestOptions& options) {
  const ModemPort modemPort = ModemPortOf(options.modem);
  if (options.device.device && modemPort.device == *options.device.device) {
    return UsageError(kSmsTestCommand, "the modem and the device are on the same port");
  }
  if (options.device.port && modemPort.number == options.device.port) {
    return UsageError(kSmsTestCommand, "the modem and the device are on the same port");
  }

  // The modem first: one that is not ready is told before the unit is
  // touched.
  SerialLink modemLink;
  const int opened =
      modemPort.number ? modemLink.OpenCOM(static_cast<std::uint8_t>(*modemPort.number), kLineSpeed)
                       : modemLink.OpenDevice(modemPort.device, kLineSpeed);
  if (opened == 0) {
    std::cerr << "Errore apertura porta seriale del modem " << WideToUtf8(modemPort.name) << "\n";
    if (const std::string why = modemLink.LastError(); !why.empty()) {
      std::cerr << "tavio-cli sms-test: " << why << "\n";
    }
    return kExitUsage;
  }
  SmsModem modem(modemLink, {.serviceCentre = Utf8ToWide(options.centre),
                             .ownNumber = Utf8ToWide(options.ownNumber)});
  const SmsModemState state = modem.Prepare();
  if (!state.Ready()) {
    std::cerr << "Modem su " << WideToUtf8(modemPort.name) << " non pronto:\n";
    for (const std::wstring& fault : state.faults) {
      std::cerr << "  " << WideToUtf8(fault) << "\n";
    }
    return kExitUsage;
  }
  std::cout << "Modem su " << WideToUtf8(modemPort.name) << ": numero "
            << WideToUtf8(state.ownNumber) << ", centro servizi " << WideToUtf8(state.serviceCentre)
            << (state.roaming ? " (in roaming)" : "") << std::endl;

  DeviceRun run(kSmsTestCommand, options.device, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  std::wstring simNumberText;
  run.Front().onInfoDialog = [&simNumberText](const std::wstring&, std::wstring& simNumber) {
    simNumberText = simNumber;
  };
  if (const Outcome info = OnDeviceInfo(run.Session()); info != Outcome::Done) {
    return run.Finish(info);
  }
  auto config = std::make_unique<ConfigData>();
  auto configText = std::make_unique<ConfigText>();
  if (const Outcome read = OnReadConfig(run.Session(), *config, *configText);
      read != Outcome::Done) {
    return run.Finish(read);
  }
  std::optional<std::wstring> input;
  std::optional<std::wstring> output;
  run.Front().onTestModeDialog = [&input, &output](TestMode& testMode) {
    testMode.OnInitDialog();
    if (testMode.PollDevice() == PollResult::Completed && !testMode.Cancelled()) {
      input = StateDigit(testMode.Fields().m_input);
      output = StateDigit(testMode.Fields().m_output);
    }
  };
  if (const Outcome tested = OnTestMode(run.Session()); tested != Outcome::Done) {
    return run.Finish(tested);
  }

  const SmsStatusRequest request{
      .simNumber = ParseSimNumber(simNumberText).simNumber,
      .podCode = config->PodCode,
      .statusCommand = config->StatusCommand,
      .statusReply = config->StatusReply,
      .caseSensitive = config->CaseSensitive != L"0",
      .input = input,
      .output = output,
      .timeout = std::chrono::seconds(options.timeout),
  };
  std::cout << "Tavio: SIM " << WideToUtf8(request.simNumber) << ", POD "
            << WideToUtf8(request.podCode) << ", ingresso "
            << WideToUtf8(input.value_or(L"non letto")) << ", uscita "
            << WideToUtf8(output.value_or(L"non letta")) << std::endl;

  SmsCheckOutcome outcome;
  if (!CallersInclude(config->Callers, state.ownNumber)) {
    outcome.text = L"non inviato: il numero del modem " + state.ownNumber +
                   L" non è tra i chiamanti abilitati del Tavio (numeri), che ignorerebbe il "
                   L"comando";
  } else {
    SteadyClock clock;
    SharedSmsModem shared(modem, clock, kSmsPollInterval);
    ExchangePrinter printer;
    outcome = RunSmsStatusCheck(shared, request, &printer);
    printer.Wipe();
  }

  const bool ok = outcome.verdict == SmsCheckVerdict::Ok;
  const std::wstring verdict = L"Prova SMS: " + outcome.text;
  run.Session().Exchange().NoteOutcome(verdict);
  (ok ? std::cout : std::cerr) << WideToUtf8(verdict)
                               << (outcome.verdict == SmsCheckVerdict::NotSent
                                       ? std::string()
                                       : " (" + SecondsText(outcome.seconds) + ")")
                               << std::endl;
  const int exitCode = run.Finish(ok ? Outcome::Done : Outcome::Failed);
  return ok ? exitCode : kExitFailed;
}

}  // namespace
}  // namespace tavio::cli
