/*
 * Turns the words of a command line, or of one line of a units file, into SimOptions by way of
 * CLI11, and lays out the --help text. OptionDeclarations is the one table of options: parsing,
 * help, the list of names and the refusal of port options on a unit's line all build an
 * application from it. Values are written straight into the SimOptions an application was built
 * on, over the values already there, so that object has to outlive it. Faults come back as text in
 * ParsedOptions, not as exceptions of CLI11.
 */
#include "sim/SimOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <memory>
#include <utility>
#include "sim/SmsNetwork.h"

namespace tavio::sim {

namespace {

// Where an option may be given: every option on the command line, and on a
// units file's line only those of one unit (not of the port or the process).
enum class OptionScope { kCommandLine, kUnitLine };

// The groups of --help's option lists.
constexpr const char* kWhereGroup = "where";
constexpr const char* kDeviceGroup = "device";
constexpr const char* kUnitsGroup = "units";
constexpr const char* kFaultsGroup = "faults";
constexpr const char* kSmsGroup = "sms";
constexpr const char* kModemGroup = "modem";
// Told in the prose on the state folder's files, not in a list (an empty
// group would hide it from CLI11, its name in refusals too).
constexpr const char* kStateGroup = "state";

// The whole text has to be the number: from_chars takes no leading blank or plus sign, and the end
// test refuses "10x". Empty text and a number too large for long are errors too. A minus is read,
// so "-5" passes if `low` allows it.
std::optional<long> ParseNumber(std::string_view text, long low, long high) {
  long parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) {
    return std::nullopt;
  }
  return parsed;
}

// "18,20,99": numbers from 0 to 99, at least one.
std::optional<std::vector<int>> ParseCsqValues(std::string_view text) {
  // Takes one value off the front each round. For "18,20" the first round reads 18 and leaves
  // "20"; the second finds no comma, reads the rest and returns {18, 20}.
  std::vector<int> values;
  while (true) {
    const auto comma = text.find(',');
    const auto value = ParseNumber(text.substr(0, comma), 0, 99);
    if (!value) {
      return std::nullopt;
    }
    values.push_back(static_cast<int>(*value));
    if (comma == std::string_view::npos) {
      return values;
    }
    // After a trailing comma the rest is empty, which the next round refuses as no number, so
    // "18," fails as a whole.
    text.remove_prefix(comma + 1);
  }
}

using CommandMs = std::pair<std::string, int>;

// "CMD" or "CMD:MS" of --dribble.
std::optional<CommandMs> ParseDribble(std::string_view text) {
  // "config:250" gives {"CONFIG", 250} and "config" the default interval. "config:" is refused,
  // because an empty number does not parse, and ":250" because the command is empty. The interval
  // starts at 1, not 0.
  const auto colon = text.find(':');
  const std::string_view command = text.substr(0, colon);
  const auto interval = colon == std::string_view::npos
                            ? std::optional<long>(kDefaultDribbleMs)
                            : ParseNumber(text.substr(colon + 1), 1, 600000);
  if (command.empty() || !interval) {
    return std::nullopt;
  }
  return CommandMs{CommandKey(command), static_cast<int>(*interval)};
}

// A command name and how many of it.
using CommandCount = std::pair<std::string, int>;

// "CMD" or "CMD:N" of --unplug-at.
std::optional<CommandCount> ParseCommandCount(std::string_view text) {
  // "config:2" gives {"CONFIG", 2} and "config" alone {"CONFIG", 1}. A count of 0 is refused, so a
  // rule that was read has a count of at least 1.
  const auto colon = text.find(':');
  const std::string_view command = text.substr(0, colon);
  const auto count = colon == std::string_view::npos
                         ? std::optional<long>(1)
                         : ParseNumber(text.substr(colon + 1), 1, 1000000);
  if (command.empty() || !count) {
    return std::nullopt;
  }
  return CommandCount{CommandKey(command), static_cast<int>(*count)};
}

// "cops=2000": a command name, then after the last "=" a number of milliseconds.
std::optional<CommandMs> ParseCommandDelay(std::string_view text) {
  // Split at the last "=" because a command may carry one itself: "at#wscript=x=500" gives 500 ms
  // for "at#wscript=x", which CommandKey shortens to AT#WSCRIPT. Here 0 ms is allowed.
  const auto eq = text.rfind('=');
  if (eq == std::string_view::npos || eq == 0) {
    return std::nullopt;
  }
  const auto ms = ParseNumber(text.substr(eq + 1), 0, 600000);
  if (!ms) {
    return std::nullopt;
  }
  return CommandMs{CommandKey(text.substr(0, eq)), static_cast<int>(*ms)};
}

// "WHO=MS" of --net-delay-on: a part selector, then after the last "=" milliseconds.
std::optional<std::pair<std::string, int>> ParseSelectorDelay(std::string_view text) {
  // The selector is only checked here and handed on as text, so whoever uses the pair has to parse
  // it again with ParsePartSelector.
  const auto eq = text.rfind('=');
  if (eq == std::string_view::npos || !ParsePartSelector(text.substr(0, eq))) {
    return std::nullopt;
  }
  const auto ms = ParseNumber(text.substr(eq + 1), 0, 600000);
  if (!ms) {
    return std::nullopt;
  }
  return std::pair<std::string, int>{std::string(text.substr(0, eq)), static_cast<int>(*ms)};
}

// "CODE" or "CODE:N" of --refuse-send; N 0 for every send.
std::optional<std::pair<int, int>> ParseRefusal(std::string_view text) {
  // "42" gives {42, 0} and "42:3" gives {42, 3}. "42:0" is refused, so a 0 in the second place can
  // only mean that no N was given.
  const auto colon = text.find(':');
  const auto code = ParseNumber(text.substr(0, colon), 0, 511);
  const auto nth = colon == std::string_view::npos
                       ? std::optional<long>(0)
                       : ParseNumber(text.substr(colon + 1), 1, 1000000);
  if (!code || !nth) {
    return std::nullopt;
  }
  return std::pair<int, int>{static_cast<int>(*code), static_cast<int>(*nth)};
}

// "FROM=TEXT" of --stray: a sender (a number or a name) and its text.
std::optional<std::pair<std::string, std::string>> ParseStray(std::string_view text) {
  // Split at the first "=", so the text may hold more of them: "INFO=1+1=2" is the text "1+1=2"
  // from INFO. The sender must not be empty; the text may be.
  const auto eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    return std::nullopt;
  }
  return std::pair<std::string, std::string>{std::string(text.substr(0, eq)),
                                             std::string(text.substr(eq + 1))};
}

