#pragma once

namespace tavio {

// The name of the mutex that a running tool holds on Windows, so that the
// installer and the uninstaller can tell it is running and wait for it.
inline constexpr wchar_t kRunningMutexName[] = L"Melk.Tavio.01_11.InEsecuzione";

// Marks the process as a running Tavio until it ends (Windows; elsewhere
// nothing). The system lets go of the mark when the process ends, however.
void MarkRunning();

}  // namespace tavio
