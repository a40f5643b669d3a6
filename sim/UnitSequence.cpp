/*
 * Plays a list of simulated units on one port, one at a time, and reads that list from a text
 * file. Advance is the only place that plugs or unplugs a unit: it moves through units_ with
 * current_, keeping either a live device_ or, during a gap, the time plugAt_. Receive and Due call
 * it before and after passing work to the device, so both the passing of time and the work itself
 * can end a unit. The const queries do not advance, so they answer as of the last call that did.
 */
#include "sim/UnitSequence.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tavio::sim {

namespace {

// The words of a line: split at blanks, "quoted" parts keep theirs.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  // No value means no word has begun, which differs from an empty word: a pair of quotes with
  // nothing inside yields one, blanks alone yield none. Quotes may also sit inside a word, so a"b
  // c"d is the single word "ab cd".
  std::optional<std::string> word;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      word.emplace(word.value_or(""));
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (word) {
        words.push_back(std::move(*word));
        word.reset();
      }
    } else {
      word.emplace(word.value_or("")) += c;
    }
  }
  if (word) {
    words.push_back(std::move(*word));
  }
  return !quoted;
}

}  // namespace

UnitsPlan ParseUnitsText(std::string_view text, const SimOptions& common,
                         const std::filesystem::path& folder) {
  UnitsPlan plan;
  std::vector<std::string> words;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Skipped lines are counted as well, so the number in an error is the line's place in the
    // file.
    ++number;
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    const auto fail = [&](const std::string& why) {
      // One bad line discards the units read before it: the caller gets the whole plan, or an
      // error and no units.
      plan.units.clear();
      plan.error = "line " + std::to_string(number) + ": " + why;
      return plan;
    };
    if (!SplitWords(line, words)) {
      return fail("a quote is not closed");
    }
    if (words.empty() || words.front().starts_with('#')) {
      continue;
    }
    ParsedOptions parsed = ParseUnitOptions(words, common);
    if (!parsed.error.empty()) {
      return fail(parsed.error);
    }
    SimOptions& unit = parsed.options;
    // The common options may name the units file itself; a single unit must not carry that on.
    unit.unitsFile.clear();
    if (!unit.configFile.empty() && std::filesystem::path(unit.configFile).is_relative()) {
      unit.configFile = (folder / unit.configFile).string();
    }
    plan.units.push_back(std::move(unit));
  }
  if (plan.units.empty()) {
    plan.error = "no unit in the file";
  }
  return plan;
}

UnitsPlan ReadUnitsFile(const std::filesystem::path& path, const SimOptions& common) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return {.units = {}, .error = "cannot read " + path.string()};
  }
  const std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  UnitsPlan plan = ParseUnitsText(text, common, path.parent_path());
  if (!plan.error.empty()) {
    plan.error = path.string() + ", " + plan.error;
  }
  return plan;
}

UnitSequence::UnitSequence(std::vector<UnitSetup> units, Device::Now now, EventRecorder events)
    : now_(std::move(now)), events_(std::move(events)) {
  // GapMs(0) below reads the first unit, so an empty list has to stop here.
  if (units.empty()) {
    throw std::runtime_error("no unit to play");
  }
  for (UnitSetup& setup : units) {
    auto unit = std::make_unique<Unit>();
    unit->options = std::move(setup.options);
    unit->state = std::make_unique<DeviceState>(setup.stateFolder, unit->options);
    units_.push_back(std::move(unit));
  }
  plugAt_ = now_() + std::chrono::milliseconds(GapMs(0));
  // With no gap the first unit is plugged in here, and its event sent, before the constructor
  // returns.
  Advance();
}

// A gap given for the first unit counts too; without one it appears at once, while later units
// wait kDefaultGapMs.
int UnitSequence::GapMs(std::size_t unit) const {
  return units_[unit]->options.gapMs.value_or(unit == 0 ? 0 : kDefaultGapMs);
}

void UnitSequence::SetCommandRecorder(Device::CommandRecorder recorder) {
  recorder_ = std::move(recorder);
  if (device_) {
    device_->SetCommandRecorder(recorder_);
  }
}

// Loops because one late call may have several steps to make up: a unit gone, the gap over, the
// next one plugged in. It ends at a unit still plugged in, at a gap still running, or after the
// last unit, when device_ and plugAt_ are both empty and stay so.
void UnitSequence::Advance() {
  while (true) {
    if (device_) {
      const auto unpluggedAt = device_->UnpluggedAt();
      if (!unpluggedAt) {
        return;
      }
      // Told before the reset, which destroys the device that knows the reason.
      if (events_) {
        events_("unit " + std::to_string(current_ + 1) + " unplugged (" + device_->UnplugReason() +
                ")");
      }
      device_.reset();
      if (++current_ >= units_.size()) {
        return;  // the last one is gone: silence for good
      }
      // The gap counts from the moment it left, however late this is seen.
      plugAt_ = *unpluggedAt + std::chrono::milliseconds(GapMs(current_));
    }
    if (!plugAt_ || now_() < *plugAt_) {
      return;
    }
    plugAt_.reset();
    Unit& unit = *units_[current_];
    device_.emplace(unit.options, *unit.state, now_);
    if (recorder_) {
      device_->SetCommandRecorder(recorder_);
    }
    if (events_) {
      events_("unit " + std::to_string(current_ + 1) + " plugged in");
    }
  }
}

std::vector<Output> UnitSequence::Receive(std::string_view bytes) {
  // Advancing first gives the bytes to whichever unit is in by now; the second call catches a unit
  // that these bytes unplugged.
  Advance();
  if (!device_) {
    return {};
  }
  std::vector<Output> out = device_->Receive(bytes);
  Advance();
  return out;
}

bool UnitSequence::InBody() const {
  return device_ && device_->InBody();
}

std::vector<Output> UnitSequence::AbandonBody() {
  return device_ ? device_->AbandonBody() : std::vector<Output>{};
}

std::vector<Output> UnitSequence::Due() {
  Advance();
  if (!device_) {
    return {};
  }
  std::vector<Output> out = device_->Due();
  Advance();
  return out;
}

std::optional<std::chrono::steady_clock::time_point> UnitSequence::NextDue() const {
  if (!device_) {
    return plugAt_;
  }
  auto next = device_->NextDue();
  // Leaving by time is something to wake for as well: a device with nothing to send but due out in
  // 300 ms gives that moment, so the caller comes back to unplug it.
  if (const auto leaves = device_->UnplugTime(); leaves && (!next || *leaves < *next)) {
    next = leaves;
  }
  return next;
}

bool UnitSequence::Disconnected() const {
  return device_ && device_->Disconnected();
}

}  // namespace tavio::sim
