#include "sms/ModemReplies.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "base/CodePage.h"

namespace tavio {
namespace {

constexpr int kInternationalNumberType = 145;

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The non-empty lines of a reply, whatever ends them, without blanks around.
std::vector<std::string_view> ReplyLines(std::string_view reply) {
  std::vector<std::string_view> lines;
  while (!reply.empty()) {
    const std::size_t end = std::min(reply.find_first_of("\r\n"), reply.size());
    if (const std::string_view line = TrimBlanks(reply.substr(0, end)); !line.empty()) {
      lines.push_back(line);
    }
    reply.remove_prefix(std::min(end + 1, reply.size()));
  }
  return lines;
}

// What follows "<prefix>" at the start of a line, without blanks around.
std::optional<std::string_view> AfterPrefix(std::string_view line, std::string_view prefix) {
  if (!line.starts_with(prefix)) {
    return std::nullopt;
  }
  return TrimBlanks(line.substr(prefix.size()));
}

struct Field {
  std::string_view text;  // without its quotes
  bool quoted = false;
};

// The fields between commas outside quotes, blanks around them dropped.
std::vector<Field> SplitFields(std::string_view text) {
  std::vector<Field> fields;
  std::size_t start = 0;
  bool inQuotes = false;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '"') {
      inQuotes = !inQuotes;
    }
    if (i == text.size() || (text[i] == ',' && !inQuotes)) {
      std::string_view field = TrimBlanks(text.substr(start, i - start));
      const bool quoted = field.size() >= 2 && field.front() == '"' && field.back() == '"';
      if (quoted) {
        field = field.substr(1, field.size() - 2);
      }
      fields.push_back({field, quoted});
      start = i + 1;
    }
  }
  return fields;
}

// A decimal number of digits only, as the modems write every integer field.
std::optional<int> ParseNumber(std::string_view text) {
  int value = 0;
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

bool IsHexLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

std::optional<CmglEntry> ParseCmglHeader(std::string_view rest) {
  const std::vector<Field> fields = SplitFields(rest);
  if (fields.size() != 3 && fields.size() != 4) {
    return std::nullopt;
  }
  const std::optional<int> index = ParseNumber(fields[0].text);
  const std::optional<int> status = ParseNumber(fields[1].text);
  const std::optional<int> length = ParseNumber(fields.back().text);
  if (!index || !status || *status > 3 || !length) {
    return std::nullopt;
  }
  CmglEntry entry;
  entry.index = *index;
  entry.status = static_cast<StoredSmsStatus>(*status);
  entry.length = *length;
  if (fields.size() == 4) {
    entry.alpha = std::string(fields[2].text);
  }
  return entry;
}

std::optional<ModemNumber> NumberOf(const Field& numberField, const Field* typeField) {
  if (numberField.text.empty()) {
    return std::nullopt;
  }
  ModemNumber number{AnsiToWide(numberField.text), std::nullopt};
  if (typeField) {
    number.type = ParseNumber(typeField->text);
  }
  if (number.type == kInternationalNumberType && !number.number.starts_with(L'+')) {
    number.number.insert(number.number.begin(), L'+');
  }
  return number;
}

}  // namespace

