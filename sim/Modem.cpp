/*
 * Simulates a GSM modem that sends and stores SMS messages in PDU mode. Receive gathers command
 * lines, Command runs the commands of a line through Basic or Extended, and an accepted +CMGS
 * switches Receive to collecting a PDU, which FinishSend checks and relays. Outgoing messages,
 * strays and parts from the mailboxes all go through faults_, and Due hands on those whose time
 * has come, to this modem's store or to another number's mailbox. The caller therefore has to call
 * Due regularly, as NextDue tells it, or nothing arrives. The list, read and delete commands work
 * on the same store.
 */
#include "sim/Modem.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "base/CodePage.h"
#include "base/PhoneNumber.h"
#include "sms/SmsPdu.h"

namespace tavio::sim {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kEscape = 0x1B;
// In hexadecimal characters, two per octet: 12 octets for the service centre's address and 164 for
// the rest, the same upper bound as in StartSend, 352 in all. Receive keeps two characters more,
// so that an overlong PDU is not cut down to a length that looks right.
constexpr std::size_t kLongestPdu = 2 * (12 + 164);

// +CMS ERROR codes (TS 27.005, 3.2.5).
constexpr int kCmsOperationNotAllowed = 302;
constexpr int kCmsOperationNotSupported = 303;
constexpr int kCmsInvalidPduParameter = 304;
constexpr int kCmsSimNotInserted = 310;
constexpr int kCmsSimPinRequired = 311;
constexpr int kCmsSimPukRequired = 316;
constexpr int kCmsInvalidMemoryIndex = 321;
constexpr int kCmsCentreAddressUnknown = 330;
constexpr int kCmsNoNetworkService = 331;
// +CME ERROR codes (TS 27.007, 9.2).
constexpr int kCmeOperationNotSupported = 4;
constexpr int kCmeSimNotInserted = 10;
constexpr int kCmeSimPinRequired = 11;
constexpr int kCmeSimPukRequired = 12;

// The unsigned char parameter matters: std::toupper is undefined for the negative values that
// bytes above 0x7F have where char is signed.
std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

std::optional<int> Number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number: " 12 " gives 12, while "12a", an empty text and a value too
  // large for int give none.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The parameters of a set command: split at commas outside quotes, each
// without its quotes.
std::vector<std::string> Parameters(std::string_view text) {
  // Starts with one empty parameter, so callers may read parameters[0] even for an empty text.
  // Empty places are kept: "SM",,"MT" gives three parameters, the middle one empty.
  std::vector<std::string> parameters(1);
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      parameters.emplace_back();
    } else {
      parameters.back() += c;
    }
  }
  return parameters;
}

// The commands of one line: "AT" then basic commands run together (E0V1)
// and extended ones separated by ";".
std::vector<std::string> SplitCommands(std::string_view rest) {
  std::vector<std::string> commands;
  while (!rest.empty()) {
    if (rest.front() == ';' || rest.front() == ' ') {
      rest.remove_prefix(1);
      continue;
    }
    // Each pass takes at least one character, so the loop ends and no command is empty, which
    // Command and Basic rely on when they look at the first character. E0V1+CMEE=1;+CSQ gives E0,
    // V1, +CMEE=1 and +CSQ.
    std::size_t end = 0;
    if (std::string_view("+^#$%").find(rest.front()) != std::string_view::npos) {
      bool quoted = false;
      while (end < rest.size() && (quoted || rest[end] != ';')) {
        quoted = rest[end] == '"' ? !quoted : quoted;
        ++end;
      }
    } else {
      // A basic command is one letter, or & and a letter, with the digits after it. S also takes =
      // and ?, so that S0=1 stays in one piece. A lone & at the end would put end past the text,
      // hence the size tests and the std::min.
      end = rest.front() == '&' ? 2 : 1;
      if (end <= rest.size() && std::toupper(static_cast<unsigned char>(rest[end - 1])) == 'S') {
        while (end < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[end])) ||
                                     rest[end] == '=' || rest[end] == '?')) {
          ++end;
        }
      }
      while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end]))) {
        ++end;
      }
      end = std::min(end, rest.size());
    }
    commands.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return commands;
}

