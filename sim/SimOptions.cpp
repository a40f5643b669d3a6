#include "sim/SimOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace tavio::sim {

namespace {

bool ParseNumber(std::string_view text, long low, long high, long& value) {
  long parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) {
    return false;
  }
  value = parsed;
  return true;
}

// "18,20,99": numbers from 0 to 99, at least one.
bool ParseCsqValues(std::string_view text, std::vector<int>& values) {
  std::vector<int> parsed;
  while (true) {
    const auto comma = text.find(',');
    long value = 0;
    if (!ParseNumber(text.substr(0, comma), 0, 99, value)) {
      return false;
    }
    parsed.push_back(static_cast<int>(value));
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  values = std::move(parsed);
  return true;
}

// "CMD" or "CMD:MS" of --dribble.
bool ParseDribble(std::string_view text, std::map<std::string, int>& dribble) {
  const auto colon = text.find(':');
  long interval = kDefaultDribbleMs;
  if (text.substr(0, colon).empty() ||
      (colon != std::string_view::npos &&
       !ParseNumber(text.substr(colon + 1), 1, 600000, interval))) {
    return false;
  }
  dribble[CommandKey(text.substr(0, colon))] = static_cast<int>(interval);
  return true;
}

// "cops=2000": a command name, then after the last "=" a number of milliseconds.
bool ParseCommandDelay(std::string_view text, std::map<std::string, int>& delays) {
  const auto eq = text.rfind('=');
  long ms = 0;
  if (eq == std::string_view::npos || eq == 0 || !ParseNumber(text.substr(eq + 1), 0, 600000, ms)) {
    return false;
  }
  delays[CommandKey(text.substr(0, eq))] = static_cast<int>(ms);
  return true;
}

}  // namespace

const std::vector<int>& DefaultCsqWalk() {
  // Good, then fading through every band to nothing and a dropout, then back.
  static const std::vector<int> walk = {
      18, 19, 21, 22, 24, 25, 24, 23, 21, 20, 19, 17, 16, 16, 15, 13, 12, 11, 10, 10,
      9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  99, 99, 99, 1,  3,  5,  6,  8,  9,  11,
      12, 14, 15, 16, 17, 19, 20, 22, 23, 21, 19, 18, 17, 18, 99, 17, 16, 17, 18, 17,
  };
  return walk;
}

std::string CommandKey(std::string_view name) {
  std::string key(name.substr(0, name.find('=')));
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return key;
}

