#include "sms/SmsModem.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/Buffer.h"
#include "base/CodePage.h"
#include "sms/SmsPdu.h"

namespace tavio {
namespace {

// Ctrl-Z ends the PDU after the "> " prompt (TS 27.005, 3.5.1).
constexpr char kEndOfPdu = '\x1A';

// The +CME ERROR codes a modem gives before the check (TS 27.007, 9.2.1).
std::wstring CmeErrorText(int code) {
  struct Entry {
    int code;
    std::wstring_view text;
  };
  static constexpr std::array kTexts = std::to_array<Entry>({
      {0, L"guasto del modem"},
      {3, L"operazione non consentita"},
      {4, L"operazione non supportata"},
      {5, L"PIN del telefono richiesto"},
      {10, L"SIM non inserita"},
      {11, L"PIN della SIM richiesto"},
      {12, L"PUK della SIM richiesto"},
      {13, L"guasto della SIM"},
      {14, L"SIM occupata"},
      {15, L"SIM errata"},
      {16, L"password errata"},
      {17, L"PIN2 della SIM richiesto"},
      {18, L"PUK2 della SIM richiesto"},
      {20, L"memoria piena"},
      {21, L"indice non valido"},
      {22, L"non trovato"},
      {23, L"guasto della memoria"},
      {30, L"nessun servizio di rete"},
      {31, L"timeout di rete"},
      {32, L"rete non consentita, solo chiamate di emergenza"},
      {100, L"errore sconosciuto"},
  });
  const auto* found = std::find_if(kTexts.begin(), kTexts.end(),
                                   [code](const Entry& entry) { return entry.code == code; });
  if (found != kTexts.end()) {
    return std::wstring(found->text);
  }
  return L"errore " + std::to_wstring(code) + L" non documentato";
}

// What <stat> of +CREG / +CEREG says of a modem not registered.
std::wstring_view RegistrationStatusText(int status) {
  switch (status) {
    case 0:
      return L"non registrato e non in cerca di una rete";
    case 2:
      return L"non ancora registrato, in cerca di una rete";
    case 3:
      return L"registrazione rifiutata dalla rete";
    default:
      return L"stato della registrazione sconosciuto";
  }
}

// What the SIM waits for, from "+CPIN: <code>".
std::wstring SimWaitText(std::string_view code) {
  if (code == "SIM PIN") {
    return L"la SIM chiede il PIN";
  }
  if (code == "SIM PUK") {
    return L"la SIM è bloccata e chiede il PUK";
  }
  return L"la SIM attende " + Utf8ToWide(code);
}

}  // namespace

std::wstring ModemErrorText(const ModemError& error) {
  const bool messaging = error.kind == ModemErrorKind::Messaging;
  std::wstring text = messaging ? L"+CMS ERROR: " : L"+CME ERROR: ";
  if (!error.code) {
    return text + Utf8ToWide(error.text);
  }
  return text + std::to_wstring(*error.code) + L" (" +
         (messaging ? CmsErrorText(*error.code) : CmeErrorText(*error.code)) + L")";
}

SmsModem::SmsModem(Link& link, SmsModemSettings settings)
    : link_(link),
      settings_(std::move(settings)),
      buffer_(kBufferSize, '\0'),
      // Parts of a message sent in an earlier run may still be on their
      // way: a reference from the clock tells this run's from theirs.
      nextReference_(static_cast<std::uint8_t>(std::chrono::system_clock::now().time_since_epoch() /
                                               std::chrono::seconds(1))) {}

int SmsModem::Command(std::string_view command, std::int32_t timeout) {
  std::fill(buffer_.begin(), buffer_.end(), '\0');
  std::copy(command.begin(), command.end(), buffer_.begin());
  auto length = static_cast<std::int32_t>(command.size());
  const int result = link_.InviaComando(buffer_, length, timeout, "OK");
  reply_.assign(buffer_.data(), strnlen(buffer_.data(), buffer_.size()));
  return result;
}

std::wstring SmsModem::FailureOf(int result) const {
  switch (result) {
    case kLinkNoReply:
      return L"nessuna risposta dal modem";
    case kLinkFailed: {
      const std::string why = link_.LastError();
      return why.empty() ? L"collegamento con il modem perso"
                         : L"collegamento con il modem perso: " + Utf8ToWide(why);
    }
    default:
      break;
  }
  if (const auto error = ParseModemError(reply_)) {
    return ModemErrorText(*error);
  }
  return reply_.find("ERROR") != std::string::npos ? L"il modem ha risposto ERROR"
                                                   : L"risposta del modem incompleta";
}

SmsModemState SmsModem::Prepare() {
  state_ = {};
  serviceCentreInPdu_ = false;
  // Echo off and numeric errors are conveniences: a modem that refuses them
  // still serves, and the replies are read with or without an echo.
  const int echo = Command("ATE0\r", settings_.commandTimeout);
  if (echo == kLinkNoReply || echo == kLinkFailed) {
    state_.faults.push_back(L"Il modem non risponde ad AT: " + FailureOf(echo));
    return state_;
  }
  Command("AT+CMEE=1\r", settings_.commandTimeout);
  if (const int pdu = Command("AT+CMGF=0\r", settings_.commandTimeout); pdu != kLinkDone) {
    state_.faults.push_back(L"Il modem non accetta gli SMS in modalità PDU (AT+CMGF=0): " +
                            FailureOf(pdu));
    return state_;
  }
  ReadSim();
  if (!state_.simReady) {
    return state_;  // nothing else can be read of a SIM that is not ready
  }
  ReadRegistration();
  ReadServiceCentre();
  ReadOwnNumber();
  return state_;
}

void SmsModem::ReadSim() {
  const int result = Command("AT+CPIN?\r", settings_.commandTimeout);
  const auto pin = ParseCpinReply(reply_);
  if (result == kLinkDone && pin && pin->Ready()) {
    state_.simReady = true;
    return;
  }
  state_.faults.push_back(L"SIM del modem non pronta: " +
                          (pin ? SimWaitText(pin->code) : FailureOf(result)));
}

void SmsModem::ReadRegistration() {
  std::optional<NetworkRegistration> seen;
  // A modem on LTE only registers in the EPS domain: +CEREG when +CREG
  // does not say registered.
  for (const std::string_view command : {"AT+CREG?\r", "AT+CEREG?\r"}) {
    if (Command(command, settings_.commandTimeout) != kLinkDone) {
      continue;
    }
    if (const auto registration = ParseRegistrationReply(reply_)) {
      if (registration->Registered()) {
        state_.registered = true;
        state_.roaming = registration->Roaming();
        return;
      }
      seen = seen.value_or(*registration);
    }
  }
  state_.faults.push_back(
      L"Il modem non è registrato sulla rete: " +
      std::wstring(seen ? RegistrationStatusText(seen->status) : L"stato non letto (+CREG)"));
}

void SmsModem::ReadServiceCentre() {
  if (Command("AT+CSCA?\r", settings_.commandTimeout) == kLinkDone) {
    if (const auto centre = ParseCscaReply(reply_); centre && !centre->number.empty()) {
      state_.serviceCentre = centre->number;
      return;
    }
  }
  if (!settings_.serviceCentre.empty()) {
    state_.serviceCentre = settings_.serviceCentre;
    serviceCentreInPdu_ = true;
    return;
  }
  state_.faults.push_back(
      L"La SIM del modem non indica il centro servizi SMS (+CSCA): va indicato nelle "
      L"impostazioni della prova SMS");
}

void SmsModem::ReadOwnNumber() {
  if (Command("AT+CNUM\r", settings_.commandTimeout) == kLinkDone) {
    if (const auto own = ParseCnumReply(reply_); own && !own->number.empty()) {
      state_.ownNumber = own->number;
      return;
    }
  }
  if (!settings_.ownNumber.empty()) {
    state_.ownNumber = settings_.ownNumber;
    return;
  }
  state_.faults.push_back(
      L"La SIM del modem non conosce il proprio numero (+CNUM): va indicato nelle impostazioni "
      L"della prova SMS");
}

SmsSendResult SmsModem::Send(std::wstring_view destination, std::wstring_view text) {
  SmsSendResult result;
  SubmitOptions options;
  // A centre the SIM holds is the modem's to add; one from the settings
  // goes in each PDU, so the SIM is left as it is.
  if (serviceCentreInPdu_) {
    options.serviceCentre = state_.serviceCentre;
  }
  options.concatenationReference = nextReference_++;
  const SubmitEncoding encoding = EncodeSubmit(destination, text, options);
  switch (encoding.error) {
    case SubmitError::None:
      break;
    case SubmitError::BadDestination:
      result.failure =
          L"numero del destinatario non valido: \"" + std::wstring(destination) + L"\"";
      return result;
    case SubmitError::BadServiceCentre:
      result.failure = L"numero del centro servizi non valido: \"" + state_.serviceCentre + L"\"";
      return result;
    case SubmitError::TooLong:
      result.failure = L"testo troppo lungo per un SMS concatenato";
      return result;
  }
  result.parts = static_cast<int>(encoding.pdus.size());
  for (std::size_t i = 0; i < encoding.pdus.size(); ++i) {
    const SubmitPdu& pdu = encoding.pdus[i];
    const std::string command = "AT+CMGS=" + std::to_string(pdu.tpduLength) + "\r";
    std::fill(buffer_.begin(), buffer_.end(), '\0');
    std::copy(command.begin(), command.end(), buffer_.begin());
    auto length = static_cast<std::int32_t>(command.size());
    // The prompt is "> " with no line end; the reply ends at +CMGS and OK,
    // or at the error.
    const int sent =
        link_.InviaFile(buffer_, length, settings_.sendTimeout, ">", pdu.hex + kEndOfPdu);
    reply_.assign(buffer_.data(), strnlen(buffer_.data(), buffer_.size()));
    if (sent != kLinkDone) {
      result.failure = encoding.pdus.size() > 1 ? L"parte " + std::to_wstring(i + 1) + L" di " +
                                                      std::to_wstring(encoding.pdus.size()) +
                                                      L" non inviata: " + FailureOf(sent)
                                                : FailureOf(sent);
      return result;
    }
    result.references.push_back(ParseCmgsReply(reply_).value_or(-1));
  }
  result.sent = true;
  return result;
}

SmsPollResult SmsModem::Poll(const std::function<bool(std::wstring_view sender)>& take) {
  SmsPollResult result;
  constexpr std::string_view kList = "AT+CMGL=4\r";
  std::fill(buffer_.begin(), buffer_.end(), '\0');
  std::copy(kList.begin(), kList.end(), buffer_.begin());
  auto length = static_cast<std::int32_t>(kList.size());
  const int listed = link_.LeggiFile(buffer_, length, settings_.commandTimeout);
  reply_.assign(buffer_.data(), strnlen(buffer_.data(), buffer_.size()));
  if (listed != kLinkDone) {
    result.failure = L"elenco dei messaggi ricevuti non letto: " + FailureOf(listed);
    return result;
  }
  result.listed = true;
  // The whole list is read before anything is deleted: a delete is a
  // command of its own and would overwrite the reply.
  const std::vector<CmglEntry> entries = ParseCmglList(reply_);
  for (const CmglEntry& entry : entries) {
    if (entry.status != StoredSmsStatus::ReceivedUnread &&
        entry.status != StoredSmsStatus::ReceivedRead) {
      continue;
    }
    const DeliverDecoding decoded = DecodeDeliver(entry.pdu);
    if (!decoded.message || !take(decoded.message->sender)) {
      continue;
    }
    // Taken only once deleted: a part still in the modem would come back
    // at the next poll and count twice.
    if (const int deleted =
            Command("AT+CMGD=" + std::to_string(entry.index) + "\r", settings_.commandTimeout);
        deleted != kLinkDone) {
      result.failure =
          L"messaggio " + std::to_wstring(entry.index) + L" non cancellato: " + FailureOf(deleted);
      continue;
    }
    if (auto whole = reassembler_.Add(*decoded.message)) {
      result.whole.push_back(std::move(*whole));
    }
  }
  return result;
}

}  // namespace tavio