// Gives ParsePartSelector the shape Form needs, an optional that holds the value to store; here
// that is the unchanged text.
std::optional<std::string> ParseSelectorText(std::string_view text) {
  return ParsePartSelector(text) ? std::optional<std::string>(std::string(text)) : std::nullopt;
}

// The key function for AddsTo where case matters: file names stay as typed, while command names go
// through CommandKey and become upper case.
std::string ExactName(std::string_view name) {
  return std::string(name);
}

// The message of a validator that fails. CLI11 takes a non-empty string from a validator as the
// error and an empty one as acceptance, which is why the validators below return std::string() for
// a good value.
std::string Refusal(std::string_view value, std::string_view form) {
  return "'" + std::string(value) + "' is not " + std::string(form);
}

// A whole number from `low` to `high`, in decimal. It is handed on in plain
// decimal: CLI11's own reading would take "010" for octal 8.
// (Validators here carry no description: --help has its own words.)
CLI::Validator NumberFrom(long low, long high) {
  const std::string form = "a number from " + std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [low, high, form](std::string& value) {
        const auto number = ParseNumber(value, low, high);
        if (!number) {
          return Refusal(value, form);
        }
        // Changing the string works because this validator is installed with transform, and CLI11
        // converts the changed text to the field's type afterwards.
        value = std::to_string(*number);
        return std::string();
      },
      "");
}

// A value that `parse` can read; `form` names what it takes.
template <class Parse>
CLI::Validator ValueForm(std::string form, Parse parse) {
  // The parse result is thrown away here; Form parses the text a second time to store it. Both
  // captures are copies, as the validator lives on in the option after this call returns.
  return CLI::Validator(
      [form, parse](const std::string& value) {
        return parse(value) ? std::string() : Refusal(value, form);
      },
      "");
}

// A flag takes no value; one given it ("--echo=0") is let go, the flag set.
const CLI::Validator kFlagValueIgnored(
    [](std::string& value) {
      // Set before CLI11 reads the text as a truth value, so "--echo=0" and "--echo=no" both end
      // up as true.
      value = "true";
      return std::string();
    },
    "");

// Declares each option once, with its value's name, range or form and its
// line of --help, in the order of --help.
class OptionDeclarations {
 public:
  explicit OptionDeclarations(CLI::App& app) : app_(app) {
    app_.set_help_flag();  // --help is declared with the others, on the command line only
  }

