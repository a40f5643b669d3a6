/*
 * Resets the device's configuration in a fixed order: guard, confirmation, backup step, script
 * mode, then the command itself. Each step returns early when it does not succeed, so the reset
 * command goes out only after all the earlier ones have passed.
 */
#include "operations/FactoryDefaults.h"

#include "operations/SafetyNet.h"

namespace tavio {

Outcome OnFactoryDefaults(DeviceSession& session) {
  OperationGuard guard(session);
  if (!guard.Acquired()) {
    return Outcome::Refused;
  }
  DeviceExchange& exchange = session.Exchange();
  if (exchange.Ask(Question::FactoryDefaults, kMbIconQuestion | kMbYesNo,
                   kFactoryDefaultsQuestion) != kIdYes) {
    return Outcome::NotConfirmed;
  }
  BusyBox busy(exchange, BusyOwner::MainWindow, kBusyCommunicating);
  // Has to come before the reset command, which overwrites the very configuration the copy is
  // meant to keep. Without goOn the operation ends here and the command is not sent.
  if (!KeepDeviceBackup(session, busy).goOn) {
    return Outcome::Failed;
  }
  if (!EnsureScriptModeOrReport(exchange, busy, kMbOk, L"Errore nell'esecuzione del comando")) {
    return Outcome::Failed;
  }
  busy.SetText(L"Tavio in modalità Script\nInvio comando dati default ...");
  // Only the link's result decides; the reply is not searched.
  const int result = exchange.SendCommand("azzeraconf\r", kCommandTimeout, kReplyOk, Clear::No);
  busy.Destroy();

  if (!CheckLinkResult(exchange, result, kMbOk,
                       {.noReply = L"Mancata risposta al comando di dati default",
                        .failed = L"Errore nell'esecuzione del comando di dati default"})) {
    return Outcome::Failed;
  }
  exchange.ShowMessage(kMbIconInformation,
                       L"Ripristino configurazione di fabbrica eseguita con successo");
  return Outcome::Done;
}

}  // namespace tavio
