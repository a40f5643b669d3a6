#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/CommandLine.h"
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

namespace {

std::string ProgramHelp() {
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command* a, const Command* b) { return a->name < b->name; });
  std::string help =
      "usage: tavio-cli COMMAND [ARGS...]\n\n"
      "Configuration and service tool of the Tavio remote relay controller.\n\n"
      "Commands:\n";
  for (const Command* c : commands) {
    help += "  " + std::string(c->synopsis) + "\n      " + std::string(c->summary) + "\n";
  }
  return help +
         "\n'tavio-cli COMMAND --help' tells more about a command.\n"
         "Exit codes: 0 done, 1 the operation failed or was not confirmed, 2 usage error.\n";
}

std::string CommandHelp(const Command& command) {
  std::string help = "usage: tavio-cli " + std::string(command.synopsis) + "\n\n" +
                     std::string(command.summary) + "\n";
  if (!command.help.empty()) {
    help += "\n" + command.help + "\n";
  }
  return help;
}

// tavio-cli's own help texts in place of CLI11's: each command's, and the
// program's for the program itself and for "tavio-cli help".
class HelpText final : public CLI::FormatterBase {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    // A command's subcommand ("registry find") shows its command's help.
    for (; app != nullptr && app->get_parent() != nullptr; app = app->get_parent()) {
      for (const Command* command : Commands()) {
        if (command->name == app->get_name()) {
          return CommandHelp(*command);
        }
      }
    }
    return ProgramHelp();
  }
};

// A command as declared on the program's command line.
struct DeclaredCommand {
  const Command* command;
  std::unique_ptr<CommandLine> line;
  std::function<int()> run;
};

int RunCommandLine(const std::vector<std::string>& args) {
  CLI::App program("Configuration and service tool of the Tavio remote relay controller.",
                   "tavio-cli");
  program.formatter(std::make_shared<HelpText>());
  // "/name" is an argument, not an option, on Windows too.
  program.allow_windows_style_options(false);
  // An option given twice takes its later value.
  program.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  DeclareHelpFlag(program);
  program.require_subcommand(1);
  program.add_subcommand("help")->allow_extras()->preparse_callback(
      [](std::size_t) { throw CLI::CallForHelp(); });
  std::vector<DeclaredCommand> declared;
  for (const Command* command : Commands()) {
    CLI::App* app = program.add_subcommand(std::string(command->name));
    DeclareHelpFlag(*app);
    auto line = std::make_unique<CommandLine>(*app);
    auto run = command->declare(*line);
    declared.push_back({command, std::move(line), std::move(run)});
  }

  const auto parsed = [&declared] {
    return std::find_if(declared.begin(), declared.end(),
                        [](const DeclaredCommand& d) { return d.line->App().parsed(); });
  };
  try {
    // CLI11 takes the arguments last first.
    program.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::CallForHelp&) {
    std::cout << program.help();
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    // The command comes first; what CLI11 left to the program before it is
    // no command.
    if (const auto command = parsed();
        command != declared.end() && args.front() == command->command->name) {
      return UsageError(*command->command, command->line->RefusalOf(error, args));
    }
    if (const auto unknown = program.remaining(); !unknown.empty()) {
      std::cerr << "tavio-cli: unknown command '" << unknown.front()
                << "' (try 'tavio-cli --help')\n";
    } else {
      std::cerr << "tavio-cli: missing command (try 'tavio-cli --help')\n";
    }
    return kExitUsage;
  }
  // CLI11 has seen exactly one command.
  return parsed()->run();
}

}  // namespace
}  // namespace tavio::cli

int main(int argc, char** argv) {
  const std::vector<std::string> args = tavio::cli::CommandLineArguments(argc, argv);
  const tavio::cli::Utf8Console console;
  return tavio::cli::RunCommandLine(args);
}