// The octets of a stored PDU after its service centre's address.
int TpduLength(std::string_view pdu) {
  if (pdu.size() < 2) {
    return 0;
  }
  // The first octet says how many octets of address follow it. A PDU of 28 octets that starts with
  // 07 gives 28 - 1 - 7 = 20. Those two characters must be hexadecimal digits, as std::stoi throws
  // otherwise.
  const int centre = std::stoi(std::string(pdu.substr(0, 2)), nullptr, 16);
  return static_cast<int>(pdu.size() / 2) - 1 - centre;
}

std::string Final(std::string_view code) {
  return "\r\n" + std::string(code) + "\r\n";
}

// A number as the network names it: in international form when it is a phone
// number, else as given.
std::wstring NetworkNumber(std::wstring_view number) {
  return InternationalPhoneNumber(number).value_or(std::wstring(number));
}

// Command recognises success by this exact ending and cuts it off to join the replies of one line,
// so a handler that succeeds must end its reply with it.
const std::string kOk = Final("OK");
const std::string kError = Final("ERROR");

}  // namespace

// The network recorder is needed twice: network_ copies it and faults_ gets the moved original,
// which works only while the class declares network_ before faults_. The stored messages start out
// unread and are numbered from 1 without gaps.
Modem::Modem(const SimOptions& options, SmsMailboxes* mailboxes, Recorder commands,
             Recorder network)
    : options_(options),
      mailboxes_(mailboxes),
      commands_(std::move(commands)),
      network_(network),
      faults_(options, std::move(network)),
      ownNumber_(NetworkNumber(Utf8ToWide(options.modemNumber))),
      serviceCentre_(options.noServiceCentre ? std::string() : options.serviceCentre),
      simPin_(options.simPin) {
  for (const auto& [from, text] : options.stored) {
    for (const std::string& pdu : FromOtherSender(NetworkNumber(Utf8ToWide(from)), text)) {
      store_.push_back({static_cast<int>(store_.size()) + 1, 0, pdu});
    }
  }
}

// The reference is taken once per text, so the parts of a long text share it and the next text
// gets another.
std::vector<std::string> Modem::FromOtherSender(const std::wstring& sender,
                                                const std::string& text) {
  return EncodeDeliver(sender, Utf8ToWide(text),
                       {.serviceCentre = std::wstring(kNetworkServiceCentre),
                        .timeStamp = NetworkTimeStamp(),
                        .concatenationReference = strayReference_++})
      .pdus;
}

std::string Modem::Info(std::string_view line) const {
  return "\r\n" + std::string(line) + "\r\n";
}

// Not affected by +CMEE, unlike CmeError: the code is given as a number in each mode.
std::string Modem::CmsError(int code) const {
  return Final("+CMS ERROR: " + std::to_string(code));
}

// The form follows the last +CMEE setting. A missing SIM is ERROR at 0, +CME ERROR: 10 at 1 and
// +CME ERROR: SIM not inserted at 2.
std::string Modem::CmeError(int code) const {
  if (cmee_ == 0) {
    return kError;
  }
  if (cmee_ == 2) {
    const char* text = "unknown";
    switch (code) {
      case kCmeOperationNotSupported:
        text = "operation not supported";
        break;
      case kCmeSimNotInserted:
        text = "SIM not inserted";
        break;
      case kCmeSimPinRequired:
        text = "SIM PIN required";
        break;
      case kCmeSimPukRequired:
        text = "SIM PUK required";
        break;
      default:
        break;
    }
    return Final(std::string("+CME ERROR: ") + text);
  }
  return Final("+CME ERROR: " + std::to_string(code));
}