ParsedOptions ParseSimOptions(std::span<const std::string> args, const SimOptions& base) {
  ParsedOptions parsed;
  parsed.options = base;
  SimOptions& o = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool hasInlineValue = false;
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      hasInlineValue = true;
    }
    // Takes the option's value from "--name=value" or the next argument.
    auto takeValue = [&]() -> bool {
      if (hasInlineValue) {
        return true;
      }
      if (i + 1 >= args.size()) {
        parsed.error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    auto takeNumber = [&](long low, long high, auto& target) -> bool {
      long number = 0;
      if (!takeValue()) {
        return false;
      }
      if (!ParseNumber(value, low, high, number)) {
        parsed.error = "option " + name + ": '" + value + "' is not a number from " +
                       std::to_string(low) + " to " + std::to_string(high);
        return false;
      }
      target = static_cast<std::remove_reference_t<decltype(target)>>(number);
      return true;
    };
    auto takeText = [&](auto& target) -> bool {
      if (!takeValue()) {
        return false;
      }
      target = value;
      return true;
    };
    auto takeKey = [&](std::set<std::string>& target) -> bool {
      if (!takeValue()) {
        return false;
      }
      target.insert(CommandKey(value));
      return true;
    };

    bool ok = true;
    if (name == "--help" || name == "-h") {
      parsed.showHelp = true;
    } else if (name == "--state") {
      ok = takeText(o.stateDir);
    } else if (name == "--ports-dir") {
      ok = takeText(o.portsDir);
    } else if (name == "--com") {
      ok = takeNumber(1, 32, o.comPort);
    } else if (name == "--link") {
      ok = takeText(o.linkPath);
    } else if (name == "--echo") {
      o.echo = true;
    } else if (name == "--exit-with-parent") {
      o.exitWithParent = true;
    } else if (name == "--at-mode") {
      o.startInAtMode = true;
    } else if (name == "--paced") {
      o.paced = true;
    } else if (name == "--fast") {
      o.paced = false;
    } else if (name == "--delay") {
      ok = takeNumber(0, 600000, o.replyDelayMs);
    } else if (name == "--delay-on") {
      ok = takeValue() && ParseCommandDelay(value, o.commandDelayMs);
      if (!ok && parsed.error.empty()) {
        parsed.error = "option --delay-on: '" + value +
                       "' is not CMD=MS with MS a number of milliseconds up to 600000";
      }
    } else if (name == "--received") {
      ok = takeText(o.receivedFile);
    } else if (name == "--body-timeout") {
      ok = takeNumber(1, 600000, o.bodyTimeoutMs);
    } else if (name == "--disconnect-after") {
      ok = takeNumber(0, 1L << 30, o.disconnectAfterBodyBytes);
    } else if (name == "--body-error") {
      o.bodyError = true;
    } else if (name == "--drop-to-at") {
      ok = takeNumber(1, 1000000, o.dropToAtAfter);
    } else if (name == "--log-bytes") {
      ok = takeNumber(0, 16L << 20, o.logBytes);
    } else if (name == "--no-reply") {
      ok = takeKey(o.noReply);
    } else if (name == "--no-reply-once") {
      ok = takeKey(o.noReplyOnce);
    } else if (name == "--error") {
      ok = takeKey(o.errorReply);
    } else if (name == "--garbage") {
      ok = takeKey(o.garbageReply);
    } else if (name == "--dribble") {
      ok = takeValue() && ParseDribble(value, o.dribble);
      if (!ok && parsed.error.empty()) {
        parsed.error = "option --dribble: '" + value +
                       "' is not CMD or CMD:MS with MS a number from 1 to 600000";
      }
    } else if (name == "--unsolicited") {
      ok = takeNumber(1, 3600000, o.unsolicitedMs);
    } else if (name == "--store-altered") {
      ok = takeValue();
      if (ok) {
        o.storeAltered.insert(value);
      }
    } else if (name == "--input") {
      int v = 0;
      ok = takeNumber(-1000, 1000, v);
      o.input = v;
    } else if (name == "--output") {
      int v = 0;
      ok = takeNumber(-1000, 1000, v);
      o.output = v;
    } else if (name == "--operator") {
      ok = takeText(o.operatorName.emplace());
    } else if (name == "--csq") {
      ok = takeText(o.csq.emplace());
    } else if (name == "--csq-vary") {
      ok = takeNumber(0, 3600000, o.csqVaryMs);
    } else if (name == "--csq-values") {
      ok = takeValue() && ParseCsqValues(value, o.csqWalk);
      if (!ok && parsed.error.empty()) {
        parsed.error = "option --csq-values: '" + value +
                       "' is not a comma-separated list of numbers from 0 to 99";
      }
    } else if (name == "--firmware") {
      ok = takeText(o.firmware.emplace());
    } else if (name == "--firmware-after-update") {
      ok = takeText(o.firmwareAfterUpdate.emplace());
    } else if (name == "--number") {
      ok = takeText(o.number.emplace());
    } else if (name == "--config") {
      ok = takeText(o.configFile);
    } else if (name == "--pod") {
      ok = takeText(o.podCode.emplace());
    } else if (name == "--keep-pod") {
      o.keepPod = true;
    } else if (name == "--units") {
      ok = takeText(o.unitsFile);
    } else if (name == "--unplug-after") {
      ok = takeNumber(0, 1L << 30, o.unplugAfterBodyBytes);
    } else if (name == "--unplug-after-vivo") {
      ok = takeNumber(1, 1000000, o.unplugAfterVivo);
    } else if (name == "--unplug-after-ms") {
      ok = takeNumber(0, 3600000, o.unplugAfterMs);
    } else if (name == "--gap") {
      int v = 0;
      ok = takeNumber(0, 3600000, v);
      o.gapMs = v;
    } else {
      parsed.error = "unknown option '" + args[i] + "'";
      ok = false;
    }
    if (!ok) {
      return parsed;
    }
  }
  return parsed;
}

