#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavio::test {

// Plays the operator while the tool runs its own modal loops: the test lists
// steps, each a condition to wait for and what to do then, and starts the
// script before the menu command that opens the windows. The steps run from
// timers, inside whatever event loop the tool is running (a dialog's exec, or
// the message draining of a device operation), one after the other.
//
// A step's action may itself block in a nested loop (pressing "Avvio lettura"
// runs the whole reading loop): the next step is already scheduled before the
// action runs, so it can act from inside that loop.
//
// When a step waits longer than its limit, the script fails and closes every
// dialog it finds, so that the command under test returns and the test ends.
class UiScript {
 public:
  using Condition = std::function<bool()>;
  using Action = std::function<void()>;

  UiScript();
  ~UiScript();
  UiScript(const UiScript&) = delete;
  UiScript& operator=(const UiScript&) = delete;

  // Waits until `ready` holds, then runs `act`.
  UiScript& Then(std::string what, Condition ready, Action act = {},
                 std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Runs `act` at the next turn of an event loop.
  UiScript& Do(std::string what, Action act);

  // Starts with the first step.
  void Start();
  // True when every step has run.
  bool Finished() const;
  // The step that did not come, with what was awaited; empty when none.
  const std::string& Failure() const { return failure_; }

  // Lets Qt run until the script has finished or failed (for steps that do
  // not need a command to run their loop).
  void RunUntilDone();

 private:
  struct Step {
    std::string what;
    Condition ready;
    Action act;
    std::chrono::milliseconds limit;
  };

  void ScheduleNext();
  void Poll();
  void Escape(int attemptsLeft);

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::chrono::steady_clock::time_point stepStart_;
  std::string failure_;
  // Timers die with it: none fires after the script is gone.
  std::unique_ptr<QObject> context_;
};

}  // namespace tavio::test
