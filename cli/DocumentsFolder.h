#pragma once

#include <filesystem>
#include <optional>

namespace tavio::cli {

// The user's Documents folder, where the desktop tool finds it: on Windows
// the shell's "Documenti"; elsewhere $XDG_DOCUMENTS_DIR, else the
// XDG_DOCUMENTS_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config),
// else ~/Documents. Nothing when it cannot be determined.
std::optional<std::filesystem::path> DocumentsFolder();

}  // namespace tavio::cli
