#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "config/ConfigData.h"
#include "config/ConfigDocument.h"

namespace tavio::cli {

// Declares the single FILE argument of a command into `file` (UTF-8; "--"
// may come before it). The command is refused without it, with an empty one,
// with a second one or with an option it does not know.
void DeclareFileArgument(CommandLine& line, std::string& file);

// The configuration in `file` (UTF-8), read as the desktop tool's Open does.
// On failure `document` is empty and `exitCode` says why, the tool's message
// already on stderr.
struct OpenedFileArgument {
  std::unique_ptr<ConfigDocument> document;
  int exitCode = kExitOk;
};
OpenedFileArgument OpenFileArgument(const std::string& file);

// Prints a message of the tool's own (caption-less, as in its message boxes)
// on stderr in UTF-8.
void PrintToolMessage(std::wstring_view message);

// Prints "tavio-cli NAME: avviso: <warning>" on stderr in UTF-8: something
// the operator should know that stops nothing.
void PrintWarning(const Command& command, std::wstring_view warning);

// Prints each SMS length warning of `data`'s command and reply texts.
void PrintSmsLengthWarnings(const Command& command, const ConfigData& data);

}  // namespace tavio::cli