  // Options of `scope` that set the fields of `o` (which outlives the app).
  void Declare(SimOptions& o, OptionScope scope) {
    // group_ is the state that carries through this method: each option lands in the group set
    // last before it. Moving a declaration therefore changes its place in --help and perhaps its
    // section, and one moved out of an `if (commandLine)` block becomes allowed on a unit's line.
    const bool commandLine = scope == OptionScope::kCommandLine;
    if (commandLine) {
      group_ = kWhereGroup;
      CLI::Option* com = Number("--com", o.comPort, 1, 32, "K",
                                "register as COMK: a link comK to DEVICE in the ports\n"
                                "folder (replaced if present; removed on exit)");
      CLI::Option* portsDir =
          Text("--ports-dir", o.portsDir, "DIR", "the ports folder (default: $TAVIO_PORTS_DIR)")
              ->envname("TAVIO_PORTS_DIR");
      // CLI11 checks this once all words are read, and a value from TAVIO_PORTS_DIR counts as
      // given. When it is not met, Parse builds the message with UnmetNeed.
      com->needs(portsDir);
      Text("--link", o.linkPath, "PATH", "also make the symlink PATH to DEVICE (removed on exit)");
      group_ = kStateGroup;
      // The description is empty because no help part names this group, so the option's line is
      // not printed. It still parses and is still among SimOptionNames.
      Text("--state", o.stateDir, "DIR", "");
    }

    group_ = kDeviceGroup;
    Number("--input", o.input, -1000, 1000, "N", "digital input (default 1)");
    Number("--output", o.output, -1000, 1000, "N", "relay output (default 0)");
    Text("--operator", o.operatorName, "NAME",
         "operator name in the cops reply (default \"Rete Demo\")");
    Text("--csq", o.csq, "R,B", "signal quality (default 18,0)");
    Number("--csq-vary", o.csqVaryMs, 0, 3600000, "MS",
           "vary the signal: every MS milliseconds the rssi R takes\n"
           "the next value of a repeating walk (0: at every csq\n"
           "command); B stays as --csq sets it, and state.txt keeps\n"
           "the --csq value");
    // The list given replaces the whole walk, so a unit's line does not add to the values of the
    // command line.
    Form(
        "--csq-values", "LIST", "a comma-separated list of numbers from 0 to 99", ParseCsqValues,
        [&o](std::vector<int> walk) { o.csqWalk = std::move(walk); },
        "the walk, comma-separated values from 0 to 99 (default:\n"
        "a walk through every level with short spells of 99)");
    Text("--firmware", o.firmware, "TEXT",
         "firmware version line (default \"Tavio FW 1.11 (sim)\")");
    Text("--firmware-after-update", o.firmwareAfterUpdate, "TEXT",
         "the version line once a whole firmware update\n"
         "has been stored (its last file, unit_run.pyo, written)");
    Text("--number", o.number, "NUM", "SIM number in the numero reply (default +393330000000)");
    // The upper bound 16L << 20 is 16777216 bytes, that is 16 MiB.
    Number("--log-bytes", o.logBytes, 0, 16L << 20, "N",
           "at start, make the log at least N bytes long (e.g. 70000\n"
           "for a reply larger than the tool's 64 KiB buffer)");
    Text("--config", o.configFile, "FILE", "at start, config.txt is a copy of FILE");
    Text("--pod", o.podCode, "CODE", "at start, the POD code in config.txt is CODE");
    Flag("--keep-pod", o.keepPod,
         "a config.txt written is stored with the POD code the\n"
         "device had (a device that ignores that field: the tool's\n"
         "read-back differs)");

    group_ = kUnitsGroup;
    if (commandLine) {
      // Declared for the command line alone, so a units file cannot name another units file.
      Text("--units", o.unitsFile, "FILE",
           "play the units of FILE, one unit a line: that unit's\n"
           "options over those of the command line (blank-separated\n"
           "words, \"double quotes\" keep blanks; blank lines and\n"
           "lines starting with # are skipped; a relative --config\n"
           "is taken from FILE's folder; options of the port or the\n"
           "process, such as --state, --com, --fast, --received, are\n"
           "refused there). The port is silent for a unit's --gap,\n"
           "then the unit answers until a rule below unplugs it,\n"
           "then comes the next unit's gap; after the last unit,\n"
           "silence for good. E.g. a line\n"
           "  --pod IT001 --number +39333001 --csq 5,0 --unplug-after-vivo 2");
    }
    Number("--gap", o.gapMs, 0, 3600000, "MS",
           "the silence before this unit appears (default 0 for the\n"
           "first unit, 10000 for the others: long enough for a tool\n"
           "to miss two \"vivo\" of 3 s each)");
    Number("--unplug-after-vivo", o.unplugAfterVivo, 1, 1000000, "N",
           "unplug the unit once it has answered N \"vivo\" in a\n"
           "row after any other command (a \"numero\" between them\n"
           "does not break the row): a tool done with a unit polls\n"
           "\"vivo\" until nothing answers, so the unit leaves\n"
           "when the tool is done with it (the rule for tests)");
    Number("--unplug-after-ms", o.unplugAfterMs, 0, 3600000, "MS",
           "unplug it MS milliseconds after it was plugged in");
    // The upper bound 1L << 30 is 1073741824 bytes, the same as for --disconnect-after.
    Number("--unplug-after", o.unplugAfterBodyBytes, 0, 1L << 30, "N",
           "unplug it after N bytes of a file body have arrived (a\n"
           "unit pulled during a write; the file is not stored)");
    // Holds a single rule: a second --unplug-at replaces the first, and one on a unit's line
    // replaces that of the command line.
    Form(
        "--unplug-at", "CMD[:N]", "CMD or CMD:N with N a number from 1 to 1000000",
        ParseCommandCount, [&o](CommandCount rule) { o.unplugAtCommand = std::move(rule); },
        "unplug it as its N-th CMD arrives (default the first),\n"
        "before it is answered: a unit pulled at a given point of\n"
        "the tool's sequence (e.g. config:2, the second read)");

    group_ = kFaultsGroup;
    Flag("--echo", o.echo, "echo every command line (with its CR) before replying");
    Flag("--at-mode", o.startInAtMode, "start in AT mode (the control script not running)");
    Number("--drop-to-at", o.dropToAtAfter, 1, 1000000, "N",
           "fall into AT mode after answering N script-mode commands");
    // These sets only grow. A unit's options start as a copy of the command line's, so a CMD named
    // there stays in the set for that unit, and its own line can only add more.
    AddsTo("--no-reply", "CMD", o.noReply, CommandKey, "never answer CMD");
    AddsTo("--no-reply-once", "CMD", o.noReplyOnce, CommandKey, "ignore CMD the first time only");
    AddsTo("--error", "CMD", o.errorReply, CommandKey, "answer CMD with ERROR");
    AddsTo("--garbage", "CMD", o.garbageReply, CommandKey,
           "answer CMD with 48 bytes of noise and no line end");
    // Kept per command: a second --dribble for the same CMD replaces its interval, while one for
    // another CMD is added. So "--dribble log --dribble LOG:50" leaves one entry, LOG with 50 ms.
    Form(
        "--dribble", "CMD[:MS]", "CMD or CMD:MS with MS a number from 1 to 600000", ParseDribble,
        [&o](CommandMs dribble) { o.dribble.insert_or_assign(dribble.first, dribble.second); },
        "answer CMD with one \".\" every MS milliseconds (default\n"
        "500) and never finish the reply; the next command line\n"
        "stops it");
    Number("--unsolicited", o.unsolicitedMs, 1, 3600000, "MS",
           "while in AT mode, send the unsolicited line \"+CREG: 1\"\n"
           "every MS milliseconds, whatever the tool is waiting for");
    Number("--delay", o.replyDelayMs, 0, 600000, "MS", "wait MS milliseconds before every reply");
    // Also kept per command, the last value winning for each. As 0 is accepted, a unit's line can
    // take back a delay the command line set, with "cops=0" for instance.
    Form(
        "--delay-on", "CMD=MS", "CMD=MS with MS a number of milliseconds up to 600000",
        ParseCommandDelay,
        [&o](CommandMs delay) { o.commandDelayMs.insert_or_assign(delay.first, delay.second); },
        "wait MS milliseconds more before answering CMD (e.g.\n"
        "cops=2000: a slow network query); repeatable");
    if (commandLine) {
      Text("--received", o.receivedFile, "FILE",
           "append every command line that arrives to FILE, one a\n"
           "line without its CR, as soon as it has arrived (before\n"
           "it is answered); file bodies are not written");
      // --fast and --paced write the same field, and each acts as it is met, so their order on the
      // command line decides.
      Action(
          "--fast", [&o] { o.paced = false; },
          "send as fast as the pseudo-terminal takes it, instead of\n"
          "at the device's line speed of 115200 baud (10 bits a\n"
          "byte); for tests of logic rather than timing");
      Action(
          "--paced", [&o] { o.paced = true; }, "send at the line speed (the default)");
    }
    Number("--disconnect-after", o.disconnectAfterBodyBytes, 0, 1L << 30, "N",
           "exit (the device disappears) after N bytes of a file\n"
           "body have arrived");
    Flag("--body-error", o.bodyError, "answer ERROR instead of OK after a file body");
    AddsTo("--store-altered", "NAME", o.storeAltered, ExactName,
           "store file NAME (e.g. config.txt) with the last\n"
           "character of its first line dropped, and still answer OK");
    if (commandLine) {
      Number("--body-timeout", o.bodyTimeoutMs, 1, 600000, "MS",
             "give up a file body after MS ms of silence, ERROR\n"
             "(default 10000)");
      Flag("--exit-with-parent", o.exitWithParent,
           "end as on SIGTERM when the process that started it ends\n"
           "(tests pass it, so a crashed test leaves no simulator)");
      // Thrown as it is met, so that --help before a faulty option still helps.
      Action(
          "-h,--help", [] { throw CLI::CallForHelp(); }, "this text");
    }

    // Set for both scopes, because --no-sms and --sms-sender belong to one unit and may stand on
    // its line, while the network's folder is shared by all and may not.
    group_ = kSmsGroup;
    if (commandLine) {
      Text("--sms-net", o.smsNetDir, "DIR",
           "the SMS network's folder, shared by the modem and the\n"
           "units' processes (created if missing): each unit takes\n"
           "the SMS sent to its --number there and answers them");
    }
    Flag("--no-sms", o.smsOff,
         "the unit's SIM is not on the network: what is sent to\n"
         "it is lost, it never answers");
    Text("--sms-sender", o.smsSender, "NUM",
         "the sender the unit's answers carry (default its --number:\n"
         "with another, a SIM whose number is not the one \"numero\"\n"
         "reports)");

    if (commandLine) {
      group_ = kModemGroup;
      Flag("--modem", o.modem,
           "be a GSM modem on the pseudo-terminal instead of a unit\n"
           "(the device options above do not apply)");
      Text("--modem-number", o.modemNumber, "NUM",
           "the modem's SIM number: its answer to AT+CNUM and the\n"
           "sender of what it sends (default +393409990000)");
      Text("--service-centre", o.serviceCentre, "NUM",
           "the centre AT+CSCA? gives (default +393470000000)");
      Flag("--no-service-centre", o.noServiceCentre,
           "the SIM holds no centre: +CSCA: \"\",129, and a send whose\n"
           "PDU names none gets +CMS ERROR: 330 until AT+CSCA= sets one");
      Number("--registration", o.registration, 0, 5, "STAT",
             "<stat> of +CREG, +CGREG and +CEREG (default 1, home; 5\n"
             "roaming): 0 or 2 is not registered, and a send gets\n"
             "+CMS ERROR: 331");
      Text("--sim-pin", o.simPin, "TEXT",
           "what +CPIN? says (default READY): \"SIM PIN\" or \"SIM PUK\"\n"
           "and every SMS command gets +CMS ERROR: 311 or 316;\n"
           "\"NOT INSERTED\": +CME ERROR: 10, SMS commands 310");
      Flag("--no-own-number", o.noOwnNumber, "AT+CNUM answers OK alone (the SIM does not know it)");
      Number("--net-delay", o.netDelayMs, 0, 600000, "MS",
             "every part takes MS milliseconds to arrive, both ways");
      // Each use appends, here and for --net-lose, --net-duplicate and --net-reorder, so entries
      // keep the order given and a repeated one is kept twice.
      Form(
          "--net-delay-on", "WHO=MS", "WHO=MS with WHO as below and MS up to 600000",
          ParseSelectorDelay,
          [&o](std::pair<std::string, int> delay) { o.netDelayOn.push_back(std::move(delay)); },
          "MS milliseconds more for the parts WHO selects");
      Form(
          "--net-lose", "WHO[:N]", "WHO or WHO:N as below", ParseSelectorText,
          [&o](std::string who) { o.netLose.push_back(std::move(who)); },
          "lose the parts WHO selects (with :N only the N-th part\n"
          "of each message; a message alone is part 1)");
      Form(
          "--net-duplicate", "WHO[:N]", "WHO or WHO:N as below", ParseSelectorText,
          [&o](std::string who) { o.netDuplicate.push_back(std::move(who)); },
          "deliver those parts twice");
      Form(
          "--net-reorder", "WHO", "WHO as below", ParseSelectorText,
          [&o](std::string who) { o.netReorder.push_back(std::move(who)); },
          "hand the parts of each message in parts that WHO\n"
          "selects over last first, once all are in (or 2 s after\n"
          "the first, whole or not)");
      // One refusal at a time: a later --refuse-send replaces both the code and the N of the one
      // before.
      Form(
          "--refuse-send", "CODE[:N]", "CODE or CODE:N with CODE from 0 to 511", ParseRefusal,
          [&o](std::pair<int, int> refusal) { o.refuseSend = refusal; },
          "answer AT+CMGS with +CMS ERROR: CODE (e.g. 42, network\n"
          "congestion), nothing sent; with :N only the N-th send");
      // Unlike --refuse-send this adds up: each --stray appends one message, in the order given.
      // --stored does the same with its own list, through the same parser.
      Form(
          "--stray", "FROM=TEXT", "FROM=TEXT with FROM a number or a name", ParseStray,
          [&o](std::pair<std::string, std::string> stray) { o.stray.push_back(std::move(stray)); },
          "an SMS from FROM (a number, or a name of up to 11\n"
          "letters) with TEXT reaches the modem right after its\n"
          "first send, through the network's faults");
      Form(
          "--stored", "FROM=TEXT", "FROM=TEXT with FROM a number or a name", ParseStray,
          [&o](std::pair<std::string, std::string> sms) { o.stored.push_back(std::move(sms)); },
          "an SMS from FROM with TEXT is in the store, unread, when\n"
          "the modem starts (an old message of someone else's)");
    }

    // Each option is taken as it comes: the last of an option given twice
    // wins (--fast ... --paced), and the first faulty one is the one told.
    for (CLI::Option* option : app_.get_options()) {
      // This loop has to stay after the last declaration, since it reaches only the options that
      // exist by then. An option added below it would have its value stored at the end of the
      // parse, out of turn with the others.
      option->trigger_on_parse();
    }
  }

