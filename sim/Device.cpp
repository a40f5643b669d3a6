/*
 * Plays the module's end of the serial line: bytes go in through Receive, and the outputs to send
 * back come out with their delays. Receive gathers lines, HandleLine and Answer apply the test
 * rules and pick the script or AT reply, and an accepted AT#wscript diverts the bytes that follow
 * into a file body until its size is reached. Due and NextDue cover what is sent as time passes,
 * so the caller has to ask them between reads. The mode, the relay and the stored files live in
 * the shared DeviceState.
 */
#include "sim/Device.h"

#include <algorithm>
#include <charconv>

namespace tavio::sim {

namespace {

constexpr std::string_view kOk = "OK\r\n";
constexpr std::string_view kError = "ERROR\r\n";
constexpr long kMaxBody = 16L << 20;

std::string Line(std::string_view text) {
  return std::string(text) + "\r\n";
}

// Noise with no line end and no prompt in it, so that it never completes a reply.
std::string Garbage() {
  std::string noise;
  // The seed is fixed, so each call gives the same 48 characters and a test sees the same noise at
  // each run.
  unsigned seed = 0x2545F491u;
  while (noise.size() < 48) {
    seed = seed * 1103515245u + 12345u;
    const char c = static_cast<char>(0x20 + (seed >> 16) % 0xE0);
    if (c != '\r' && c != '\n' && c != '>') {
      noise += c;
    }
  }
  return noise;
}

// The digits of the SIM's number, the last `count` of them, zeros before
// when it has fewer.
std::string LastDigits(std::string_view number, std::size_t count) {
  std::string digits;
  for (const char c : number) {
    if (c >= '0' && c <= '9') {
      digits += c;
    }
  }
  if (digits.size() >= count) {
    return digits.substr(digits.size() - count);
  }
  return std::string(count - digits.size(), '0') + digits;
}

// The module's IMEI: "35" and the last 12 digits of the SIM's number (so
// each unit of a bench has its own), then the Luhn check digit.
std::string ModuleImei(std::string_view simNumber) {
  std::string imei = "35" + LastDigits(simNumber, 12);
  int sum = 0;
  for (std::size_t i = 0; i < imei.size(); ++i) {
    // From the right, the check digit's neighbour first: every other digit doubled.
    int digit = imei[imei.size() - 1 - i] - '0';
    if (i % 2 == 0) {
      digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
    }
    sum += digit;
  }
  // For the number +393330000000 the digits 35393330000000 sum to 28 after the doubling, so the
  // check digit is 2. The outer % 10 turns the 10 of an exact multiple into 0.
  return imei + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The SIM's IMSI: an Italian network (222 01) and a subscriber from its number.
std::string SimImsi(std::string_view simNumber) {
  return "22201" + LastDigits(simNumber, 10);
}

}  // namespace

// The options and the state are held by reference and must outlive the device. Members are
// initialised in the order the class declares them, so now_ has to stay declared before start_,
// and start_ before unsolicitedNext_. The one-time silences are copied because Answer removes them
// as they are used.
Device::Device(const SimOptions& options, DeviceState& state, Now now)
    : options_(options),
      state_(state),
      noReplyOnce_(options.noReplyOnce),
      now_(std::move(now)),
      start_(now_()),
      unsolicitedNext_(start_ + std::chrono::milliseconds(options.unsolicitedMs)) {}

std::string Device::SignalQuality() {
  // A negative setting keeps the stored value, zero moves one step along the walk per csq command,
  // and a positive one moves by elapsed time: at 500 ms a step, 1200 ms after the start give step
  // 2.
  if (options_.csqVaryMs < 0) {
    return state_.csq;
  }
  const std::vector<int>& walk = options_.csqWalk.empty() ? DefaultCsqWalk() : options_.csqWalk;
  long step = csqCommands_++;
  if (options_.csqVaryMs > 0) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now_() - start_);
    step = static_cast<long>(elapsed.count() / options_.csqVaryMs);
  }
  const std::size_t index = static_cast<std::size_t>(step) % walk.size();
  const auto comma = state_.csq.find(',');
  return std::to_string(walk[index]) +
         (comma == std::string::npos ? std::string() : state_.csq.substr(comma));
}

