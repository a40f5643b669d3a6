#include "operations/DeviceInfo.h"

#include "base/CodePage.h"
#include "base/NextToken.h"

namespace tavio {

Outcome OnDeviceInfo(DeviceSession& session) {
  OperationGuard guard(session);
  if (!guard.Acquired()) {
    return Outcome::Refused;
  }
  DeviceExchange& exchange = session.Exchange();
  BusyBox busy(exchange, BusyOwner::MainWindow, kBusyCommunicating);
  if (!EnsureScriptModeOrReport(exchange, busy, kMbOk, L"Errore nella lettura dati")) {
    return Outcome::Failed;
  }
  busy.SetText(kBusyScriptModeReading);

  // A failed "firmware\r" is reported with the busy box still up behind the message.
  const int firmware = exchange.SendCommand("firmware\r", kCommandTimeout, kReplyOk, Clear::No);
  if (!CheckLinkResult(exchange, firmware, kMbOk,
                       {.noReply = L"Mancata risposta al messaggio di lettura versione firmware",
                        .failed = L"Errore nella lettura versione firmware"})) {
    return Outcome::Failed;
  }
  session.FirmwareVersionText = AnsiToWide(exchange.Reply());

  const int number = exchange.SendCommand("numero\r", kCommandTimeout, kReplyOk, Clear::No);
  busy.Destroy();
  if (!CheckLinkResult(exchange, number, kMbOk,
                       {.noReply = L"Mancata risposta al messaggio di lettura numero SIM",
                        .failed = L"Errore nella lettura numero SIM"})) {
    return Outcome::Failed;
  }
  session.SimNumberText = AnsiToWide(exchange.Reply());
  session.NoteSimNumber(ParseSimNumber(session.SimNumberText).simNumber);
  session.ShowInfoResult();
  return Outcome::Done;
}

SimNumberParse ParseSimNumber(std::wstring_view reply) {
  SimNumberParse parse;
  // Tested before "ERROR", so a reply that holds both is read as a number.
  if (reply.find(L"+CNUM:") != std::wstring_view::npos) {
    // +CNUM: "name","number",type: the second comma field, without its quotes.
    int position = 0;
    // This call only moves position past the first field. If either field is missing, both members
    // stay empty and the dialog shows no number.
    if (NextToken(reply, L",", position).empty()) {
      return parse;
    }
    std::wstring numberField = NextToken(reply, L",", position);
    if (numberField.empty()) {
      return parse;
    }
    int quotePosition = 0;
    // For +CNUM: "Casa","12345",129 numberField is "12345" with its quotes and simNumber is 12345
    // without them.
    parse.simNumber = NextToken(numberField, L"\"", quotePosition);
    parse.numberField = std::move(numberField);
  } else if (reply.find(L"ERROR") != std::wstring_view::npos) {
    parse.simNumber = L"Nessuna SIM";
  } else {
    parse.simNumber = L"N/A";
  }
  return parse;
}

InfoDialogFields OpenInfoDialog(const std::wstring& firmwareVersionText,
                                std::wstring& simNumberText) {
  SimNumberParse parse = ParseSimNumber(simNumberText);
  if (parse.numberField) {
    // The narrowed field normally has no "+CNUM:" left, so parsing it again would give "N/A".
    // OnDeviceInfo stores a full reply before each dialog it shows.
    simNumberText = std::move(*parse.numberField);
  }
  return InfoDialogFields{firmwareVersionText, std::move(parse.simNumber)};
}

}  // namespace tavio
