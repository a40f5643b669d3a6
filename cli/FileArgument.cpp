#include "cli/FileArgument.h"

#include <iostream>
#include <utility>
#include <vector>

#include "base/CodePage.h"
#include "base/PathText.h"

namespace tavio::cli {

std::optional<std::filesystem::path> SingleFileArgument(const Command& command,
                                                        std::span<const std::string> args) {
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      UsageError(command, "unknown option '" + arg + "'");
      return std::nullopt;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty() || files.front().empty()) {
    UsageError(command, "missing FILE");
    return std::nullopt;
  }
  if (files.size() > 1) {
    UsageError(command, "unexpected argument '" + files[1] + "'");
    return std::nullopt;
  }
  return PathFromUtf8(files.front());
}

OpenedFileArgument OpenFileArgument(const Command& command, std::span<const std::string> args) {
  const auto file = SingleFileArgument(command, args);
  if (!file) {
    return {.document = nullptr, .exitCode = kExitUsage};
  }
  auto document = std::make_unique<ConfigDocument>();
  if (const auto failure = document->Open(*file)) {
    PrintToolMessage(*failure);
    return {.document = nullptr, .exitCode = kExitFailed};
  }
  return {.document = std::move(document), .exitCode = kExitOk};
}

void PrintToolMessage(std::wstring_view message) {
  std::cerr << WideToUtf8(message) << '\n';
}

}  // namespace tavio::cli
