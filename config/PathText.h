#pragma once

#include <filesystem>
#include <string>

namespace tavio {

// A path as text for messages: on Windows its UTF-16 name, elsewhere its bytes
// read as UTF-8.
std::wstring PathToWide(const std::filesystem::path& path);

// `path` made absolute against the working folder, with "." and ".." removed.
std::filesystem::path FullPath(const std::filesystem::path& path);

}  // namespace tavio
