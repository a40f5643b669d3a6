#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "config/ConfigDocument.h"

namespace tavio::cli {

// The single FILE argument of `command` ("--" may come before it). Nothing,
// after a usage error on stderr, when there is not exactly one or an unknown
// option is given.
std::optional<std::filesystem::path> SingleFileArgument(const Command& command,
                                                        std::span<const std::string> args);

// The configuration of the single FILE argument, read as the desktop tool's
// Open does. On failure `document` is empty and `exitCode` says why (usage
// error or refused file), its message already on stderr.
struct OpenedFileArgument {
  std::unique_ptr<ConfigDocument> document;
  int exitCode = kExitOk;
};
OpenedFileArgument OpenFileArgument(const Command& command, std::span<const std::string> args);

// Prints a message of the tool's own (caption-less, as in its message boxes)
// on stderr in UTF-8.
void PrintToolMessage(std::wstring_view message);

}  // namespace tavio::cli
