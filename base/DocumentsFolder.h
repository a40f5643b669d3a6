#pragma once

#include <filesystem>
#include <optional>

namespace tavio {

// The user's Documents folder, where both front ends keep the journal, the
// copies and the reports, and where the desktop's file dialogs start.
// Windows: the shell's Documents ("Documenti"). Elsewhere, as Qt finds it,
// with $XDG_DOCUMENTS_DIR first:
//  1. $XDG_DOCUMENTS_DIR, when set and not empty;
//  2. the last XDG_DOCUMENTS_DIR= line of $XDG_CONFIG_HOME/user-dirs.dirs
//     (~/.config when unset), quotes around it dropped, a leading "$HOME"
//     read as the home folder, a trailing '/' dropped; a value that is not
//     then an absolute path counts as no line;
//  3. $HOME/Documents.
// Nothing when it cannot be determined (no $HOME where one is needed).
std::optional<std::filesystem::path> DocumentsFolder();

}  // namespace tavio
