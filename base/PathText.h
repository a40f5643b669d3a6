#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavio {

// A path as text for messages: on Windows its UTF-16 name, elsewhere its bytes
// read as UTF-8.
std::wstring PathToWide(const std::filesystem::path& path);

// A path from UTF-8 text (a command-line argument): on Windows through UTF-16,
// elsewhere its bytes as they are.
std::filesystem::path PathFromUtf8(std::string_view text);

// `path` made absolute against the working folder, with "." and ".." removed.
std::filesystem::path FullPath(const std::filesystem::path& path);

}  // namespace tavio
