#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/Command.h"

namespace tavio::cli {

// The single FILE argument of `command` ("--" may come before it). Nothing,
// after a usage error on stderr, when there is not exactly one or an unknown
// option is given.
std::optional<std::filesystem::path> SingleFileArgument(const Command& command,
                                                        std::span<const std::string> args);

// Prints a message of the tool's own (caption-less, as in its message boxes)
// on stderr in UTF-8.
void PrintToolMessage(std::wstring_view message);

}  // namespace tavio::cli