 private:
  // The application keeps a reference to `target` and converts the text to the field's own type,
  // so no check is made here beyond what that conversion needs. The value's name given replaces
  // the type name CLI11 would show in --help.
  template <class Target>
  CLI::Option* Text(const char* name, Target& target, const char* valueName,
                    const char* description) {
    return Grouped(app_.add_option(name, target, description)->type_name(valueName));
  }

  // The range is tested on the text before CLI11 converts it to Target, so `low` and `high` have
  // to lie within what Target can hold. The error then tells the range and not a failed
  // conversion.
  template <class Target>
  CLI::Option* Number(const char* name, Target& target, long low, long high, const char* valueName,
                      const char* description) {
    return Grouped(app_.add_option(name, target, description)
                       ->type_name(valueName)
                       ->transform(NumberFrom(low, high)));
  }

  // A value of the form `form` that `parse` reads, handed to `store`.
  template <class Parse, class Store>
  CLI::Option* Form(const char* name, const char* valueName, std::string form, Parse parse,
                    Store store, const char* description) {
    // The result of `parse` is dereferenced without a test. That relies on the check below, which
    // CLI11 runs before the callback: a text that `parse` cannot read is refused there and never
    // gets here.
    return Grouped(app_.add_option_function<std::string>(
                           name, [parse, store](const std::string& value) { store(*parse(value)); },
                           description)
                       ->type_name(valueName)
                       ->check(ValueForm(std::move(form), parse)));
  }