std::vector<Output> Device::Receive(std::string_view bytes) {
  std::vector<Output> out;
  if (Unplugged()) {
    return out;
  }
  const bool wasInAtMode = state_.atMode;
  // A rule may fire in the middle of a chunk, and the bytes after that point are dropped. The
  // --unplug-after-ms deadline is tested on entry, so here it takes effect with the next call.
  while (!bytes.empty() && !disconnected_ && !unpluggedAt_) {
    if (InBody()) {
      TakeBody(bytes, out);
      continue;
    }
    const char c = bytes.front();
    bytes.remove_prefix(1);
    // skipLf_ outlives the call, so CR LF counts as one line end even when the two arrive in
    // separate chunks. A lone LF ends a line too.
    if (c == '\n' && skipLf_) {
      skipLf_ = false;
      continue;
    }
    skipLf_ = c == '\r';
    if (c == '\r' || c == '\n') {
      const std::string line = std::move(line_);
      line_.clear();
      HandleLine(line, out);
    } else if (line_.size() < 4096) {
      // Characters past the 4096th are dropped, and the shortened line is still handled at its
      // end.
      line_ += c;
    }
  }
  if (!wasInAtMode || !state_.atMode) {
    // The module reports itself once it has been in AT mode a while.
    unsolicitedNext_ = now_() + std::chrono::milliseconds(options_.unsolicitedMs);
  }
  for (Output& output : out) {
    // Added on top of a per-command delay set in HandleLine: 300 ms there and 50 ms here make 350.
    if (output.isReply) {
      output.delayMs += options_.replyDelayMs;
    }
  }
  return out;
}

std::optional<std::chrono::steady_clock::time_point> Device::UnplugTime() const {
  if (options_.unplugAfterMs < 0) {
    return std::nullopt;
  }
  return start_ + std::chrono::milliseconds(options_.unplugAfterMs);
}

std::optional<std::chrono::steady_clock::time_point> Device::UnpluggedAt() const {
  if (unpluggedAt_) {
    return unpluggedAt_;
  }
  if (const auto time = UnplugTime(); time && now_() >= *time) {
    return time;
  }
  return std::nullopt;
}

std::string Device::UnplugReason() const {
  if (unpluggedAt_) {
    return unplugReason_;
  }
  return Unplugged() ? "after " + std::to_string(options_.unplugAfterMs) + " ms" : std::string();
}

void Device::Unplug(std::string reason) {
  unpluggedAt_ = now_();
  unplugReason_ = std::move(reason);
  dribbleNext_.reset();
}

// With a limit of 2, take vivo, config, vivo, numero, vivo. The first comes before any other
// command and is not counted, numero is passed over, and the last one unplugs the unit once its
// reply is already queued.
void Device::CountForUnplug(std::string_view line) {
  // A tool waiting for the unit to go may ask who answers: reading the SIM
  // number between the polls neither counts nor breaks the row.
  if (CommandKey(line) == "NUMERO") {
    return;
  }
  if (CommandKey(line) != "VIVO") {
    servedOtherThanVivo_ = true;
    vivoInARow_ = 0;
    return;
  }
  // The tool is done with the unit and asks whether it is still there.
  if (servedOtherThanVivo_ && options_.unplugAfterVivo > 0 &&
      ++vivoInARow_ >= options_.unplugAfterVivo) {
    Unplug("after " + std::to_string(vivoInARow_) + " vivo");
  }
}

bool Device::UnplugsAt(std::string_view line) {
  // The short-circuit lets the counter grow only when the command matches. With config and 2, the
  // first config is answered and the second unplugs the unit without an answer.
  if (!options_.unplugAtCommand || CommandKey(line) != options_.unplugAtCommand->first ||
      ++unplugAtSeen_ != options_.unplugAtCommand->second) {
    return false;
  }
  Unplug("at " + options_.unplugAtCommand->first + " #" + std::to_string(unplugAtSeen_));
  return true;
}

std::optional<std::chrono::steady_clock::time_point> Device::NextDue() const {
  if (Unplugged()) {
    return std::nullopt;
  }
  std::optional<std::chrono::steady_clock::time_point> next = dribbleNext_;
  if (options_.unsolicitedMs > 0 && state_.atMode && (!next || unsolicitedNext_ < *next)) {
    next = unsolicitedNext_;
  }
  return next;
}

std::vector<Output> Device::Due() {
  std::vector<Output> out;
  if (Unplugged()) {
    return out;
  }
  const auto now = now_();
  if (dribbleNext_ && now >= *dribbleNext_) {
    out.push_back({".", false});
    // Timed from now rather than from the missed moment, so a late call sends one byte and not a
    // burst.
    dribbleNext_ = now + dribbleEvery_;
  }
  if (options_.unsolicitedMs > 0 && state_.atMode && now >= unsolicitedNext_) {
    out.push_back({Line("+CREG: 1"), false});
    unsolicitedNext_ = now + std::chrono::milliseconds(options_.unsolicitedMs);
  }
  return out;
}

