/*
 * Ties an opened link to a modem object, runs its checks and words the outcome for the operator.
 */
#include "sms/SmsModemOpening.h"

namespace tavio {

OpenedSmsModem PrepareSmsModem(std::wstring portName, std::unique_ptr<Link> openedLink,
                               const SmsModemSettings& settings) {
  OpenedSmsModem opened{std::move(portName), std::move(openedLink), nullptr, {}};
  // The modem holds a reference to the Link, so it is built on the heap object that opened owns;
  // link is declared before modem and is destroyed after it.
  opened.modem = std::make_unique<SmsModem>(*opened.link, settings);
  opened.state = opened.modem->Prepare();
  return opened;
}

std::wstring ModemOpenFailureText(std::wstring_view portName) {
  return L"Errore apertura porta seriale del modem " + std::wstring(portName);
}

std::vector<std::wstring> ModemNotReadyLines(const OpenedSmsModem& opened) {
  std::vector<std::wstring> lines;
  if (opened.state.Ready()) {
    return lines;
  }
  lines.push_back(L"Modem su " + opened.name + L" non pronto:");
  lines.insert(lines.end(), opened.state.faults.begin(), opened.state.faults.end());
  return lines;
}

}  // namespace tavio
