#pragma once

#include <filesystem>
#include <string>

namespace tavio {

// The program's name from its executable: the file name without folder and
// extension (at most 255 characters), A to Z lowered, then the first
// character raised when it is a letter a to z. "TAVIO.EXE" gives "Tavio".
std::wstring MakeProgramName(const std::filesystem::path& executable);

// The folder that holds the executable, without a trailing separator.
std::filesystem::path ProgramFolderOf(const std::filesystem::path& executable);

}  // namespace tavio
