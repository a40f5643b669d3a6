/*
 * Derives the program's display name and its folder from the executable's path by text work alone,
 * without reading the disk.
 */
#include "app/ProgramName.h"

#include "base/PathText.h"

namespace tavio {

std::wstring MakeProgramName(const std::filesystem::path& executable) {
  constexpr std::size_t kMaxLength = 255;
  std::wstring name = PathToWide(executable.stem()).substr(0, kMaxLength);
  // Only ASCII letters change: other characters pass as they are.
  for (wchar_t& c : name) {
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    }
  }
  // A name such as "3tool" starts with no letter from a to z and stays as lowered.
  if (!name.empty() && name.front() >= L'a' && name.front() <= L'z') {
    name.front() = static_cast<wchar_t>(name.front() - L'a' + L'A');
  }
  return name;
}

std::filesystem::path ProgramFolderOf(const std::filesystem::path& executable) {
  return executable.parent_path();
}

}  // namespace tavio
