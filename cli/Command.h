#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavio::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// One command of tavio-cli. Each command lives in its own file and registers
// itself with a static CommandRegistration.
struct Command {
  std::string_view name;
  std::string_view synopsis;  // "read-config [-o FILE]"
  std::string_view summary;   // one line for the command list
  std::string_view help;      // the rest of `tavio-cli NAME --help`
  // Arguments after the command name; returns the exit code.
  int (*run)(std::span<const std::string> args);
};

std::vector<const Command*>& Commands();

struct CommandRegistration {
  explicit CommandRegistration(const Command& command) { Commands().push_back(&command); }
};

// Prints "tavio-cli: <message>" and a usage hint to stderr; returns kExitUsage.
int UsageError(const Command& command, std::string_view message);

// True when args holds "--help" or "-h"; prints the command's help then.
bool HandleHelp(const Command& command, std::span<const std::string> args);

}  // namespace tavio::cli
