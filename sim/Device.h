#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/DeviceState.h"
#include "sim/SimOptions.h"

namespace tavio::sim {

// Bytes the device sends back, in order.
struct Output {
  std::string bytes;
  bool isReply = true;  // replies may wait; echoes go out at once
  int delayMs = 0;      // the wait before this reply (--delay, --delay-on)
};

// The device's protocol: fed the bytes that arrive, it answers as the
// module does in script mode and in AT mode. No I/O of its own apart from
// the state folder.
class Device {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  // Told every command line as it arrives, before it is answered (--received).
  using CommandRecorder = std::function<void(std::string_view line)>;
  // `now` times the steps of --csq-vary, from the device's construction.
  Device(const SimOptions& options, DeviceState& state, Now now = std::chrono::steady_clock::now);

  void SetCommandRecorder(CommandRecorder recorder) { recorder_ = std::move(recorder); }

  std::vector<Output> Receive(std::string_view bytes);

  // A file body is being taken (AT#wscript answered ">>>").
  bool InBody() const { return bodyRemaining_ >= 0; }
  // The body stopped arriving: drops it and answers ERROR.
  std::vector<Output> AbandonBody();

  // What the device sends of itself as time passes, not in answer to a
  // command: the next byte of a --dribble reply, an --unsolicited line.
  std::vector<Output> Due();
  // When Due() next has something to send; none while nothing is pending.
  std::optional<std::chrono::steady_clock::time_point> NextDue() const;

  // True once --disconnect-after was reached: the device must vanish.
  bool Disconnected() const { return disconnected_; }

  // The unit was unplugged by one of its rules (--unplug-after,
  // --unplug-after-vivo, --unplug-after-ms, --unplug-at): from then on it takes nothing
  // and sends nothing. When that happened; none while it is plugged in.
  std::optional<std::chrono::steady_clock::time_point> UnpluggedAt() const;
  bool Unplugged() const { return UnpluggedAt().has_value(); }
  // When --unplug-after-ms unplugs it; none without that rule.
  std::optional<std::chrono::steady_clock::time_point> UnplugTime() const;
  // Why it was unplugged, for the simulator's record ("after 2 vivo", ...).
  std::string UnplugReason() const;

 private:
  static void AlterFirstLine(std::string& body);
  void HandleLine(std::string_view line, std::vector<Output>& out);
  void Answer(std::string_view line, std::vector<Output>& out);
  std::string ScriptReply(std::string_view line);
  std::string AtReply(std::string_view line);
  std::string StartBody(std::string_view arguments);
  void TakeBody(std::string_view& bytes, std::vector<Output>& out);
  void SaveState() { state_.Save(); }
  void Unplug(std::string reason);
  // Counts "vivo" runs for --unplug-after-vivo.
  void CountForUnplug(std::string_view line);
  // True when `line` is the one --unplug-at pulls the unit at.
  bool UnplugsAt(std::string_view line);
  // "R,B" of the csq reply, R from the walk while the signal varies.
  std::string SignalQuality();

  const SimOptions& options_;
  DeviceState& state_;
  std::set<std::string> noReplyOnce_;
  std::string line_;
  bool skipLf_ = false;
  int scriptCommands_ = 0;
  bool dropped_ = false;
  bool disconnected_ = false;
  std::optional<std::chrono::steady_clock::time_point> unpluggedAt_;
  std::string unplugReason_;
  bool servedOtherThanVivo_ = false;
  int vivoInARow_ = 0;
  int unplugAtSeen_ = 0;  // the --unplug-at command's arrivals so far
  long bodyRemaining_ = -1;
  long bodyReceived_ = 0;
  std::string bodyName_;
  std::string body_;
  Now now_;
  std::chrono::steady_clock::time_point start_;
  long csqCommands_ = 0;
  // The next byte of a reply being dribbled, and the time between bytes.
  std::optional<std::chrono::steady_clock::time_point> dribbleNext_;
  std::chrono::milliseconds dribbleEvery_{};
  // The next unsolicited line: a full interval after AT mode was entered,
  // then every interval.
  std::chrono::steady_clock::time_point unsolicitedNext_;
  CommandRecorder recorder_;
};

}  // namespace tavio::sim
