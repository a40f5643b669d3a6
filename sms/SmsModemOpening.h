#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/Link.h"
#include "sms/SmsModem.h"

namespace tavio {

// The modem on its own port, opened and read before use. Both front ends
// open the port their own way and hand it over.
struct OpenedSmsModem {
  std::wstring name;  // the port's
  std::unique_ptr<Link> link;
  std::unique_ptr<SmsModem> modem;
  SmsModemState state;
};

// Reads the state of the modem behind `openedLink` (SmsModem::Prepare).
OpenedSmsModem PrepareSmsModem(std::wstring portName, std::unique_ptr<Link> openedLink,
                               const SmsModemSettings& settings);

// "Errore apertura porta seriale del modem COM5".
std::wstring ModemOpenFailureText(std::wstring_view portName);

// "Modem su COM5 non pronto:" then each fault, one a line, for the operator.
std::vector<std::wstring> ModemNotReadyLines(const OpenedSmsModem& opened);

}  // namespace tavio