const char* SimHelpText() {
  return R"HELP(usage: tavio-sim [OPTIONS]

Simulates a Tavio remote relay controller on a pseudo-terminal, so that the
tool can be run and tested without a device. It serves until it gets SIGTERM
or SIGINT (or a --disconnect-after fault ends it).

Readiness: once the device can be opened, tavio-sim prints one line on
standard output and flushes it:
    ready DEVICE
where DEVICE is the pseudo-terminal's path (e.g. /dev/pts/3). Nothing else is
written to standard output; diagnostics go to standard error.

Where it appears:
  --com K            register as COMK: a link comK to DEVICE in the ports
                     folder (replaced if present; removed on exit)
  --ports-dir DIR    the ports folder (default: $TAVIO_PORTS_DIR)
  --link PATH        also make the symlink PATH to DEVICE (removed on exit)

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
  --input N          digital input (default 1)
  --output N         relay output (default 0)
  --operator NAME    operator name in the cops reply (default "Rete Demo")
  --csq R,B          signal quality (default 18,0)
  --csq-vary MS      vary the signal: every MS milliseconds the rssi R takes
                     the next value of a repeating walk (0: at every csq
                     command); B stays as --csq sets it, and state.txt keeps
                     the --csq value
  --csq-values LIST  the walk, comma-separated values from 0 to 99 (default:
                     a walk through every level with short spells of 99)
  --firmware TEXT    firmware version line (default "Tavio FW 1.11 (sim)")
  --firmware-after-update TEXT  the version line once a whole firmware update
                     has been stored (its last file, unit_run.pyo, written)
  --number NUM       SIM number in the numero reply (default +393330000000)
  --log-bytes N      at start, make the log at least N bytes long (e.g. 70000
                     for a reply larger than the tool's 64 KiB buffer)
  --config FILE      at start, config.txt is a copy of FILE
  --pod CODE         at start, the POD code in config.txt is CODE
  --keep-pod         a config.txt written is stored with the POD code the
                     device had (a device that ignores that field: the tool's
                     read-back differs)

Units one after another on the one port, as on a bench where a day's units
are plugged in in turn; the port stays, only what answers on it changes:
  --units FILE       play the units of FILE, one unit a line: that unit's
                     options over those of the command line (blank-separated
                     words, "double quotes" keep blanks; blank lines and
                     lines starting with # are skipped; a relative --config
                     is taken from FILE's folder; options of the port or the
                     process, such as --state, --com, --fast, --received, are
                     refused there). The port is silent for a unit's --gap,
                     then the unit answers until a rule below unplugs it,
                     then comes the next unit's gap; after the last unit,
                     silence for good. E.g. a line
                       --pod IT001 --number +39333001 --csq 5,0 --unplug-after-vivo 2
  --gap MS           the silence before this unit appears (default 0 for the
                     first unit, 10000 for the others: long enough for a tool
                     to miss two "vivo" of 3 s each)
  --unplug-after-vivo N  unplug the unit once it has answered N "vivo" in a
                     row after any other command: a tool done with a unit
                     polls "vivo" until nothing answers, so the unit leaves
                     when the tool is done with it (the rule for tests)
  --unplug-after-ms MS  unplug it MS milliseconds after it was plugged in
  --unplug-after N   unplug it after N bytes of a file body have arrived (a
                     unit pulled during a write; the file is not stored)
                     An unplugged unit takes nothing and sends nothing; the
                     first rule that applies unplugs it; with no rule it
                     stays. Without --units they apply to the one device,
                     silent for good once unplugged.

Behaviour and faults (CMD is a command name, the text before any "=", in
any case: vivo, config, AT, AT#wscript, AT#execscr, ...; repeatable):
  --echo             echo every command line (with its CR) before replying
  --at-mode          start in AT mode (the control script not running)
  --drop-to-at N     fall into AT mode after answering N script-mode commands
  --no-reply CMD     never answer CMD
  --no-reply-once CMD  ignore CMD the first time only
  --error CMD        answer CMD with ERROR
  --garbage CMD      answer CMD with 48 bytes of noise and no line end
  --dribble CMD[:MS] answer CMD with one "." every MS milliseconds (default
                     500) and never finish the reply; the next command line
                     stops it
  --unsolicited MS   while in AT mode, send the unsolicited line "+CREG: 1"
                     every MS milliseconds, whatever the tool is waiting for
  --delay MS         wait MS milliseconds before every reply
  --delay-on CMD=MS  wait MS milliseconds more before answering CMD (e.g.
                     cops=2000: a slow network query); repeatable
  --received FILE    append every command line that arrives to FILE, one a
                     line without its CR, as soon as it has arrived (before
                     it is answered); file bodies are not written
  --fast             send as fast as the pseudo-terminal takes it, instead of
                     at the device's line speed of 115200 baud (10 bits a
                     byte); for tests of logic rather than timing
  --paced            send at the line speed (the default)
  --disconnect-after N  exit (the device disappears) after N bytes of a file
                     body have arrived
  --body-error       answer ERROR instead of OK after a file body
  --store-altered NAME  store file NAME (e.g. config.txt) with the last
                     character of its first line dropped, and still answer OK
  --body-timeout MS  give up a file body after MS ms of silence, ERROR
                     (default 10000)
  --exit-with-parent end as on SIGTERM when the process that started it ends
                     (tests pass it, so a crashed test leaves no simulator)
  --help             this text

Exit status: 0 after SIGTERM/SIGINT, 3 after --disconnect-after, 2 on a
usage error, 1 when the pseudo-terminal or the state folder cannot be made.
)HELP";
}

}  // namespace tavio::sim
