// tavio-cli sms-test: the over-the-air check of the connected unit, with a
// GSM modem on another port.
#include <iostream>
#include <optional>
#include <string>

#include "base/CodePage.h"
#include "cli/DeviceCommands.h"
#include "cli/ProgressLine.h"
#include "cli/SmsModemOption.h"
#include "operations/UnitSmsTest.h"
#include "sms/SmsDefaults.h"
#include "sms/SmsModem.h"
#include "sms/SmsStatusCheck.h"

namespace tavio::cli {
namespace {

// How often the modem's list is read while the answer is awaited.

struct SmsTestOptions {
  DeviceArgs device;
  SmsModemArgs modem;
};

void DeclareSmsTest(CommandLine& line, SmsTestOptions& options) {
  DeclareDeviceOptions(line, options.device);
  DeclareSmsModemOptions(line, options.modem, true);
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
        "read.\n" TAVIO_SMS_MODEM_OPTIONS_HELP
        "The modem's number must be among the device's callers (\"numeri\"): otherwise\n"
        "nothing is sent, since the device would ignore the command.\n"
        "Exit codes: 0 the right answer came, 1 the check failed (not sent, no answer, an\n"
        "answer that differs) or the device could not be read, 2 usage error or the modem\n"
        "is not ready (the reasons on stderr)." TAVIO_DEVICE_OPTIONS_HELP,
    .declare = Declare<SmsTestOptions, DeclareSmsTest, RunSmsTest>,
};
const CommandRegistration kSmsTestRegistration(kSmsTestCommand);

std::string Quoted(std::wstring_view text) {
  return "\"" + WideToUtf8(text) + "\"";
}

// The exchange as it goes: on standard output what was sent and what came
// back; the countdown redrawn in place on a terminal, a line every half
// minute otherwise, on standard error.
class ExchangePrinter final : public UnitSmsTestObserver {
 public:
  ExchangePrinter() : terminal_(StandardErrorIsTerminal()) {}

  void UnitRead(const SmsStatusRequest& request) override {
    std::cout << "Tavio: SIM " << WideToUtf8(request.simNumber) << ", POD "
              << WideToUtf8(request.podCode) << ", ingresso "
              << WideToUtf8(request.input.value_or(L"non letto")) << ", uscita "
              << WideToUtf8(request.output.value_or(L"non letta")) << std::endl;
  }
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
  const SmsModemPort modemPort = SmsModemPortOf(options.modem.port.value_or(std::string()));
  if ((options.device.device && modemPort.device == *options.device.device) ||
      (options.device.port && modemPort.number == options.device.port)) {
    return UsageError(kSmsTestCommand, "the modem and the device are on the same port");
  }
  // The modem first: one that is not ready is told before the unit is
  // touched.
  std::optional<OpenedSmsModem> opened =
      OpenSmsModem(kSmsTestCommand.name, options.modem, std::cerr);
  if (!opened) {
    return kExitUsage;
  }
  const SmsModemState& state = opened->state;
  std::cout << "Modem su " << WideToUtf8(opened->name) << ": numero " << WideToUtf8(state.ownNumber)
            << ", centro servizi " << WideToUtf8(state.serviceCentre)
            << (state.roaming ? " (in roaming)" : "") << std::endl;

  DeviceRun run(kSmsTestCommand, options.device, ExecutableFolder());
  if (!run.Open()) {
    return kExitFailed;
  }
  ExchangePrinter printer;
  const UnitSmsTestResult result = RunUnitSmsTest(
      run.Session(), *opened->modem, state.ownNumber,
      {.timeout = std::chrono::seconds(options.modem.timeout), .pollInterval = kSmsPollInterval},
      &printer);
  printer.Wipe();
  if (result.reading != Outcome::Done) {
    return run.Finish(result.reading);
  }
  const bool ok = result.Ok();
  (ok ? std::cout : std::cerr) << WideToUtf8(result.verdict)
                               << (result.check.verdict == SmsCheckVerdict::NotSent
                                       ? std::string()
                                       : " (" + WideToUtf8(SmsSecondsText(result.check.seconds)) +
                                             ")")
                               << std::endl;
  const int exitCode = run.Finish(ok ? Outcome::Done : Outcome::Failed);
  return ok ? exitCode : kExitFailed;
}

}  // namespace
}  // namespace tavio::cli
