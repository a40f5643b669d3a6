#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavio::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

class CommandLine;

// One command of tavio-cli. Each command lives in its own file and registers
// itself with a static CommandRegistration.
struct Command {
  std::string_view name;
  std::string_view synopsis;  // "read-config [-o FILE]"
  std::string_view summary;   // one line for the command list
  std::string help;           // the rest of `tavio-cli NAME --help`
  // Declares the command's options and arguments on `line`; what it returns
  // runs the command once they are parsed and gives the exit code.
  std::function<int()> (*declare)(CommandLine& line);
};

// The `declare` of a command whose command line parses into an `Options`:
// `declareOptions` binds them, `run` runs the command on them.
template <typename Options, void (*declareOptions)(CommandLine&, Options&),
          int (*run)(const Options&)>
std::function<int()> Declare(CommandLine& line) {
  // Shared with the returned function, which outlives this call.
  auto options = std::make_shared<Options>();
  declareOptions(line, *options);
  return [options] { return run(*options); };
}

std::vector<const Command*>& Commands();

struct CommandRegistration {
  explicit CommandRegistration(const Command& command) { Commands().push_back(&command); }
};

// Prints "tavio-cli NAME: <message>" and a usage hint to stderr; returns kExitUsage.
int UsageError(const Command& command, std::string_view message);

}  // namespace tavio::cli