  // Repeatable: each one adds its value, as `key` has it, to `target`.
  CLI::Option* AddsTo(const char* name, const char* valueName, std::set<std::string>& target,
                      std::string (*key)(std::string_view), const char* description) {
    // There is no check, so any text is taken, a command the device does not know included. As the
    // target is a set, giving the same value twice changes nothing.
    return Grouped(app_.add_option_function<std::string>(
                           name,
                           [&target, key](const std::string& value) { target.insert(key(value)); },
                           description)
                       ->type_name(valueName));
  }

  // A flag can only switch its field on: the value is forced to true, and no option declared here
  // sets such a field back. What the command line switches on therefore holds for each unit as
  // well.
  CLI::Option* Flag(const char* name, bool& target, const char* description) {
    return Grouped(app_.add_flag(name, target, description)->transform(kFlagValueIgnored));
  }

  // A flag that does `act` when it is met.
  CLI::Option* Action(const char* name, std::function<void()> act, const char* description) {
    // The transform matters here too: CLI11 calls `act` only when the flag's value reads as true,
    // so without it "--fast=0" would be taken and do nothing.
    return Grouped(
        app_.add_flag_callback(name, std::move(act), description)->transform(kFlagValueIgnored));
  }

  // Every helper above ends here, so no option is left in CLI11's own default group, which no help
  // part would print.
  CLI::Option* Grouped(CLI::Option* option) { return option->group(group_); }