// The recorder runs first, so a command the unit is unplugged at is still recorded. UnplugsAt
// comes before the answer and suppresses it, while CountForUnplug comes after, so the vivo that
// reaches the limit gets its reply.
void Device::HandleLine(std::string_view line, std::vector<Output>& out) {
  if (line.empty()) {
    return;
  }
  if (recorder_) {
    recorder_(line);
  }
  if (UnplugsAt(line)) {
    return;
  }
  const std::size_t first = out.size();
  Answer(line, out);
  if (const auto delay = options_.commandDelayMs.find(CommandKey(line));
      delay != options_.commandDelayMs.end()) {
    for (std::size_t i = first; i < out.size(); ++i) {
      if (out[i].isReply) {
        out[i].delayMs = delay->second;
      }
    }
  }
  CountForUnplug(line);
}

// The forced outcomes are tried in the order silence, error, noise, dribble, and each returns
// before the command runs: a stop met with a forced ERROR leaves the mode as it was. They do not
// add to scriptCommands_ either.
void Device::Answer(std::string_view line, std::vector<Output>& out) {
  if (options_.echo) {
    out.push_back({std::string(line) + "\r", false});
  }
  dribbleNext_.reset();  // a new command ends a reply being dribbled
  const std::string key = CommandKey(line);
  if (noReplyOnce_.erase(key) > 0 || options_.noReply.contains(key)) {
    return;
  }
  if (options_.errorReply.contains(key)) {
    out.push_back({std::string(kError)});
    return;
  }
  if (options_.garbageReply.contains(key)) {
    out.push_back({Garbage()});
    return;
  }
  if (const auto dribble = options_.dribble.find(key); dribble != options_.dribble.end()) {
    dribbleNext_ = now_();
    dribbleEvery_ = std::chrono::milliseconds(dribble->second);
    return;
  }
  if (state_.atMode) {
    out.push_back({AtReply(line)});
    // A file of size 0 brings no bytes, and Receive calls TakeBody only while it has some, so the
    // empty body is completed here, right after the prompt.
    if (InBody() && bodyRemaining_ == 0) {
      std::string_view none;
      TakeBody(none, out);
    }
    return;
  }
  out.push_back({ScriptReply(line)});
  ++scriptCommands_;
  // The command that reaches the count still gets its script reply: with a count of 3, the fourth
  // line is the first one read as AT. dropped_ stops this from happening again after AT#execscr.
  if (!dropped_ && options_.dropToAtAfter > 0 && scriptCommands_ >= options_.dropToAtAfter) {
    dropped_ = true;
    state_.atMode = true;
    SaveState();
  }
}

std::string Device::ScriptReply(std::string_view line) {
  if (line == "vivo" || line == "watchdog") {
    return std::string(kOk);
  }
  if (line == "stop") {
    state_.atMode = true;
    SaveState();
    return Line("--->stop");
  }
  if (line == "config") {
    std::string text = state_.Config();
    // Puts OK on a line of its own when the stored text lacks a final CR LF; the file is not
    // changed.
    if (!text.empty() && !text.ends_with("\r\n")) {
      text += "\r\n";
    }
    return text + std::string(kOk);
  }
  if (line == "log") {
    return state_.Log() + std::string(kOk);
  }
  if (line == "azzeralog") {
    state_.ClearLog();
    return std::string(kOk);
  }
  if (line == "azzeraconf") {
    state_.RestoreFactoryConfig();
    return std::string(kOk);
  }
  if (line == "firmware") {
    return Line(state_.firmware) + std::string(kOk);
  }
  if (line == "numero") {
    return Line("+CNUM: \"\",\"" + state_.number + "\",145") + std::string(kOk);
  }
  if (line == "check") {
    return Line("Input=" + std::to_string(state_.input) +
                " - Output=" + std::to_string(state_.relay)) +
           std::string(kOk);
  }
  if (line == "cops") {
    return Line("+COPS: 0,0,\"" + state_.operatorName + "\"") + std::string(kOk);
  }
  if (line == "csq") {
    return Line("+CSQ: " + SignalQuality()) + std::string(kOk);
  }
  if (line == "distacco" || line == "ripristino") {
    const bool disconnect = line == "distacco";
    state_.relay = disconnect ? 1 : 0;
    SaveState();
    state_.AppendLog(std::string(disconnect ? "DISTACCO" : "RIPRISTINO") + " da seriale - Input=" +
                     std::to_string(state_.input) + " - Output=" + std::to_string(state_.relay));
    return std::string(kOk);
  }
  return std::string(kError);
}

std::string Device::AtReply(std::string_view line) {
  const std::string key = CommandKey(line);
  if (key == "AT") {
    return std::string(kOk);
  }
  if (key == "AT#EXECSCR" && line.size() == key.size()) {
    state_.atMode = false;
    SaveState();
    return std::string(kOk) + Line("--->start");
  }
  if (key == "AT#WSCRIPT" && line.size() > key.size()) {
    return StartBody(line.substr(key.size() + 1));
  }
  // The module's identity, as 3GPP TS 27.007 answers it: the text, then OK.
  if (key == "AT+CGSN" && line.size() == key.size()) {
    return "\r\n" + Line(ModuleImei(state_.number)) + "\r\n" + std::string(kOk);
  }
  if (key == "AT+CIMI" && line.size() == key.size()) {
    return "\r\n" + Line(SimImsi(state_.number)) + "\r\n" + std::string(kOk);
  }
  return std::string(kError);
}