std::vector<Output> Modem::Receive(std::string_view bytes) {
  std::vector<Output> out;
  for (const char c : bytes) {
    // While sendLength_ is set, the bytes belong to a PDU. Ctrl-Z completes it and Escape drops it
    // with a plain OK; both clear sendLength_, so the rest of the same chunk is read as commands
    // again. Line ends inside the PDU are left out of it, yet echoed.
    if (sendLength_) {
      if (c == kCtrlZ) {
        const std::string pdu = std::move(pdu_);
        pdu_.clear();
        out.push_back({FinishSend(pdu)});
      } else if (c == kEscape) {
        sendLength_.reset();
        pdu_.clear();
        out.push_back({kOk});
      } else if (c != '\r' && c != '\n' && pdu_.size() < kLongestPdu + 2) {
        pdu_ += c;
      }
      if (echo_ && c != kCtrlZ && c != kEscape) {
        out.push_back({std::string(1, c), false});
      }
      continue;
    }
    if (c == '\n' && skipLf_) {
      skipLf_ = false;
      continue;
    }
    skipLf_ = c == '\r';
    if (c != '\r' && c != '\n') {
      if (line_.size() < 4096) {
        line_ += c;
      }
      continue;
    }
    const std::string line = std::move(line_);
    line_.clear();
    if (line.empty()) {
      continue;
    }
    if (commands_) {
      commands_(line);
    }
    // The echo is queued before the command runs, so ATE0 is itself still echoed and the line
    // after it is not.
    if (echo_) {
      out.push_back({line + "\r", false});
    }
    // Anything but a command line is noise a modem ignores.
    if (line.size() >= 2 && Upper(line.substr(0, 2)) == "AT") {
      out.push_back({Command(line.substr(2))});
    }
  }
  return out;
}

// Runs the commands from left to right and joins their information under one final OK; an empty
// rest, from a bare AT, gives just OK. When a command fails, its error is the whole reply:
// information gathered before it is dropped and later commands do not run, but settings already
// changed stay changed.
std::string Modem::Command(std::string_view rest) {
  std::string info;
  const std::vector<std::string> commands = SplitCommands(rest);
  for (const std::string& command : commands) {
    std::string reply;
    if (std::string_view("+^#$%").find(command.front()) != std::string_view::npos) {
      // Without = or ? the search gives npos, which std::min turns into the full length, leaving
      // an empty rest.
      const std::size_t nameEnd = std::min(command.find_first_of("=?"), command.size());
      reply =
          Extended(Upper(command.substr(0, nameEnd)), std::string_view(command).substr(nameEnd));
    } else {
      reply = Basic(command);
    }
    if (reply.ends_with("> ")) {
      return info + reply;  // the PDU comes next; nothing after it on the line counts
    }
    if (!reply.ends_with(kOk)) {
      return reply;  // the first failing command ends the line
    }
    info += reply.substr(0, reply.size() - kOk.size());
  }
  return info + kOk;
}

std::string Modem::Basic(std::string_view command) {
  const std::string name = Upper(command.substr(0, command.front() == '&' ? 2 : 1));
  const std::string_view value = command.substr(name.size());
  // A missing number counts as 0, so ATE turns the echo off just as ATE0 does.
  const int number = Number(value).value_or(0);
  if (name == "E") {
    echo_ = number != 0;
  } else if (name == "Z" || name == "&F") {
    // Resets the echo, the error form and the message notices. The service centre, the
    // registration reports and the stored messages are kept.
    echo_ = true;
    cmee_ = 0;
    cnmiMt_ = 0;
  } else if (name == "I") {
    return Info("tavio-sim") + Info("GSM modem (simulated)") + kOk;
  } else if (name != "V" && name != "Q" && name != "&C" && name != "&D" && name != "&K" &&
             name != "&W" && name != "S" && name != "X") {
    // The names tested just above are accepted and change nothing; any other letter is refused.
    return kError;
  }
  return kOk;
}

