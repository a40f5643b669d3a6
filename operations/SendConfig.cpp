#include "operations/SendConfig.h"

#include <optional>
#include <string>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "operations/ModuleIdentityQuery.h"
#include "operations/SafetyNet.h"

namespace tavio {
namespace {

constexpr std::wstring_view kSendCancelledAtReview = L"Annullato dopo il confronto: nulla inviato";

// A send that ended before the module could be asked.
SendConfigResult Ended(Outcome outcome) {
  return SendConfigResult{.outcome = outcome, .module = std::nullopt};
}

}  // namespace

SendConfigResult OnSendConfig(DeviceSession& session, const ConfigData& data, ConfigText& text,
                              const ConfigSendOptions& options) {
  SendConfigResult result;
  OperationGuard guard(session);
  if (!guard.Acquired()) {
    return Ended(Outcome::Refused);
  }
  DeviceExchange& exchange = session.Exchange();
  // Built before any traffic so that a text too long for the buffer is refused
  // with nothing sent, rather than sent cut short.
  const std::optional<std::size_t> length = FormatConfigText(data, text);
  if (!length) {
    exchange.ShowMessage(kMbIconWarning,
                         L"Dati di configurazione troppo lunghi: il testo supera i " +
                             std::to_wstring(kBufferSize - 1) + L" byte ammessi");
    return Ended(Outcome::Failed);
  }
  // One copy of what is sent, taken before anything handles a window message:
  // messages are handled during the exchange, and File > Nuovo or Apri there
  // replace the document's configuration and text. The length announced, the
  // bytes sent, the review and the journal's POD code all come from it.
  const std::string body(text.Text());
  ConfigData sent;
  ParseConfigText(text, sent);

  BusyBox busy(exchange, BusyOwner::MainWindow, kBusyCommunicating);
  const DeviceBackup before =
      ReadBeforeWrite(session, busy,
                      {.keepCopy = !session.Journal.settings.backupFolder.empty(),
                       .review = session.ReviewBeforeSend,
                       .askInAtMode = false});
  if (!before.goOn) {
    return Ended(Outcome::Failed);
  }
  if (session.ReviewBeforeSend && before.device) {
    // What will change, before anything is written; the busy box stands
    // aside while the operator looks.
    busy.Destroy();
    if (!session.Front().ReviewChanges(Differences(*before.device, sent),
                                       PathToWide(before.copy.filename()))) {
      exchange.NoteOutcome(kSendCancelledAtReview);
      return Ended(Outcome::NotConfirmed);
    }
    exchange.ShowBusyBox(BusyOwner::MainWindow, kBusyCommunicating);
  }
  if (!exchange.EnterAtMode(L"Invio dati ...", Clear::No)) {
    busy.Destroy();
    exchange.ShowMessage(kMbIconWarning, L"Errore nell'esecuzione del comando");
    return Ended(Outcome::Failed);
  }
  exchange.DelayMs(1000);
  // Before the write, so that whatever the module makes of the queries the
  // configuration is written as it would be without them.
  if (options.identifyModule) {
    result.module = AskModuleIdentity(exchange);
  }

  const std::string command = "AT#wscript=\"config.txt\"," + std::to_string(body.size()) + "\r";
  const int written = exchange.SendFile(command, kSendTextTimeout, kFilePrompt, body);
  if (written != kLinkDone) {
    busy.SetText(
        L"Errore nell'invio dei dati di configurazione\n"
        L"Impostazione Tavio in modalità Script in corso ...");
    exchange.RestoreScriptMode();  // tried all the same; only the failed send is reported
    busy.Destroy();
    exchange.ShowMessage(kMbIconWarning, kSendConfigFailed);
    result.outcome = Outcome::Failed;
    return result;
  }
  // Written, whatever follows: the configuration the unit now holds.
  session.Journal.sentConfiguration = AnsiToWide(body);
  busy.SetText(
      L"Dati di configurazione inviati correttamente\n"
      L"Impostazione Tavio in modalità Script in corso ...");
  const bool restored = exchange.RestoreScriptMode();
  busy.Destroy();
  if (!restored) {
    exchange.ShowMessage(kMbIconWarning, L"Errore nel ripristino del modo Script");
    result.outcome = Outcome::Failed;
    return result;
  }
  session.NotePodCode(sent.PodCode);
  exchange.ShowMessage(kMbIconInformation, L"Invio configurazione eseguito con successo");
  result.outcome = Outcome::Done;
  return result;
}

}  // namespace tavio
