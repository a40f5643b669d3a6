/*
 * Asks the system for the names of the user and of the machine and returns them as wide text.
 */
#include "base/UserName.h"

#include <cstdlib>

#include "base/CodePage.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

#include <array>

namespace tavio {

std::wstring SystemUserName() {
#ifdef _WIN32
  const wchar_t* name = _wgetenv(L"USERNAME");
  return name != nullptr ? std::wstring(name) : std::wstring();
#else
  for (const char* variable : {"USER", "LOGNAME"}) {
    // A variable set to nothing counts as unset, so the next source gets its turn.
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

std::wstring SystemMachineName() {
#ifdef _WIN32
  std::array<wchar_t, MAX_COMPUTERNAME_LENGTH + 1> name{};
  DWORD size = static_cast<DWORD>(name.size());
  return GetComputerNameW(name.data(), &size) ? std::wstring(name.data(), size) : std::wstring();
#else
  std::array<char, 256> name{};
  // One byte less than the array is offered, so the zero in the last byte still ends a name that
  // fills the rest.
  if (::gethostname(name.data(), name.size() - 1) != 0) {
    return {};
  }
  return Utf8ToWide(name.data());
#endif
}

}  // namespace tavio
