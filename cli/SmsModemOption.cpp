#include "cli/SmsModemOption.h"

#include <algorithm>

#include "base/CodePage.h"
#include "cli/DeviceCommands.h"
#include "link/LineSpeed.h"
#include "sms/SmsDefaults.h"
#include "station/SmsStartCheck.h"

namespace tavio::cli {

void DeclareSmsModemOptions(CommandLine& line, SmsModemArgs& args, bool required) {
  CLI::App& app = line.App();
  CLI::Option* port =
      line.Refusing(app.add_option("--sms-modem", args.port)->check(kNotEmpty),
                    "--sms-modem needs the modem's port (N, COMN or a device path)");
  if (required) {
    line.Required(port, "give --sms-modem PORT, the port of the GSM modem");
  }
  const auto needsModem = [&](CLI::Option* option, const std::string& name) {
    line.Needs(option, port, name + " needs --sms-modem PORT");
  };
  needsModem(line.Refusing(app.add_option("--sms-timeout", args.timeout)
                               ->transform(kDecimalNumber)
                               ->check(CLI::Range(1, 3600)),
                           "--sms-timeout needs a number of seconds from 1 to 3600"),
             "--sms-timeout");
  needsModem(line.Refusing(app.add_option("--sms-centre", args.centre)->check(kNotEmpty),
                           "--sms-centre needs a phone number"),
             "--sms-centre");
  needsModem(line.Refusing(app.add_option("--sms-number", args.ownNumber)->check(kNotEmpty),
                           "--sms-number needs a phone number"),
             "--sms-number");
}

SmsModemPort SmsModemPortOf(std::string_view given) {
  std::string_view digits = given;
  if (given.size() > 3 && (given.starts_with("COM") || given.starts_with("com"))) {
    digits.remove_prefix(3);
  }
  const bool allDigits =
      !digits.empty() && digits.size() <= 3 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (allDigits) {
    const int number = std::stoi(std::string(digits));
    if (number >= 1 && number <= kMaxPortNumber) {
      return {number, {}, L"COM" + std::to_wstring(number)};
    }
  }
  return {std::nullopt, std::string(given), Utf8ToWide(given)};
}

std::optional<OpenedSmsModem> OpenSmsModem(std::string_view command, const SmsModemArgs& args,
                                           std::ostream& err) {
  const SmsModemPort port = SmsModemPortOf(args.port.value_or(std::string()));
  auto link = std::make_unique<SerialLink>();
  const int open = port.number ? link->OpenCOM(static_cast<std::uint8_t>(*port.number), kLineSpeed)
                               : link->OpenDevice(port.device, kLineSpeed);
  if (open == 0) {
    err << WideToUtf8(ModemOpenFailureText(port.name)) << "\n";
    if (const std::string why = link->LastError(); !why.empty()) {
      err << "tavio-cli " << command << ": " << why << "\n";
    }
    return std::nullopt;
  }
  OpenedSmsModem opened =
      PrepareSmsModem(port.name, std::move(link),
                      SmsModemSettings{.serviceCentre = Utf8ToWide(args.centre),
                                       .ownNumber = Utf8ToWide(args.ownNumber)});
  if (const std::vector<std::wstring> lines = ModemNotReadyLines(opened); !lines.empty()) {
    err << WideToUtf8(lines.front()) << "\n";
    for (std::size_t i = 1; i < lines.size(); ++i) {
      err << "  " << WideToUtf8(lines[i]) << "\n";
    }
    return std::nullopt;
  }
  return opened;
}

// How often the modem's list is read while some unit's answer is awaited.

StationSmsModem::StationSmsModem(OpenedSmsModem opened)
    : opened_(std::move(opened)), shared_(*opened_.modem, clock_, kSmsPollInterval) {}

std::unique_ptr<StationSmsModem> StationSmsModem::Open(std::string_view command,
                                                       const SmsModemArgs& args,
                                                       const UnitQueue& queue,
                                                       std::span<const std::wstring> unitPorts,
                                                       std::ostream& err) {
  const SmsModemPort port = SmsModemPortOf(args.port.value_or(std::string()));
  if (std::find(unitPorts.begin(), unitPorts.end(), port.name) != unitPorts.end()) {
    err << "tavio-cli " << command << ": il modem e un Tavio sono sulla stessa porta "
        << WideToUtf8(port.name) << "; nulla è stato inviato\n";
    return nullptr;
  }
  std::optional<OpenedSmsModem> opened = OpenSmsModem(command, args, err);
  if (!opened) {
    return nullptr;
  }
  if (const std::wstring refusal = ModemCallerRefusal(queue, opened->state.ownNumber);
      !refusal.empty()) {
    err << "tavio-cli " << command << ": " << WideToUtf8(refusal) << "; nulla è stato inviato\n";
    return nullptr;
  }
  return std::make_unique<StationSmsModem>(std::move(*opened));
}

}  // namespace tavio::cli