std::vector<CmglEntry> ParseCmglList(std::string_view reply) {
  std::vector<CmglEntry> entries;
  const std::vector<std::string_view> lines = ReplyLines(reply);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::string_view> rest = AfterPrefix(lines[i], "+CMGL:");
    if (!rest || i + 1 == lines.size() || !IsHexLine(lines[i + 1])) {
      continue;
    }
    if (std::optional<CmglEntry> entry = ParseCmglHeader(*rest)) {
      entry->pdu = std::string(lines[++i]);
      entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

std::optional<int> ParseCmgsReply(std::string_view reply) {
  for (const std::string_view line : ReplyLines(reply)) {
    if (const std::optional<std::string_view> rest = AfterPrefix(line, "+CMGS:")) {
      // In text mode a time stamp may follow the reference.
      return ParseNumber(SplitFields(*rest).front().text);
    }
  }
  return std::nullopt;
}

std::optional<ModemError> ParseModemError(std::string_view reply) {
  constexpr std::array<std::pair<std::string_view, ModemErrorKind>, 2> kPrefixes{{
      {"+CMS ERROR:", ModemErrorKind::Messaging},
      {"+CME ERROR:", ModemErrorKind::Equipment},
  }};
  for (const std::string_view line : ReplyLines(reply)) {
    for (const auto& [prefix, kind] : kPrefixes) {
      if (const std::optional<std::string_view> rest = AfterPrefix(line, prefix)) {
        return ModemError{kind, ParseNumber(*rest), std::string(*rest)};
      }
    }
  }
  return std::nullopt;
}

std::optional<SimPinState> ParseCpinReply(std::string_view reply) {
  for (const std::string_view line : ReplyLines(reply)) {
    if (const std::optional<std::string_view> rest = AfterPrefix(line, "+CPIN:")) {
      return SimPinState{std::string(SplitFields(*rest).front().text)};
    }
  }
  return std::nullopt;
}

std::optional<NetworkRegistration> ParseRegistrationReply(std::string_view reply) {
  constexpr std::array<std::pair<std::string_view, RegistrationDomain>, 3> kPrefixes{{
      {"+CREG:", RegistrationDomain::CircuitSwitched},
      {"+CGREG:", RegistrationDomain::Packet},
      {"+CEREG:", RegistrationDomain::Eps},
  }};
  for (const std::string_view line : ReplyLines(reply)) {
    for (const auto& [prefix, domain] : kPrefixes) {
      const std::optional<std::string_view> rest = AfterPrefix(line, prefix);
      if (!rest) {
        continue;
      }
      const std::vector<Field> fields = SplitFields(*rest);
      // "<n>,<stat>": the second field an unquoted number; the unsolicited
      // form starts with <stat>, and a quoted area code may follow it.
      const bool readForm =
          fields.size() >= 2 && !fields[1].quoted && ParseNumber(fields[1].text).has_value();
      if (const std::optional<int> status = ParseNumber(fields[readForm ? 1 : 0].text)) {
        return NetworkRegistration{domain, *status};
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<ModemNumber> ParseCscaReply(std::string_view reply) {
  for (const std::string_view line : ReplyLines(reply)) {
    if (const std::optional<std::string_view> rest = AfterPrefix(line, "+CSCA:")) {
      const std::vector<Field> fields = SplitFields(*rest);
      return NumberOf(fields[0], fields.size() > 1 ? &fields[1] : nullptr);
    }
  }
  return std::nullopt;
}

std::optional<ModemNumber> ParseCnumReply(std::string_view reply) {
  for (const std::string_view line : ReplyLines(reply)) {
    if (const std::optional<std::string_view> rest = AfterPrefix(line, "+CNUM:")) {
      const std::vector<Field> fields = SplitFields(*rest);
      if (fields.size() < 2) {
        continue;
      }
      if (std::optional<ModemNumber> number =
              NumberOf(fields[1], fields.size() > 2 ? &fields[2] : nullptr)) {
        return number;
      }
    }
  }
  return std::nullopt;
}

std::wstring CmsErrorText(int code) {
  struct Entry {
    int code;
    std::wstring_view text;
  };
  // 0-127 from the network (TS 24.011), 128-255 from the service centre
  // (TP-FCS, TS 23.040), 300-500 from the modem itself (TS 27.005).
  static constexpr std::array kTexts = std::to_array<Entry>({
      {1, L"numero del destinatario non assegnato"},
      {8, L"invio bloccato dall'operatore"},
      {10, L"invio bloccato (blocco delle chiamate)"},
      {21, L"messaggio rifiutato dalla rete"},
      {27, L"destinatario fuori servizio"},
      {28, L"destinatario non identificato"},
      {29, L"servizio rifiutato dalla rete"},
      {30, L"destinatario sconosciuto"},
      {38, L"rete fuori servizio"},
      {41, L"guasto temporaneo della rete"},
      {42, L"congestione della rete"},
      {47, L"risorse della rete non disponibili"},
      {50, L"servizio richiesto non sottoscritto"},
      {69, L"servizio richiesto non disponibile nella rete"},
      {81, L"riferimento del messaggio non valido"},
      {95, L"messaggio non valido"},
      {96, L"informazione obbligatoria mancante o non valida"},
      {97, L"tipo di messaggio inesistente o non implementato"},
      {98, L"messaggio non compatibile con lo stato del protocollo"},
      {99, L"elemento d'informazione inesistente o non implementato"},
      {111, L"errore di protocollo"},
      {127, L"errore di interconnessione tra reti"},
      {128, L"interconnessione telematica non supportata"},
      {129, L"SMS di tipo 0 non supportato"},
      {130, L"impossibile sostituire il messaggio"},
      {143, L"identificatore di protocollo non valido"},
      {144, L"codifica dei caratteri non supportata"},
      {145, L"classe del messaggio non supportata"},
      {159, L"schema di codifica non valido"},
      {160, L"comando non eseguibile"},
      {161, L"comando non supportato"},
      {175, L"comando non valido"},
      {176, L"PDU non supportata"},
      {192, L"centro servizi occupato"},
      {193, L"nessun abbonamento al centro servizi"},
      {194, L"guasto del centro servizi"},
      {195, L"indirizzo del destinatario non valido"},
      {196, L"destinatario bloccato"},
      {197, L"messaggio rifiutato perché duplicato"},
      {198, L"formato del periodo di validità non supportato"},
      {199, L"periodo di validità non supportato"},
      {208, L"memoria SMS della SIM piena"},
      {209, L"la SIM non può conservare SMS"},
      {210, L"errore del telefono destinatario"},
      {211, L"memoria del destinatario piena"},
      {212, L"SIM Toolkit occupato"},
      {213, L"errore nel trasferimento dati alla SIM"},
      {255, L"errore non specificato"},
      {300, L"errore del telefono"},
      {301, L"servizio SMS riservato"},
      {302, L"operazione non consentita"},
      {303, L"operazione non supportata"},
      {304, L"parametro PDU non valido"},
      {305, L"parametro di testo non valido"},
      {310, L"SIM non inserita"},
      {311, L"PIN della SIM richiesto"},
      {312, L"PIN del telefono richiesto"},
      {313, L"guasto della SIM"},
      {314, L"SIM occupata"},
      {315, L"SIM errata"},
      {316, L"PUK richiesto"},
      {317, L"PIN2 della SIM richiesto"},
      {318, L"PUK2 della SIM richiesto"},
      {320, L"guasto della memoria"},
      {321, L"indice di memoria non valido"},
      {322, L"memoria piena"},
      {330, L"indirizzo del centro servizi sconosciuto"},
      {331, L"nessun servizio di rete"},
      {332, L"timeout di rete"},
      {340, L"nessun +CNMA atteso"},
      {500, L"errore sconosciuto"},
  });
  const auto* found = std::find_if(kTexts.begin(), kTexts.end(),
                                   [code](const Entry& entry) { return entry.code == code; });
  if (found != kTexts.end()) {
    return std::wstring(found->text);
  }
  if (code >= 512) {
    return L"errore " + std::to_wstring(code) + L" proprio del modem";
  }
  return L"errore " + std::to_wstring(code) + L" non documentato";
}

}  // namespace tavio