std::string Modem::Extended(std::string_view name, std::string_view rest) {
  // Four forms are told apart: +X? reads, +X=? tests, +X=... sets, and a bare +X leaves all three
  // flags false. parameters has an element only in the set form, so set must be checked before
  // parameters[0] is read.
  const bool read = rest == "?";
  const bool test = rest == "=?";
  const bool set = rest.starts_with('=') && !test;
  const std::vector<std::string> parameters =
      set ? Parameters(rest.substr(1)) : std::vector<std::string>();
  // The message commands report a SIM that is not ready with +CMS codes and the others with +CME
  // codes, whose form follows +CMEE; hence two helpers for the same test. A state other than the
  // two named ones is reported as no SIM.
  const auto simError = [this]() -> std::optional<std::string> {
    if (SimReady()) {
      return std::nullopt;
    }
    return simPin_ == "SIM PUK"   ? CmsError(kCmsSimPukRequired)
           : simPin_ == "SIM PIN" ? CmsError(kCmsSimPinRequired)
                                  : CmsError(kCmsSimNotInserted);
  };
  const auto simCmeError = [this]() -> std::optional<std::string> {
    if (SimReady()) {
      return std::nullopt;
    }
    return simPin_ == "SIM PUK"   ? CmeError(kCmeSimPukRequired)
           : simPin_ == "SIM PIN" ? CmeError(kCmeSimPinRequired)
                                  : CmeError(kCmeSimNotInserted);
  };

  if (name == "+CMEE") {
    if (read) {
      return Info("+CMEE: " + std::to_string(cmee_)) + kOk;
    }
    if (test) {
      return Info("+CMEE: (0-2)") + kOk;
    }
    // The bare form counts as 0, while a set form that is not a number gives no value and is
    // refused, as 3 is.
    const auto value = set ? Number(parameters[0]) : std::optional<int>(0);
    if (!value || *value < 0 || *value > 2) {
      return CmeError(kCmeOperationNotSupported);
    }
    cmee_ = *value;
    return kOk;
  }
  if (name == "+CPIN") {
    if (read) {
      if (simPin_ == "NOT INSERTED") {
        return CmeError(kCmeSimNotInserted);
      }
      return Info("+CPIN: " + simPin_) + kOk;
    }
    return test ? kOk : CmeError(kCmeOperationNotSupported);
  }
  if (name == "+CREG" || name == "+CGREG" || name == "+CEREG") {
    // Each of the three names keeps its own report setting, while the registration status they
    // read back is the one from the options.
    int& report = registrationReport_[name == "+CREG" ? 0 : name == "+CGREG" ? 1 : 2];
    if (read) {
      return Info(std::string(name) + ": " + std::to_string(report) + "," +
                  std::to_string(options_.registration)) +
             kOk;
    }
    if (test) {
      return Info(std::string(name) + ": (0-2)") + kOk;
    }
    const auto value = set ? Number(parameters[0]) : std::optional<int>(0);
    if (!value || *value < 0 || *value > 2) {
      return CmeError(kCmeOperationNotSupported);
    }
    report = *value;
    return kOk;
  }
  if (name == "+CSQ") {
    return Info(test           ? "+CSQ: (0-31,99),(0-7,99)"
                : Registered() ? "+CSQ: 20,99"
                               : "+CSQ: 99,99") +
           kOk;
  }
  if (name == "+COPS") {
    if (read) {
      return Info(Registered() ? "+COPS: 0,0,\"Rete Demo\"" : "+COPS: 0") + kOk;
    }
    if (test) {
      return Info("+COPS: (2,\"Rete Demo\",\"Rete Demo\",\"22299\"),,(0-4),(0-2)") + kOk;
    }
    return kOk;
  }
  if (name == "+CFUN") {
    return (read ? Info("+CFUN: 1") : test ? Info("+CFUN: (0-1),(0-1)") : std::string()) + kOk;
  }
  if (name == "+CGMI" || name == "+GMI") {
    return Info("tavio-sim") + kOk;
  }
  if (name == "+CGMM" || name == "+GMM") {
    return Info("GSM modem (simulated)") + kOk;
  }
  if (name == "+CGMR" || name == "+GMR") {
    return Info("1.0 (sim)") + kOk;
  }
  if (name == "+CGSN" || name == "+GSN") {
    // Answered without a SIM check, since this number belongs to the modem; +CIMI below needs the
    // SIM.
    return Info("490154203237518") + kOk;
  }
  if (name == "+CIMI") {
    if (const auto error = simCmeError()) {
      return *error;
    }
    return Info("222019900000001") + kOk;
  }
  if (name == "+CSCS") {
    static const std::string kSets[] = {"GSM", "IRA", "UCS2", "8859-1", "HEX", "PCCP437"};
    if (read) {
      return Info("+CSCS: \"GSM\"") + kOk;
    }
    if (test) {
      return Info("+CSCS: (\"GSM\",\"IRA\",\"UCS2\")") + kOk;
    }
    if (set &&
        std::find(std::begin(kSets), std::end(kSets), Upper(parameters[0])) != std::end(kSets)) {
      // The choice is checked but not kept: a later read still answers "GSM".
      return kOk;
    }
    return CmeError(kCmeOperationNotSupported);
  }
  if (name == "+CNUM") {
    if (const auto error = simCmeError()) {
      return *error;
    }
    if (test || options_.noOwnNumber) {
      return kOk;
    }
    return Info("+CNUM: \"\",\"" + WideToUtf8(ownNumber_) + "\",145") + kOk;
  }
  if (name == "+CMGF") {
    if (read) {
      return Info("+CMGF: 0") + kOk;
    }
    if (test) {
      return Info("+CMGF: (0)") + kOk;
    }
    // Only PDU mode: text mode is refused, as by modems that lack it.
    const auto value = set ? Number(parameters[0]) : std::optional<int>(0);
    // An unreadable parameter gives an empty optional, which does not equal 0, so it is refused in
    // the same way as text mode.
    return value == 0 ? kOk : CmsError(kCmsOperationNotSupported);
  }
  if (name == "+CSMS") {
    if (read) {
      return Info("+CSMS: 0,1,1,1") + kOk;
    }
    if (test) {
      return Info("+CSMS: (0,1)") + kOk;
    }
    const auto value = set ? Number(parameters[0]) : std::nullopt;
    if (!value || (*value != 0 && *value != 1)) {
      return CmsError(kCmsOperationNotSupported);
    }
    return Info("+CSMS: 1,1,1") + kOk;
  }
  if (name == "+CNMI") {
    if (read) {
      return Info("+CNMI: 2," + std::to_string(cnmiMt_) + ",0,0,0") + kOk;
    }
    if (test) {
      return Info("+CNMI: (0-2),(0-3),(0-3),(0-2),(0-1)") + kOk;
    }
    // Only the second parameter is kept, as Arrive needs it to decide on a +CMTI notice: 2,1,0,0,0
    // turns the notices on. An empty or unreadable one turns them off, and a single parameter
    // leaves them as they were.
    if (set && parameters.size() >= 2) {
      cnmiMt_ = Number(parameters[1]).value_or(0);
    }
    return kOk;
  }
  if (name == "+CMMS" || name == "+CSMP" || name == "+CSDH" || name == "+CRES" || name == "+CSAS") {
    return kOk;
  }
  if (name == "+CSCA") {
    if (const auto error = simError()) {
      return *error;
    }
    if (read) {
      // 145 is the type of an international number and 129 that of an unknown one, chosen here by
      // the leading +.
      return Info("+CSCA: \"" + serviceCentre_ + "\"," +
                  (serviceCentre_.starts_with('+') ? "145" : "129")) +
             kOk;
    }
    if (set) {
      // Keeps the text as given and ignores a type after it. FinishSend falls back on it when a
      // PDU names no centre; setting an empty one makes such sends fail.
      serviceCentre_ = parameters[0];
    }
    return kOk;
  }
  if (name == "+CPMS") {
    if (const auto error = simError()) {
      return *error;
    }
    return MessageStorage(rest);
  }
  if (name == "+CMGS") {
    if (const auto error = simError()) {
      return *error;
    }
    if (test) {
      return kOk;
    }
    return set ? StartSend(rest.substr(1)) : CmsError(kCmsInvalidPduParameter);
  }
  if (name == "+CMGL") {
    if (const auto error = simError()) {
      return *error;
    }
    if (test) {
      return Info("+CMGL: (0-4)") + kOk;
    }
    return List(set ? rest.substr(1) : std::string_view());
  }
  if (name == "+CMGR") {
    if (const auto error = simError()) {
      return *error;
    }
    return test ? kOk : set ? Read(rest.substr(1)) : CmsError(kCmsInvalidPduParameter);
  }
  if (name == "+CMGD") {
    if (const auto error = simError()) {
      return *error;
    }
    if (test) {
      std::string indexes;
      // Lists the indexes in use, so messages at 1, 2 and 4 give (1,2,4).
      for (const StoredMessage& message : store_) {
        indexes += (indexes.empty() ? "" : ",") + std::to_string(message.index);
      }
      return Info("+CMGD: (" + indexes + "),(0-4)") + kOk;
    }
    return set ? Delete(rest.substr(1)) : CmsError(kCmsInvalidPduParameter);
  }
  return kError;
}

