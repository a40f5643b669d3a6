#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavio {

// Windows' rules for an application id: 1 to 128 characters, no spaces.
bool IsValidAppId(std::wstring_view id);

struct ShortcutAppIdOutcome {
  bool done = false;
  // Read back from the saved file. Where the shell cannot read the property
  // (Wine) the value stays as the shell took it, unchecked.
  bool verified = false;
  // Why it failed, in Italian, with the system's own text.
  std::wstring error;
};

// Gives an existing shell link (.lnk) the application id that the program it
// starts declares for itself, so that the shortcut, a pin made from it and
// the running program are one taskbar button. The link is loaded, given the
// id and saved in place: its target, icon and the rest stay as they were.
// COM must be initialised on the calling thread.
ShortcutAppIdOutcome SetShortcutAppId(const std::wstring& link, std::wstring_view id);

// The application id a link carries as the shell reads it: empty when it has
// none, nullopt when the shell cannot tell (the file is no link, or the shell
// cannot read the property).
std::optional<std::wstring> ReadShortcutAppId(const std::wstring& link);

}  // namespace tavio
