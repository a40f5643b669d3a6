#pragma once

#include <span>

namespace tavio {

// A window or the application object that takes numbered commands.
class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // True when this target handled the command.
  virtual bool OnCmdMsg(unsigned id) = 0;
};

// One row of a command table: the command and the handler method it runs.
template <class Target>
struct CommandEntry {
  unsigned id;
  void (Target::*handler)();
};

// Runs the handler of `id` from `table`; false when the table has none.
template <class Target>
bool DispatchCommand(Target& target, std::span<const CommandEntry<Target>> table, unsigned id) {
  for (const auto& entry : table) {
    if (entry.id == id) {
      (target.*entry.handler)();
      return true;
    }
  }
  return false;
}

template <class Target>
bool TableHandles(std::span<const CommandEntry<Target>> table, unsigned id) {
  for (const auto& entry : table) {
    if (entry.id == id) {
      return true;
    }
  }
  return false;
}

}  // namespace tavio
