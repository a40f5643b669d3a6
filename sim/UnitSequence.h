#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Device.h"
#include "sim/DeviceState.h"
#include "sim/SimOptions.h"

namespace tavio::sim {

// Units plugged into the one port one after another, as on a bench where a
// technician provisions a day's units (--units FILE). The port (the
// pseudo-terminal) stays; only what answers on it changes:
//
//   silent for the unit's --gap, then the unit answers as a device does,
//   until one of its rules unplugs it; then silent for the next one's gap ...
//   and silent for good after the last.
//
// A unit is unplugged (it takes nothing more and sends nothing, a reply
// under way included) by the first of its rules that applies:
//
//   --unplug-after-vivo N  the N-th "vivo" in a row, once it has had any other
//                          command, is answered and is its last reply. A tool
//                          that is done with a unit polls "vivo" until nothing
//                          answers, so the unit leaves when the tool is done,
//                          however long that took: the rule for tests.
//   --unplug-after-ms MS   MS milliseconds after it was plugged in.
//   --unplug-after N       after N bytes of a file body have arrived (a unit
//                          pulled during a write; the file is not stored).
//   --unplug-at CMD[:N]    as its N-th CMD arrives, unanswered (a unit pulled
//                          at a given point of the tool's sequence).
//
// A unit with no rule stays for good. Without --units the one device of the
// command line is the only unit, in the state folder itself.
//
// The units file holds one unit a line: that unit's tavio-sim options over
// those of the command line, blank-separated words, "double quotes" keeping
// blanks (--operator "Rete Prova"); blank lines and lines starting with "#"
// are skipped. A relative --config is taken from the units file's folder.
// Options of the port rather than of a unit (--state, --com, --fast, ...)
// are refused there. Each unit keeps its state in the folder unitN (N from
// 1) of the state folder.
//
//   # POD, SIM number and signal of each unit; the second one is pulled
//   # during the configuration's write, the third keeps the POD it had.
//   --pod IT001E00000001 --number +393330000001 --csq 20,0 --unplug-after-vivo 2
//   --number +393330000002 --unplug-after 40 --gap 4000
//   --number +393330000003 --keep-pod --csq 5,0 --unplug-after-vivo 2 --gap 4000
struct UnitSetup {
  SimOptions options;
  std::filesystem::path stateFolder;
};

struct UnitsPlan {
  std::vector<SimOptions> units;
  std::string error;  // non-empty: the file is unusable ("line 3: ...")
};

// The units of a units file's text over the command line's `common` options;
// `folder` is where a relative --config is found.
UnitsPlan ParseUnitsText(std::string_view text, const SimOptions& common,
                         const std::filesystem::path& folder);
// The same from the file at `path`.
UnitsPlan ReadUnitsFile(const std::filesystem::path& path, const SimOptions& common);

class UnitSequence {
 public:
  // Told "unit N plugged in" and "unit N unplugged (<why>)" as they happen.
  using EventRecorder = std::function<void(std::string_view event)>;

  // Makes every unit's state folder; the first unit appears after its gap.
  // Throws std::runtime_error as DeviceState does.
  explicit UnitSequence(std::vector<UnitSetup> units,
                        Device::Now now = std::chrono::steady_clock::now,
                        EventRecorder events = {});
  UnitSequence(const UnitSequence&) = delete;
  UnitSequence& operator=(const UnitSequence&) = delete;

  // Passed on to every unit (--received).
  void SetCommandRecorder(Device::CommandRecorder recorder);

  // As Device's, for whichever unit is plugged in; while none is, bytes are
  // lost and nothing comes back.
  std::vector<Output> Receive(std::string_view bytes);
  bool InBody() const;
  std::vector<Output> AbandonBody();
  std::vector<Output> Due();
  // Also when the plugged unit leaves by time and when the next one appears.
  std::optional<std::chrono::steady_clock::time_point> NextDue() const;
  bool Disconnected() const;

  // The unit plugged in (from 1); 0 while none is.
  int Current() const { return device_ ? static_cast<int>(current_) + 1 : 0; }
  DeviceState& State(std::size_t unit) { return *units_.at(unit)->state; }
  const SimOptions& Options(std::size_t unit) const { return units_.at(unit)->options; }
  std::size_t Count() const { return units_.size(); }

 private:
  struct Unit {
    SimOptions options;
    std::unique_ptr<DeviceState> state;
  };

  // Unplugs a unit whose rule applied and plugs in the next when its gap is over.
  void Advance();
  int GapMs(std::size_t unit) const;

  std::vector<std::unique_ptr<Unit>> units_;
  Device::Now now_;
  EventRecorder events_;
  Device::CommandRecorder recorder_;
  std::optional<Device> device_;
  std::size_t current_ = 0;  // the unit plugged in, or the next one
  std::optional<std::chrono::steady_clock::time_point> plugAt_;
};

}  // namespace tavio::sim