  CLI::App& app_;
  std::string group_;
};

// The --help text: prose, each part followed by the option list of its group.
struct HelpPart {
  const char* prose;
  const char* group;  // nullptr: prose alone
};

// Printed in this order, each prose as it stands with its own blank lines. The prose before the
// faults starts with 21 blanks because it carries on the units list printed just above it, in the
// column of the descriptions.
constexpr HelpPart kHelpParts[] = {
    {R"HELP(usage: tavio-sim [OPTIONS]

Simulates a Tavio remote relay controller on a pseudo-terminal, so that the
tool can be run and tested without a device. It serves until it gets SIGTERM
or SIGINT (or a --disconnect-after fault ends it).

Readiness: once the device can be opened, tavio-sim prints one line on
standard output and flushes it:
    ready DEVICE
where DEVICE is the pseudo-terminal's path (e.g. /dev/pts/3). Nothing else is
written to standard output; diagnostics go to standard error.

Where it appears:
)HELP",
     kWhereGroup},
    {R"HELP(
State folder (--state DIR, created if missing; default: a new folder under
$TMPDIR, named on standard error):
  config.txt         the device's configuration file (factory text if missing)
  log.txt            the command log, lines ending in CR LF (a short sample
                     log if missing)
  <name>             every file written with AT#wscript, byte for byte
                     (config.txt included)
  state.txt          mode, relay, input, operator, csq; rewritten on change
                     and read back at start (options override it)
  units.log          "unit N plugged in", "unit N unplugged (why)", a line
                     as each happens
  unitN/             with --units, the state of unit N (from 1): its own
                     config.txt, log.txt, state.txt and files

Protocol: commands end in CR (an LF after it is ignored); reply lines end in
CR LF.
  script mode: vivo, watchdog -> OK; stop -> "--->stop" and AT mode;
    config -> config.txt then OK; log -> the log then OK; azzeralog -> clears
    the log, OK; azzeraconf -> factory config.txt, OK; firmware -> version
    line, OK; numero -> +CNUM: line, OK; check -> "Input=I - Output=O", OK;
    cops -> +COPS: line with the operator in quotes, OK; csq -> "+CSQ: R,B",
    OK; distacco / ripristino -> relay on / off (logged), OK; else ERROR.
  AT mode: AT -> OK; AT#wscript="NAME",N[,1] -> ">>>" (no line end), takes
    exactly N bytes, stores them, OK; AT#execscr -> OK, "--->start" and
    script mode; anything else (vivo included) -> ERROR.

Device values:
)HELP",
     kDeviceGroup},
    {R"HELP(
Units one after another on the one port, as on a bench where a day's units
are plugged in in turn; the port stays, only what answers on it changes:
)HELP",
     kUnitsGroup},
    {R"HELP(                     An unplugged unit takes nothing and sends nothing; the
                     first rule that applies unplugs it; with no rule it
                     stays. Without --units they apply to the one device,
                     silent for good once unplugged.

Behaviour and faults (CMD is a command name, the text before any "=", in
any case: vivo, config, AT, AT#wscript, AT#execscr, ...; repeatable):
)HELP",
     kFaultsGroup},
    {R"HELP(
SMS over the air. The units and the modem meet in the folder of --sms-net
(one tavio-sim a port; give them all the same folder): a part of an SMS is a
file renamed into its recipient's mailbox, DIR/<digits of the number>/. A unit
answers an SMS as its config.txt says: only from a caller of "numeri"
(compared as numbers: 3331234567, 0039333... and +39333... are one), a
command of the four with $POD filled, matched whole, capitals distinguished
unless "case =0"; the reply is the command's "risposta" with $POD, $IN,
$OUT and $ESITO (ESEGUITO) filled; DISTACCO switches the relay on and
RIPRISTINO off, both logged. Give each unit a --number of its own. Each
unit's sms.log tells what it did with each SMS:
)HELP",
     kSmsGroup},
    {R"HELP(
The modem (--modem): an AT modem in PDU mode on its own pseudo-terminal, its
"ready DEVICE" line as a unit's. ATE1 (echo) at start; every reply ends in
OK, ERROR, +CME ERROR or +CMS ERROR (always with its number). It answers AT,
ATE0/1, ATZ, ATI, AT+CMEE, +CPIN?, +CREG/+CGREG/+CEREG (? =n =?), +CSQ, +COPS?,
+CSCA? and =, +CNUM, +CMGF=0 (=1 refused, 303), +CSMS, +CPMS (one store of
50 messages, "SM", also taken as "ME" or "MT"), +CNMI (with <mt> 1 or more, +CMTI: "SM",<index> as a message is
stored), +CSCS, +CGMI, +CGMM, +CGMR, +CGSN, +CIMI, +CMGS=<length> ("> ",
then the PDU and Ctrl-Z; Esc cancels: OK; a PDU that does not read or whose
length differs: 304), +CMGL=<stat> (0 to 4; a listed unread one becomes
read), +CMGR=<index>, +CMGD=<index>[,<flag>] (no such index: 321). What it
sends goes into the network from --modem-number; what comes is stored from
index 1. Its state folder's network.log records every part's fate and
commands.log every command line. WHO selects parts for the faults: "all",
"sent" (what the modem sends), "received" (what it is sent) or a phone
number (what that number sends); the faults apply in that order: lose,
delay, duplicate, reorder.
)HELP",
     kModemGroup},
    {R"HELP(
Exit status: 0 after SIGTERM/SIGINT, 3 after --disconnect-after, 2 on a
usage error, 1 when the pseudo-terminal or the state folder cannot be made.
)HELP",
     nullptr},
};