std::string Modem::MessageStorage(std::string_view rest) {
  const std::string used = std::to_string(store_.size());
  const std::string total = std::to_string(kStoreCapacity);
  if (rest == "?") {
    const std::string one = "\"SM\"," + used + "," + total;
    return Info("+CPMS: " + one + "," + one + "," + one) + kOk;
  }
  if (rest == "=?") {
    return Info("+CPMS: (\"SM\"),(\"SM\"),(\"SM\")") + kOk;
  }
  if (!rest.starts_with('=')) {
    return CmsError(kCmsOperationNotAllowed);
  }
  // One store under the names modems give it: the SIM's, the phone's, both.
  for (const std::string& memory : Parameters(rest.substr(1))) {
    // A known name changes nothing, and the counts are the same whichever is chosen. An empty
    // parameter matches none of the names and is refused.
    if (Upper(memory) != "SM" && Upper(memory) != "ME" && Upper(memory) != "MT") {
      return CmsError(kCmsOperationNotAllowed);
    }
  }
  const std::string one = used + "," + total;
  return Info("+CPMS: " + one + "," + one + "," + one) + kOk;
}

std::string Modem::StartSend(std::string_view arguments) {
  const auto length = Number(Parameters(arguments)[0]);
  // The length counts octets without the service centre's address, so it is about half the
  // characters that follow. A refused length leaves sendLength_ unset, and the bytes after it are
  // read as command lines.
  if (!length || *length < 7 || *length > 164) {
    return CmsError(kCmsInvalidPduParameter);
  }
  sendLength_ = *length;
  pdu_.clear();
  // Command knows this ending and returns at once without an OK; the final result comes from
  // FinishSend.
  return "\r\n> ";
}

