/*
 * Runs the tool: the first argument selects a command from a shared list, and the arguments after
 * it go to that command's function, whose result becomes the exit code. A request for help is
 * answered before the command runs. The list has to be filled before main searches it, which
 * static registration objects allow.
 */
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Terminal.h"

namespace tavio::cli {

std::vector<const Command*>& Commands() {
  // Built on the first call, so the list is ready even when a static object in another source file
  // asks for it before main starts.
  static std::vector<const Command*> commands;
  return commands;
}

// Returns the usage exit code, so a caller can report and leave in one statement.
int UsageError(const Command& command, std::string_view message) {
  std::cerr << "tavio-cli " << command.name << ": " << message << " (usage: tavio-cli "
            << command.synopsis << ")\n";
  return kExitUsage;
}

bool HandleHelp(const Command& command, std::span<const std::string> args) {
  // Help is recognised at any position, even after "--" or beside arguments the command would
  // refuse.
  const bool wanted = std::any_of(args.begin(), args.end(),
                                  [](const std::string& a) { return a == "--help" || a == "-h"; });
  if (wanted) {
    std::cout << "usage: tavio-cli " << command.synopsis << "\n\n" << command.summary << "\n";
    if (!command.help.empty()) {
      std::cout << "\n" << command.help << "\n";
    }
  }
  return wanted;
}

namespace {

void PrintHelp(std::ostream& out) {
  // Sorts a copy: the order in which different source files initialise their statics is not fixed,
  // and the shared list stays as it is.
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command* a, const Command* b) { return a->name < b->name; });
  out << "usage: tavio-cli COMMAND [ARGS...]\n\n"
         "Configuration and service tool of the Tavio remote relay controller.\n\n"
         "Commands:\n";
  for (const Command* c : commands) {
    out << "  " << c->synopsis << "\n      " << c->summary << "\n";
  }
  out << "\n'tavio-cli COMMAND --help' tells more about a command.\n"
         "Exit codes: 0 done, 1 the operation failed or was not confirmed, 2 usage error.\n";
}

}  // namespace
}  // namespace tavio::cli

int main(int argc, char** argv) {
  using namespace tavio::cli;
  const std::vector<std::string> args = CommandLineArguments(argc, argv);
  // Lives until main returns, so it covers all output below, error messages included.
  const Utf8Console console;
  if (args.empty()) {
    std::cerr << "tavio-cli: missing command (try 'tavio-cli --help')\n";
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(std::cout);
    return kExitOk;
  }
  for (const Command* c : Commands()) {
    if (c->name == args[0]) {
      // A view into args, not a copy; args outlives the call to run.
      const std::span<const std::string> rest(args.begin() + 1, args.end());
      if (HandleHelp(*c, rest)) {
        return kExitOk;
      }
      return c->run(rest);
    }
  }
  std::cerr << "tavio-cli: unknown command '" << args[0] << "' (try 'tavio-cli --help')\n";
  return kExitUsage;
}