// A device that keeps something other than what it was sent: the first
// line loses its last character.
void Device::AlterFirstLine(std::string& body) {
  const std::size_t end = body.find_first_of("\r\n");
  const std::size_t last = end == std::string::npos ? body.size() : end;
  // An empty first line leaves last at 0; the text then stays as it is, and last - 1 cannot wrap.
  if (last > 0) {
    body.erase(last - 1, 1);
  }
}

// Arguments of AT#wscript: "NAME",N with an optional ",1".
std::string Device::StartBody(std::string_view arguments) {
  if (!arguments.starts_with('"')) {
    return std::string(kError);
  }
  const auto close = arguments.find('"', 1);
  if (close == std::string_view::npos || arguments.substr(close + 1, 1) != ",") {
    return std::string(kError);
  }
  const std::string_view name = arguments.substr(1, close - 1);
  std::string_view rest = arguments.substr(close + 2);
  long size = -1;
  // size stays -1 when no digits are found, and a number too large for long comes back as an
  // error, so both are refused below. The text after the digits must be one of the accepted
  // endings.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), size);
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  const bool optionOk = rest.empty() || rest == ",1" || rest == ",0";
  if (error != std::errc() || size < 0 || size > kMaxBody || !optionOk || !IsPlainFileName(name)) {
    return std::string(kError);
  }
  // From here InBody() holds and Receive passes raw bytes on, so line ends within the file are
  // kept. If the command ended in CR LF, that LF is the first byte of the body.
  bodyName_ = name;
  bodyRemaining_ = size;
  skipLf_ = false;  // the body starts right after the command's CR
  bodyReceived_ = 0;
  body_.clear();
  return ">>>";
}

void Device::TakeBody(std::string_view& bytes, std::vector<Output>& out) {
  std::size_t take = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(bodyRemaining_));
  // --disconnect-after: the device vanishes; --unplug-after: it goes silent.
  // Whichever comes first ends the body.
  const long disconnectAt = options_.disconnectAfterBodyBytes;
  const long unplugAt = options_.unplugAfterBodyBytes;
  const bool unplugFirst = unplugAt >= 0 && (disconnectAt < 0 || unplugAt < disconnectAt);
  const long limit = unplugFirst ? unplugAt : disconnectAt;
  // Limits count within one body. With a limit of 40, 30 bytes already in and 20 arriving, 10 are
  // taken and the rule fires. A limit equal to the body's size fires too, and the body is lost
  // though all of it came. When both limits are equal, the disconnection wins.
  if (limit >= 0 && static_cast<long>(take) >= limit - bodyReceived_) {
    take = static_cast<std::size_t>(std::max(limit - bodyReceived_, 0L));
    if (unplugFirst) {
      Unplug("after " + std::to_string(limit) + " bytes of " + bodyName_);
    } else {
      disconnected_ = true;
    }
  }
  body_.append(bytes.substr(0, take));
  bytes.remove_prefix(take);
  bodyReceived_ += static_cast<long>(take);
  bodyRemaining_ -= static_cast<long>(take);
  if (disconnected_ || unpluggedAt_) {
    bodyRemaining_ = -1;  // what came of the body is lost with the unit
    body_.clear();
    return;
  }
  if (bodyRemaining_ > 0) {
    return;
  }
  bodyRemaining_ = -1;
  if (options_.bodyError) {
    out.push_back({std::string(kError)});
    return;
  }
  if (options_.storeAltered.contains(bodyName_)) {
    AlterFirstLine(body_);
  }
  // The old POD code has to be read before WriteFile replaces the configuration that holds it.
  if (options_.keepPod && bodyName_ == DeviceState::kConfigFile) {
    body_ = WithPodCode(body_, PodCodeOf(state_.Config()));
  }
  state_.WriteFile(bodyName_, body_);
  if (options_.firmwareAfterUpdate && bodyName_ == "unit_run.pyo") {
    state_.firmware = *options_.firmwareAfterUpdate;
    SaveState();
  }
  body_.clear();
  out.push_back({std::string(kOk)});
}

std::vector<Output> Device::AbandonBody() {
  bodyRemaining_ = -1;
  body_.clear();
  // The delay is set here because this reply does not pass through Receive.
  return {{std::string(kError), true, options_.replyDelayMs}};
}

}  // namespace tavio::sim
