/*
 * Gives commands that work on a configuration file their shared FILE argument, the loading of that
 * file, and their messages and warnings on stderr in UTF-8.
 */
#include "cli/FileArgument.h"

#include <iostream>
#include <utility>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "config/SmsLengthWarnings.h"

namespace tavio::cli {

void DeclareFileArgument(CommandLine& line, std::string& file) {
  line.RequiredArgument(line.App().add_option("FILE", file)->check(kNotEmpty), "missing FILE");
  line.UnknownOptionsApart();
}

OpenedFileArgument OpenFileArgument(const std::string& file) {
  auto document = std::make_unique<ConfigDocument>();
  // Open returns a message only on failure. The half-opened document is then dropped with this
  // scope, so callers get either a loaded document or a null one with kExitFailed.
  if (const auto failure = document->Open(PathFromUtf8(file))) {
    PrintToolMessage(*failure);
    return {.document = nullptr, .exitCode = kExitFailed};
  }
  return {.document = std::move(document), .exitCode = kExitOk};
}

void PrintToolMessage(std::wstring_view message) {
  std::cerr << WideToUtf8(message) << '\n';
}

void PrintWarning(const Command& command, std::wstring_view warning) {
  std::cerr << "tavio-cli " << command.name << ": avviso: " << WideToUtf8(warning) << '\n';
}

void PrintSmsLengthWarnings(const Command& command, const ConfigData& data) {
  for (const SmsLengthWarning& warning : SmsLengthWarnings(data)) {
    PrintWarning(command, warning.text);
  }
}

}  // namespace tavio::cli
