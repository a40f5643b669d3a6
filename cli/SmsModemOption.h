#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "link/Clock.h"
#include "link/SerialLink.h"
#include "sms/SmsModem.h"
#include "sms/SmsModemOpening.h"
#include "sms/SmsStatusCheck.h"
#include "station/StationSettings.h"
#include "station/UnitQueue.h"

namespace tavio::cli {

// The GSM modem of the over-the-air check, as sms-test and provision take it.
struct SmsModemArgs {
  std::optional<std::string> port;          // --sms-modem PORT: N, COMN or a device path
  int timeout = kDefaultSmsTimeoutSeconds;  // --sms-timeout S
  std::string centre;                       // --sms-centre NUMBER
  std::string ownNumber;                    // --sms-number NUMBER
};

// Declares --sms-modem (required when `required`), --sms-timeout,
// --sms-centre and --sms-number.
void DeclareSmsModemOptions(CommandLine& line, SmsModemArgs& args, bool required);

// The help lines of those options.
#define TAVIO_SMS_MODEM_OPTIONS_HELP                                                  \
  "  --sms-modem PORT      the GSM modem: N or COMN (see 'tavio-cli ports'), or a\n"  \
  "                        device path; never the port of a unit\n"                   \
  "  --sms-timeout S       seconds to wait for a unit's answer (default 120)\n"       \
  "  --sms-centre NUMBER   the SMS service centre, when the modem's SIM holds none\n" \
  "  --sms-number NUMBER   the modem's own number, when its SIM does not know it\n"

// The modem's port as given: a COM number ("3", "COM3") or a device path.
struct SmsModemPort {
  std::optional<int> number;
  std::string device;
  std::wstring name;  // "COM3" or the path
};
SmsModemPort SmsModemPortOf(std::string_view given);

// Opens the modem on `args.port` and reads its state. When it cannot be
// opened or is not ready, says why on `err` and gives nothing.
std::optional<OpenedSmsModem> OpenSmsModem(std::string_view command, const SmsModemArgs& args,
                                           std::ostream& err);

// The modem a station's slots share for "Prova SMS", read before the
// station starts.
class StationSmsModem {
 public:
  // Opens the modem and reads its state, then checks that it is no unit's
  // port and that every row still to provision has its number among the
  // callers. When any fails, says why on `err` and gives nothing.
  static std::unique_ptr<StationSmsModem> Open(std::string_view command, const SmsModemArgs& args,
                                               const UnitQueue& queue,
                                               std::span<const std::wstring> unitPorts,
                                               std::ostream& err);

  explicit StationSmsModem(OpenedSmsModem opened);
  StationSmsModem(const StationSmsModem&) = delete;
  StationSmsModem& operator=(const StationSmsModem&) = delete;

  SharedSmsModem& Shared() { return shared_; }
  const SmsModemState& State() const { return opened_.state; }

 private:
  OpenedSmsModem opened_;
  SteadyClock clock_;
  SharedSmsModem shared_;
};

}  // namespace tavio::cli