// Needs sendLength_ to be set, which Receive has checked, and clears it first so that each way out
// goes back to command lines. The checks run from the PDU itself to the network, then the service
// centre, so a PDU that does not read is reported as such even without network.
std::string Modem::FinishSend(std::string_view pdu) {
  const int length = *sendLength_;
  sendLength_.reset();
  const SubmitDecoding decoding = DecodeSubmit(pdu);
  if (!decoding.message || decoding.tpduLength != length) {
    if (network_) {
      network_("refused a PDU that does not read: " + std::string(pdu));
    }
    return CmsError(kCmsInvalidPduParameter);
  }
  if (!Registered()) {
    return CmsError(kCmsNoNetworkService);
  }
  const SmsSubmit& submit = *decoding.message;
  const std::wstring centre =
      submit.serviceCentre.empty() ? Utf8ToWide(serviceCentre_) : submit.serviceCentre;
  if (centre.empty()) {
    return CmsError(kCmsCentreAddressUnknown);
  }
  ++sends_;
  // The pair holds the error code and which send to refuse, 0 meaning each one. With 500 and 2,
  // the second send fails with code 500 and the third goes through. sends_ counts refused sends
  // too, but not those stopped by the checks above.
  if (options_.refuseSend &&
      (options_.refuseSend->second == 0 || options_.refuseSend->second == sends_)) {
    if (network_) {
      network_("refused send " + std::to_string(sends_) +
               " with +CMS ERROR: " + std::to_string(options_.refuseSend->first));
    }
    return CmsError(options_.refuseSend->first);
  }
  // Runs from 1 to 255 and back to 1: 254 gives 255, and 255 gives 255 % 255 + 1 = 1.
  messageReference_ = messageReference_ % 255 + 1;
  const std::wstring to = NetworkNumber(submit.destination);
  const DeliverEncoding relayed = RelaySubmit(
      submit, ownNumber_,
      {.serviceCentre = std::wstring(kNetworkServiceCentre), .timeStamp = NetworkTimeStamp()});
  if (!relayed.pdus.empty()) {
    // The part is handed to faults_ rather than to the receiver, so a message to this modem's own
    // number also takes that way and reaches the store through Due.
    faults_.Put({ownNumber_, to, relayed.pdus.front()}, true, Clock::now());
  }
  StrayAfterFirstSend();
  return Info("+CMGS: " + std::to_string(messageReference_)) + kOk;
}

