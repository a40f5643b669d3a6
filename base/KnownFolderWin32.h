#pragma once

// Windows only: included by the *Win32.cpp sources alone.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h.
#include <shlobj.h>

#include <filesystem>
#include <optional>

namespace tavio {

// The shell's known folder `id` (FOLDERID_Documents, FOLDERID_LocalAppData,
// ...), or none when the shell names none. Not verified: a folder that does
// not exist yet is made when the first file goes into it.
std::optional<std::filesystem::path> KnownFolderPath(REFKNOWNFOLDERID id);

}  // namespace tavio