// Lays --help out from kHelpParts and the options' own descriptions: the
// option and its value's name, then its description from the 22nd column
// (two blanks further when the name reaches it), its further lines there too.
class SimHelpFormatter : public CLI::FormatterBase {
 public:
  // Takes the place of CLI11's own layout; the program name and the mode are ignored. The options
  // are gone through once for each part and keep the order in which they were declared.
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string text;
    for (const HelpPart& part : kHelpParts) {
      text += part.prose;
      if (part.group == nullptr) {
        continue;
      }
      for (const CLI::Option* option : app->get_options()) {
        // Compared by content, as get_group gives a std::string. An option whose group has no
        // entry in kHelpParts is left out without any notice.
        if (option->get_group() == part.group) {
          text += OptionLines(*option);
        }
      }
    }
    return text;
  }

 private:
  // Counts the characters before the description, so the text itself begins in column 22.
  static constexpr std::size_t kDescriptionColumn = 21;

  static std::string OptionLines(const CLI::Option& option) {
    std::string line = "  " + option.get_name();
    // CLI11 joins the descriptions of an option's validators to this name. They are empty here, so
    // a flag has no name at all and its line shows none.
    if (!option.get_type_name().empty()) {
      line += " " + option.get_type_name();
    }
    // "  --com K" has 9 characters and gets 12 blanks. "  --unplug-after-vivo N" has 23, past the
    // column, and gets 2, so only its first description line is shifted.
    line += line.size() < kDescriptionColumn ? std::string(kDescriptionColumn - line.size(), ' ')
                                             : std::string(2, ' ');
    for (const char c : option.get_description()) {
      line += c;
      // Descriptions hold bare line breaks with no indent of their own; each further line is
      // brought to the column here, even when the first line was pushed to the right.
      if (c == '\n') {
        line += std::string(kDescriptionColumn, ' ');
      }
    }
    return line + "\n";
  }
};

// An application whose options, those of `scope`, set `options`.
std::unique_ptr<CLI::App> SimApp(SimOptions& options, OptionScope scope) {
  auto app = std::make_unique<CLI::App>();
  // The declarer is a temporary and may go at once: the callbacks it leaves in the application
  // refer to the fields of `options`, not to the declarer.
  OptionDeclarations(*app).Declare(options, scope);
  app->formatter(std::make_shared<SimHelpFormatter>());
  return app;
}

// "--csq=5,0" gives "--csq". A word without "=" comes back whole, as find then returns npos, and
// so does one with a single dash. The result is a view into `word`.
std::string_view OptionName(std::string_view word) {
  return word.starts_with("--") ? word.substr(0, word.find('=')) : word;
}

// The arguments as CLI11 takes them, last first. "--name=" gives an option
// the empty value, as "--name ''" does: CLI11 would take the next word.
std::vector<std::string> ForCli11(const CLI::App& app, std::span<const std::string> args) {
  std::vector<std::string> reversed;
  for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
    // For an empty word size() - 1 wraps round to the largest count, which substr cuts down to
    // what is there, so the name is empty and the test for "--" fails.
    const std::string name = arg->substr(0, arg->size() - 1);
    const CLI::Option* option = nullptr;
    // True only when the first "=" is also the last character: "--csq=" matches with the name
    // "--csq", while "--csq=5=" does not, its first "=" being at 5 and not at 7.
    if (arg->starts_with("--") && arg->find('=') == name.size()) {
      option = app.get_option_no_throw(name);
    }
    // Only a known option that takes a value is split. A flag such as "--echo=" and an unknown
    // name go on unchanged, the latter to be reported as typed.
    if (option != nullptr && option->get_expected_max() > 0) {
      // The empty value goes in before the name because the list runs backwards: CLI11 reads from
      // the back and so meets the name first, then its value.
      reversed.emplace_back();
      reversed.push_back(name);
    } else {
      reversed.push_back(*arg);
    }
  }
  return reversed;
}

// "--com needs --ports-dir or TAVIO_PORTS_DIR": the first option given
// without one it needs.
std::string UnmetNeed(const CLI::App& app) {
  // Goes through the options in the order of their declaration, not of the command line. Called
  // only after CLI11 has reported an unmet need; the empty string at the end means that none was
  // found.
  for (const CLI::Option* option : app.get_options()) {
    if (option->count() == 0) {
      continue;
    }
    for (const CLI::Option* needed : option->get_needs()) {
      if (needed->count() == 0) {
        std::string text = option->get_name() + " needs " + needed->get_name();
        if (!needed->get_envname().empty()) {
          text += " or " + needed->get_envname();
        }
        return text;
      }
    }
  }
  return {};
}