void Modem::StrayAfterFirstSend() {
  if (straySent_) {
    return;
  }
  // Set before the strays are queued, so they go out once, after the first send that is accepted.
  // They are addressed to this modem and arrive through Due.
  straySent_ = true;
  for (const auto& [from, text] : options_.stray) {
    const std::wstring sender = NetworkNumber(Utf8ToWide(from));
    for (const std::string& pdu : FromOtherSender(sender, text)) {
      faults_.Put({sender, ownNumber_, pdu}, false, Clock::now());
    }
  }
}

std::string Modem::List(std::string_view arguments) {
  int status = 0;  // the default of PDU mode: received unread
  if (!arguments.empty()) {
    const auto value = Number(arguments);
    if (!value || *value < 0 || *value > 4) {
      return CmsError(kCmsInvalidPduParameter);
    }
    status = *value;
  }
  std::string list;
  for (StoredMessage& message : store_) {
    // 4 lists each message whatever its status. The line is built before the status changes, so an
    // unread message is shown as 0 and then becomes 1: a second +CMGL=0 no longer lists it.
    if (status != 4 && message.status != status) {
      continue;
    }
    list += "+CMGL: " + std::to_string(message.index) + "," + std::to_string(message.status) +
            ",," + std::to_string(TpduLength(message.pdu)) + "\r\n" + message.pdu + "\r\n";
    if (message.status == 0) {
      message.status = 1;  // listed: read
    }
  }
  return (list.empty() ? std::string() : "\r\n" + list) + kOk;
}

std::string Modem::Read(std::string_view arguments) {
  const auto index = Number(arguments);
  const auto message = std::find_if(store_.begin(), store_.end(), [&](const StoredMessage& m) {
    // An index that is not a number matches nothing, so it gets the same error as one that is not
    // in use.
    return index && m.index == *index;
  });
  if (message == store_.end()) {
    return CmsError(kCmsInvalidMemoryIndex);
  }
  // Built before the status changes, so the first read of a message still reports it as unread.
  const std::string reply = "\r\n+CMGR: " + std::to_string(message->status) + ",," +
                            std::to_string(TpduLength(message->pdu)) + "\r\n" + message->pdu +
                            "\r\n" + kOk;
  if (message->status == 0) {
    message->status = 1;
  }
  return reply;
}

