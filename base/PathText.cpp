#include "base/PathText.h"

#include <system_error>

#include "base/CodePage.h"

namespace tavio {

std::wstring PathToWide(const std::filesystem::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  // path::wstring() would throw on a name that is not valid in the locale.
  return Utf8ToWide(path.native());
#endif
}

std::filesystem::path PathFromUtf8(std::string_view text) {
#ifdef _WIN32
  return std::filesystem::path(Utf8ToWide(text));
#else
  return std::filesystem::path(std::string(text));
#endif
}

std::filesystem::path FullPath(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal();
}

}  // namespace tavio
