#include "operations/CommandLog.h"

#include "base/CodePage.h"
#include "base/NextToken.h"
#include "operations/SafetyNet.h"

namespace tavio {

Outcome OnReadLog(DeviceSession& session) {
  OperationGuard guard(session);
  if (!guard.Acquired()) {
    return Outcome::Refused;
  }
  DeviceExchange& exchange = session.Exchange();
  if (!ReadFileInScriptMode(exchange, "log\r")) {
    return Outcome::Failed;
  }
  // The session keeps its own copy because later commands reuse the exchange's buffer. A reply of
  // kBufferSize bytes or more loses its end here.
  session.LogBuffer().Assign(exchange.Reply().substr(0, kBufferSize - 1));
  session.Front().ShowLogDialog(session.LogBuffer());
  return Outcome::Done;
}

Outcome OnClearLog(DeviceSession& session) {
  OperationGuard guard(session);
  if (!guard.Acquired()) {
    return Outcome::Refused;
  }
  DeviceExchange& exchange = session.Exchange();
  BusyBox busy(exchange, BusyOwner::MainWindow, kBusyCommunicating);
  // The log is the device's only record of who commanded the relay.
  if (!KeepDeviceLogBackup(session, busy)) {
    return Outcome::Failed;
  }
  if (!EnsureScriptModeOrReport(exchange, busy, kMbOk, L"Errore nell'esecuzione del comando")) {
    return Outcome::Failed;
  }
  busy.SetText(L"Tavio in modalità Script\nInvio comando azzeramento log ...");
  // Only the link's result decides; the reply is not searched.
  const int result = exchange.SendCommand("azzeralog\r", kCommandTimeout, kReplyOk, Clear::No);
  // Closed before the result is checked, so that neither message appears with the busy box still
  // up.
  busy.Destroy();

  if (!CheckLinkResult(exchange, result, kMbOk,
                       {.noReply = L"Mancata risposta al comando di azzeramento log",
                        .failed = L"Errore nell'esecuzione del comando di azzeramento log"})) {
    return Outcome::Failed;
  }
  exchange.ShowMessage(kMbIconInformation, L"Azzeramento log eseguito con successo");
  return Outcome::Done;
}

std::wstring LogDialogText(std::string_view logBytes) {
  std::wstring text;
  for (const std::wstring& line : SplitTokens(AnsiToWide(logBytes), L"\r\n")) {
    // The whole line must match: "OK" is dropped, "OK 1" stays.
    if (line != L"OK") {
      text += line;
      text += L"\r\n";
    }
  }
  return text;
}

std::string LogFileBytes(std::wstring_view shownText) {
  std::wstring text;
  text.reserve(shownText.size() + shownText.size() / 16);
  for (std::size_t i = 0; i < shownText.size(); ++i) {
    const wchar_t c = shownText[i];
    if (c == L'\r' || c == L'\n') {
      text += L"\r\n";
      // The LF of a CR LF pair is skipped, so "a\r\nb" gets one line end; "\n\r" is two breaks and
      // gets two.
      if (c == L'\r' && i + 1 < shownText.size() && shownText[i + 1] == L'\n') {
        ++i;
      }
    } else {
      text += c;
    }
  }
  return WideToAnsi(text);
}

}  // namespace tavio