std::string Modem::Delete(std::string_view arguments) {
  const std::vector<std::string> parameters = Parameters(arguments);
  const auto index = Number(parameters[0]);
  const auto flag = parameters.size() > 1 ? Number(parameters[1]) : std::optional<int>(0);
  // The index matters only with flag 0. With any other flag it is ignored and may even be missing:
  // 1,4 and ,4 both empty the store.
  if (!flag || *flag < 0 || *flag > 4 || (*flag == 0 && !index)) {
    return CmsError(kCmsInvalidPduParameter);
  }
  if (*flag == 0) {
    const auto message = std::find_if(store_.begin(), store_.end(),
                                      [&](const StoredMessage& m) { return m.index == *index; });
    if (message == store_.end()) {
      return CmsError(kCmsInvalidMemoryIndex);
    }
    store_.erase(message);
    return kOk;
  }
  // 1 read, 2 read and sent, 3 read, sent and unsent, 4 all.
  std::erase_if(store_, [&](const StoredMessage& m) {
    // Statuses are 0 unread, 1 read, 2 unsent and 3 sent, so unread messages go only with flag 4.
    // The remaining messages keep their indexes.
    return *flag == 4 || m.status == 1 || (*flag >= 2 && m.status == 3) ||
           (*flag >= 3 && m.status == 2);
  });
  return kOk;
}

void Modem::Arrive(const NetworkPart& part, std::vector<Output>& out) {
  if (static_cast<int>(store_.size()) >= kStoreCapacity) {
    // A full store loses nothing: the part waits, and Due offers it again on each call until a
    // message is deleted.
    waiting_.push_back(part);
    return;
  }
  // Takes the lowest free index, so with 1, 2 and 4 in use the new message gets 3. The sort below
  // then keeps the store in index order, which is the order List shows.
  int index = 1;
  while (std::any_of(store_.begin(), store_.end(),
                     [index](const StoredMessage& m) { return m.index == index; })) {
    ++index;
  }
  store_.push_back({index, 0, part.pdu});
  std::sort(store_.begin(), store_.end(),
            [](const StoredMessage& a, const StoredMessage& b) { return a.index < b.index; });
  if (network_) {
    network_("stored at " + std::to_string(index) + " from " + WideToUtf8(part.from));
  }
  if (cnmiMt_ != 0) {
    out.push_back({"\r\n+CMTI: \"SM\"," + std::to_string(index) + "\r\n", false});
  }
}

std::vector<Output> Modem::Due() {
  std::vector<Output> out;
  const auto now = Clock::now();
  if (mailboxes_ != nullptr && now >= nextPoll_) {
    // Counted from now, so polls missed by a late call are not made up.
    nextPoll_ = now + kMailboxPollInterval;
    for (NetworkPart& part : mailboxes_->Take(ownNumber_)) {
      faults_.Put(std::move(part), false, now);
    }
  }
  // Arrive puts a part back into waiting_ when the store is still full, so the loop has to run
  // over a separate list. Waiting parts go before the newly due ones, which gives the older
  // messages the first free places.
  std::vector<NetworkPart> waiting = std::move(waiting_);
  waiting_.clear();
  for (const NetworkPart& part : waiting) {
    Arrive(part, out);
  }
  for (NetworkPart& part : faults_.TakeDue(now)) {
    // The plain comparison also matches a number that NetworkNumber left as it was given. A part
    // for another number goes to the mailboxes, and without mailboxes it is dropped.
    if (SamePhoneNumber(part.to, ownNumber_) || part.to == ownNumber_) {
      Arrive(part, out);
    } else if (mailboxes_ != nullptr) {
      mailboxes_->Post(part);
    }
  }
  return out;
}

std::optional<Modem::Clock::time_point> Modem::NextDue() const {
  std::optional<Clock::time_point> next = faults_.NextDue();
  // With mailboxes there is a next time even when faults_ holds nothing, because other modems may
  // post a message at any moment and polling is how it is noticed.
  if (mailboxes_ != nullptr && (!next || nextPoll_ < *next)) {
    next = nextPoll_;
  }
  return next;
}

}  // namespace tavio::sim