// Never throws a CLI11 parse error to its caller: help, faults and unknown words are told in the
// result. On a fault `options` holds the values taken before it over those of `base`, so `error`
// and `showHelp` have to be looked at first.
ParsedOptions Parse(std::span<const std::string> args, const SimOptions& base, OptionScope scope) {
  ParsedOptions parsed;
  // Has to come before the parse, which writes only the options that are given; all other fields
  // keep what `base` had.
  parsed.options = base;
  const std::unique_ptr<CLI::App> app = SimApp(parsed.options, scope);
  app->allow_extras();  // unknown words are told below, in tavio-sim's words
  std::vector<std::string> reversed = ForCli11(*app, args);
  // All the exceptions below derive from CLI::ParseError, so its handler has to stay last: placed
  // higher, it would catch the others and their own wording would be lost.
  try {
    app->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    parsed.showHelp = true;
  } catch (const CLI::ArgumentMismatch&) {
    // Only a value option at the very end is short of its value.
    parsed.error = "option " + std::string(OptionName(args.back())) + " needs a value";
  } catch (const CLI::ValidationError& error) {
    // CLI11 starts this message with the option's name, so the whole reads like: option --com:
    // '40' is not a number from 1 to 32.
    parsed.error = std::string("option ") + error.what();
  } catch (const CLI::RequiresError&) {
    parsed.error = UnmetNeed(*app);
    parsed.suggestHelp = false;
  } catch (const CLI::ParseError& error) {
    parsed.error = error.what();
  }
  // The parse goes from first to last and stops at a fault, so an unknown
  // word it has set aside came before whatever stopped it.
  if (const std::vector<std::string> unknown = app->remaining(); !unknown.empty()) {
    // "foo --help" therefore reports foo and shows no help, whereas "--help foo" shows the help,
    // because the parse ended before it came to foo.
    parsed.showHelp = false;
    parsed.error = "unknown option '" + unknown.front() + "'";
    parsed.suggestHelp = true;
  }
  return parsed;
}

}  // namespace

const std::vector<int>& DefaultCsqWalk() {
  // Good, then fading through every band to nothing and a dropout, then back.
  static const std::vector<int> walk = {
      18, 19, 21, 22, 24, 25, 24, 23, 21, 20, 19, 17, 16, 16, 15, 13, 12, 11, 10, 10,
      9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  99, 99, 99, 1,  3,  5,  6,  8,  9,  11,
      12, 14, 15, 16, 17, 19, 20, 22, 23, 21, 19, 18, 17, 18, 99, 17, 16, 17, 18, 17,
  };
  // The walk has 60 values, each from 0 to 99 as --csq-values asks. It ends on 17, next to the 18
  // it starts with, so the repeat makes no jump. At --csq-vary 1000 one round takes a minute. The
  // vector is static, so the reference stays valid.
  return walk;
}

std::string CommandKey(std::string_view name) {
  // Cuts off the arguments, so that AT#wscript="a.txt",5 and at#wscript have the same key,
  // AT#WSCRIPT. Whatever is looked up in the command sets and maps filled here has to be made into
  // a key this way as well.
  std::string key(name.substr(0, name.find('=')));
  // The parameter is an unsigned char because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return key;
}

ParsedOptions ParseSimOptions(std::span<const std::string> args) {
  return Parse(args, {}, OptionScope::kCommandLine);
}

ParsedOptions ParseUnitOptions(std::span<const std::string> words, const SimOptions& common) {
  // The options of the command line that a unit's line does not declare.
  SimOptions unused;
  // Both applications are only asked for names and never parse, so they can share the one `unused`
  // object.
  const std::unique_ptr<CLI::App> commandLine = SimApp(unused, OptionScope::kCommandLine);
  const std::unique_ptr<CLI::App> unitLine = SimApp(unused, OptionScope::kUnitLine);
  for (const std::string& word : words) {
    const std::string name(OptionName(word));
    // "--com=3" is known on the command line but not on a unit's line, so it is refused here by
    // name. A misspelt option is known to neither and goes on to Parse, which calls it unknown. A
    // value such as "-5" is no option's name and passes too.
    if (word.starts_with('-') && commandLine->get_option_no_throw(name) != nullptr &&
        unitLine->get_option_no_throw(name) == nullptr) {
      ParsedOptions refused;
      refused.error = "option " + name + " is one of the command line, not of a unit";
      return refused;
    }
  }
  // A unit's own values start from the command line's, not from the unit before.
  return Parse(words, common, OptionScope::kUnitLine);
}

std::string SimHelpText() {
  SimOptions unused;
  // Built for the command line, the scope that declares every option, so the text covers the unit
  // options as well. Nothing is parsed; only names and descriptions are read.
  return SimApp(unused, OptionScope::kCommandLine)->help();
}

// In order of declaration and without values. Options that --help does not list, such as --state,
// are included, as the names come from the application and not from the help parts.
std::vector<std::string> SimOptionNames() {
  SimOptions unused;
  const std::unique_ptr<CLI::App> app = SimApp(unused, OptionScope::kCommandLine);
  std::vector<std::string> names;
  for (const CLI::Option* option : app->get_options()) {
    names.push_back(option->get_name());
  }
  return names;
}

}  // namespace tavio::sim
