#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavio {

// The replies of a GSM modem to the commands of the over-the-air check
// (TS 27.005 and TS 27.007), as the bytes it sends, line ends included. Each
// parser looks for its line anywhere in the reply (after an echo, before OK)
// and ignores what it cannot read.

// <stat> of AT+CMGL in PDU mode.
enum class StoredSmsStatus {
  ReceivedUnread = 0,
  ReceivedRead = 1,
  StoredUnsent = 2,
  StoredSent = 3
};

// One message of the list: "+CMGL: <index>,<stat>,[<alpha>],<length>" and
// the PDU on the next line. <length> counts the octets after the service
// centre's address.
struct CmglEntry {
  int index = 0;
  StoredSmsStatus status = StoredSmsStatus::ReceivedUnread;
  std::string alpha;
  int length = 0;
  std::string pdu;  // hex digits

  friend bool operator==(const CmglEntry&, const CmglEntry&) = default;
};

// The messages of the list of AT+CMGL=4, in order; an entry whose header
// does not read or whose next line is no hex PDU is left out.
std::vector<CmglEntry> ParseCmglList(std::string_view reply);

// <mr> of "+CMGS: <mr>", the reference the network gave the message sent.
std::optional<int> ParseCmgsReply(std::string_view reply);

// "+CMS ERROR: <err>" (messaging) and "+CME ERROR: <err>" (the equipment),
// with a number or, in verbose mode, a text.
enum class ModemErrorKind { Messaging, Equipment };
struct ModemError {
  ModemErrorKind kind = ModemErrorKind::Messaging;
  std::optional<int> code;
  std::string text;  // what follows the colon, as the modem wrote it

  friend bool operator==(const ModemError&, const ModemError&) = default;
};
std::optional<ModemError> ParseModemError(std::string_view reply);

// "+CPIN: <code>": READY, or what the SIM waits for ("SIM PIN", "SIM PUK").
struct SimPinState {
  std::string code;
  bool Ready() const { return code == "READY"; }
};
std::optional<SimPinState> ParseCpinReply(std::string_view reply);

// "+CREG:", "+CGREG:" or "+CEREG:", as the answer to the read command
// ("<n>,<stat>[,...]") or as the unsolicited form ("<stat>[,<lac>,...]").
enum class RegistrationDomain { CircuitSwitched, Packet, Eps };
struct NetworkRegistration {
  RegistrationDomain domain = RegistrationDomain::CircuitSwitched;
  int status = 0;  // 1 home network, 5 roaming; 0, 2, 3, 4 not registered

  bool Registered() const { return status == 1 || status == 5; }
  bool Roaming() const { return status == 5; }
  friend bool operator==(const NetworkRegistration&, const NetworkRegistration&) = default;
};
// The first registration line of the reply.
std::optional<NetworkRegistration> ParseRegistrationReply(std::string_view reply);

// A number as the modem gives it with its type (145 international, 129
// other); an international number always starts with "+".
struct ModemNumber {
  std::wstring number;
  std::optional<int> type;

  friend bool operator==(const ModemNumber&, const ModemNumber&) = default;
};

// The service centre of "+CSCA: "<number>",<type>".
std::optional<ModemNumber> ParseCscaReply(std::string_view reply);

// The modem's own number, the first of "+CNUM: [<alpha>],<number>,<type>"
// lines that has one; many SIMs do not hold it.
std::optional<ModemNumber> ParseCnumReply(std::string_view reply);

// The Italian text of a +CMS ERROR code (TS 27.005, 3.2.5; TS 24.011, E.2;
// TS 23.040, 9.2.3.22): what went wrong, without the code.
std::wstring CmsErrorText(int code);

}  // namespace tavio
