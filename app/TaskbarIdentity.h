#pragma once

namespace tavio {

// The identity under which the taskbar groups the tool's windows.
inline constexpr char kTaskbarIdentity[] = "Melk.Tavio.01_11";

// Declares kTaskbarIdentity for this process: on Windows its explicit
// application id, elsewhere the desktop file name (so the desktop entry
// Melk.Tavio.01_11.desktop gives the windows their name and icon).
void DeclareTaskbarIdentity();

}  // namespace tavio
