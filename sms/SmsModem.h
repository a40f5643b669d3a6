#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/Link.h"
#include "sms/ModemReplies.h"
#include "sms/SmsReassembly.h"

namespace tavio {

// A GSM modem on the PC, over the serial link, speaking the AT commands of
// TS 27.007 and TS 27.005 in PDU mode. Every reply ends at the modem's final
// result code (OK, ERROR, +CMS ERROR, +CME ERROR) or at the time-out.

struct SmsModemSettings {
  // Taken when the SIM holds no service centre (+CSCA gives none).
  std::wstring serviceCentre{};
  // The modem's own number, taken when the SIM does not know it (+CNUM).
  std::wstring ownNumber{};
  // Seconds of silence before a command is given up.
  std::int32_t commandTimeout = 5;
  // Seconds for the network to take one SMS after its PDU (+CMGS).
  std::int32_t sendTimeout = 60;
};

// What the modem said of itself before use.
struct SmsModemState {
  bool simReady = false;
  bool registered = false;
  bool roaming = false;
  std::wstring serviceCentre;  // the SIM's, or the setting's
  std::wstring ownNumber;      // the SIM's, or the setting's
  // In Italian, one line each: what keeps the modem from the check; empty
  // when it is ready.
  std::vector<std::wstring> faults;

  bool Ready() const { return faults.empty(); }
};

// One message sent, every part of it, or why not.
struct SmsSendResult {
  bool sent = false;
  int parts = 0;                // the parts the text takes
  std::vector<int> references;  // +CMGS <mr> of each part sent
  // Why not, in Italian: the modem's error ("+CMS ERROR: 38 (rete fuori
  // servizio)"), and which part for a text in parts.
  std::wstring failure;
};

// The messages a poll took (and deleted) that are whole.
struct SmsPollResult {
  bool listed = false;             // the modem gave its list
  std::wstring failure;            // in Italian, when it did not
  std::vector<ReceivedSms> whole;  // in the order they completed
};

class SmsModem {
 public:
  SmsModem(Link& link, SmsModemSettings settings);
  SmsModem(const SmsModem&) = delete;
  SmsModem& operator=(const SmsModem&) = delete;

  // Echo off, numeric errors, PDU mode, then the SIM, the registration, the
  // service centre and the own number.
  SmsModemState Prepare();
  // The state Prepare found last.
  const SmsModemState& State() const { return state_; }

  // Every part of `text` to `destination` ("+39..." or national digits),
  // each with AT+CMGS, in order; the first part refused ends the send.
  SmsSendResult Send(std::wstring_view destination, std::wstring_view text);

  // One look at the received messages (AT+CMGL=4). Those whose sender
  // `take` accepts are deleted (AT+CMGD) and gathered; the others, and any
  // PDU that does not read, stay in the modem untouched.
  SmsPollResult Poll(const std::function<bool(std::wstring_view sender)>& take);

 private:
  // One command answered by OK within the time-out; the reply is left in
  // reply_. The link's result.
  int Command(std::string_view command, std::int32_t timeout);
  void ReadSim();
  void ReadRegistration();
  void ReadServiceCentre();
  void ReadOwnNumber();
  // Why a command failed, for a person: the modem's error with its meaning,
  // no reply, the line lost.
  std::wstring FailureOf(int result) const;

  Link& link_;
  SmsModemSettings settings_;
  SmsModemState state_;
  std::vector<char> buffer_;         // the exchange buffer
  std::string reply_;                // the last command's reply
  bool serviceCentreInPdu_ = false;  // the SIM has none: the setting's goes in each PDU
  SmsReassembler reassembler_;
  std::uint8_t nextReference_;
};

// "+CMS ERROR: 38 (rete fuori servizio)" for a person: the error line's code
// with its meaning, or the modem's own text.
std::wstring ModemErrorText(const ModemError& error);

}  // namespace tavio
