#pragma once

namespace tavio {

// The identity under which the taskbar groups the tool's windows.
inline constexpr char kTaskbarIdentity[] = "Melk.Tavio.01_11";

// Declares kTaskbarIdentity for this process: on Windows its explicit
// application id, elsewhere the desktop file name (so the desktop entry
// Melk.Tavio.01_11.desktop gives the windows their name and icon).
void DeclareTaskbarIdentity();

// The name of the mutex that a running tool holds on Windows, so that the
// installer and the uninstaller can tell it is running and wait for it.
inline constexpr wchar_t kRunningMutexName[] = L"Melk.Tavio.01_11.InEsecuzione";

// Marks the process as a running Tavio until it ends (Windows; elsewhere
// nothing). The system lets go of the mark when the process ends, however.
void MarkRunning();

}  // namespace tavio
