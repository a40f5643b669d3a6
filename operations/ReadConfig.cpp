#include "operations/ReadConfig.h"

#include <string>
#include <utility>

namespace tavio {

Outcome OnReadConfig(DeviceSession& session, ConfigData& data, ConfigText& text) {
  OperationGuard guard(session);
  if (!guard.Acquired()) {
    return Outcome::Refused;
  }
  DeviceExchange& exchange = session.Exchange();
  if (!ReadFileInScriptMode(exchange, "config\r")) {
    return Outcome::Failed;
  }

  // The reply always fits: the exchange buffer and the text are the same size.
  text.Assign(exchange.Reply().substr(0, kBufferSize - 1));
  // Parsed into a copy so that a faulty text leaves the configuration as it was.
  ConfigData parsed;
  const int error = ParseConfigText(text, parsed);
  if (error != 0) {
    exchange.ShowMessage(kMbIconWarning,
                         L"Errore <" + std::to_wstring(error) + L"> nei dati di configurazione");
    return Outcome::Failed;
  }
  session.NotePodCode(parsed.PodCode);
  data = std::move(parsed);
  session.ShowConfigResult(data);
  return Outcome::Done;
}

}  // namespace tavio
