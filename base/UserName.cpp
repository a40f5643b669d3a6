#include "base/UserName.h"

#include <cstdlib>

#include "base/CodePage.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace tavio {

std::wstring SystemUserName() {
#ifdef _WIN32
  const wchar_t* name = _wgetenv(L"USERNAME");
  return name != nullptr ? std::wstring(name) : std::wstring();
#else
  for (const char* variable : {"USER", "LOGNAME"}) {
    if (const char* name = std::getenv(variable); name != nullptr && *name != '\0') {
      return Utf8ToWide(name);
    }
  }
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name != nullptr) {
    return Utf8ToWide(entry->pw_name);
  }
  return {};
#endif
}

}  // namespace tavio
