#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavio::sim {

// Everything tavio-sim can be told on its command line.
struct SimOptions {
  std::string stateDir;         // --state; created when missing
  std::string portsDir;         // --ports-dir, else $TAVIO_PORTS_DIR; the folder of the comK link
  int comPort = 0;              // --com; 0: no registration
  std::string linkPath;         // --link; an extra symlink to the device
  bool echo = false;            // --echo
  bool exitWithParent = false;  // --exit-with-parent
  bool startInAtMode = false;
  bool paced = true;     // 115200 baud, 10 bits a byte; --fast: pseudo-terminal speed
  int replyDelayMs = 0;  // --delay
  // --delay-on CMD=MS: a further wait before answering CMD (by command name).
  std::map<std::string, int> commandDelayMs;
  std::string receivedFile;  // --received; empty: no record of the commands
  int bodyTimeoutMs = 10000;
  long disconnectAfterBodyBytes = -1;  // --disconnect-after; -1: never
  bool bodyError = false;              // --body-error
  int dropToAtAfter = 0;               // --drop-to-at; 0: never
  long logBytes = 0;                   // --log-bytes; 0: keep the log as it is

  // Faults by command name (the text before the first "=", any case).
  std::set<std::string> noReply;       // --no-reply
  std::set<std::string> noReplyOnce;   // --no-reply-once
  std::set<std::string> errorReply;    // --error
  std::set<std::string> garbageReply;  // --garbage
  // --dribble CMD[:MS]: CMD answered by one "." every MS milliseconds,
  // never completed (until the next command comes); by command name.
  std::map<std::string, int> dribble;
  // --unsolicited MS: an unsolicited "+CREG: 1" line every MS milliseconds
  // while in AT mode; 0: never.
  int unsolicitedMs = 0;
  // Files (by name, exactly) stored other than sent: --store-altered.
  std::set<std::string> storeAltered;

  // Device values; unset ones come from the state folder or the defaults.
  std::optional<int> input;
  std::optional<int> output;
  std::optional<std::string> operatorName;
  std::optional<std::string> csq;
  // --csq-vary: the rssi walks through csqWalk, one step every csqVaryMs
  // milliseconds (0: one step at each "csq" command); -1: it stays as --csq sets it.
  int csqVaryMs = -1;
  std::vector<int> csqWalk;  // --csq-values; empty: DefaultCsqWalk()
  std::optional<std::string> firmware;
  // --firmware-after-update: the version once the update's last file is stored.
  std::optional<std::string> firmwareAfterUpdate;
  std::optional<std::string> number;

  // The device's stored configuration at start: config.txt copied from
  // --config FILE, then its POD code set by --pod CODE.
  std::string configFile;
  std::optional<std::string> podCode;
  // --keep-pod: a config.txt written keeps the POD code the device held, as a
  // device that ignores that field would (its read-back differs).
  bool keepPod = false;

  // Units played one after another on the one port (see UnitSequence.h).
  std::string unitsFile;           // --units; empty: one device
  long unplugAfterBodyBytes = -1;  // --unplug-after; -1: never
  int unplugAfterVivo = 0;         // --unplug-after-vivo; 0: never
  int unplugAfterMs = -1;          // --unplug-after-ms; -1: never
  // --unplug-at CMD[:N]: unplugged as its N-th CMD (by command name) arrives, unanswered.
  std::optional<std::pair<std::string, int>> unplugAtCommand;
  // --gap: the port's silence before this unit appears; unset: 0 for the
  // first unit, kDefaultGapMs for the others.
  std::optional<int> gapMs;

  // The SMS network (see SmsNetwork.h): the folder where the modem and the
  // units meet; empty: no network.
  std::string smsNetDir;  // --sms-net
  bool smsOff = false;    // --no-sms: the unit's SIM is not on the network
  // --sms-sender NUM: the sender its answers carry, when not its --number
  // (a SIM that is not the number the unit reports).
  std::optional<std::string> smsSender;

  // The modem simulator (--modem; see Modem.h), and the network's faults,
  // which it applies to every part it sends and is sent.
  bool modem = false;
  std::string modemNumber = "+393409990000";    // --modem-number
  std::string serviceCentre = "+393470000000";  // --service-centre
  bool noServiceCentre = false;                 // --no-service-centre
  int registration = 1;                         // --registration: <stat> of +CREG and the others
  std::string simPin = "READY";                 // --sim-pin: what +CPIN? says
  bool noOwnNumber = false;                     // --no-own-number: AT+CNUM gives none
  int netDelayMs = 0;                           // --net-delay
  // --net-delay-on WHO=MS: more for the parts WHO selects (see ParsePartSelector).
  std::vector<std::pair<std::string, int>> netDelayOn;
  std::vector<std::string> netLose;       // --net-lose WHO[:N]
  std::vector<std::string> netDuplicate;  // --net-duplicate WHO[:N]
  std::vector<std::string> netReorder;    // --net-reorder WHO
  // --refuse-send CODE[:N]: AT+CMGS answers +CMS ERROR: CODE, every time (N 0) or the N-th.
  std::optional<std::pair<int, int>> refuseSend;
  // --stray FROM=TEXT: an SMS from FROM reaches the modem after its first send.
  std::vector<std::pair<std::string, std::string>> stray;
  // --stored FROM=TEXT: an SMS from FROM already in the store, unread, at start.
  std::vector<std::pair<std::string, std::string>> stored;

  friend bool operator==(const SimOptions&, const SimOptions&) = default;
};

struct ParsedOptions {
  SimOptions options;
  bool showHelp = false;
  std::string error;  // non-empty: a usage error
  // Whether the error is worth pointing to --help for: not when each option
  // is well formed and only their combination is short of something.
  bool suggestHelp = true;
};

// tavio-sim's command line (the arguments after the program's name).
ParsedOptions ParseSimOptions(std::span<const std::string> args);

// One unit's line of a units file over the command line's `common` options.
// The options of the port and the process (--state, --com, --fast, ...) are
// refused there.
ParsedOptions ParseUnitOptions(std::span<const std::string> words, const SimOptions& common);

// The built-in walk of --csq-vary: rises and falls through every level of
// the signal table, with short spells of 99 (no signal known).
const std::vector<int>& DefaultCsqWalk();

// The text of --help.
std::string SimHelpText();

// The names of every option of the command line ("--com", ...), in the order
// of --help.
std::vector<std::string> SimOptionNames();

// The silence before a unit other than the first when --gap is not given:
// long enough for a tool to miss two "vivo" of 3 s each, one second apart.
inline constexpr int kDefaultGapMs = 10000;

// The interval of --dribble when none is given.
inline constexpr int kDefaultDribbleMs = 500;

// Upper-cases a command name, for the fault lookups.
std::string CommandKey(std::string_view name);

}  // namespace tavio::sim
