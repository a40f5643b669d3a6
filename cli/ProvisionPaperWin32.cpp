// tavio-paper.dll from the folder of tavio-cli.exe, by its full path: the
// DLLs it needs (Qt's, mingw's runtime) are then found beside it, as the
// installer puts them.
#include <windows.h>

#include "cli/DeviceCommands.h"
#include "cli/ProvisionPaper.h"

namespace tavio::cli {

std::optional<ProvisionPaper> ProvisionPaper::Load(std::string& missing) {
  const std::filesystem::path module = ExecutableFolder() / TAVIO_PAPER_MODULE;
  // A missing DLL is told on the command line, never in a message box.
  DWORD errorMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &errorMode);
  // Never freed: Qt cannot be unloaded from a running process.
  const HMODULE handle = LoadLibraryW(module.c_str());
  SetThreadErrorMode(errorMode, nullptr);
  const FARPROC write =
      handle != nullptr ? GetProcAddress(handle, kTavioWritePaperExport) : nullptr;
  if (write == nullptr) {
    missing = "--pdf and --labels need " TAVIO_PAPER_DLLS
              ", qt.conf and plugins\\platforms\\qoffscreen.dll beside tavio-cli.exe";
    return std::nullopt;
  }
  // Through void (*)(): FARPROC is a placeholder type for any export.
  return ProvisionPaper(reinterpret_cast<TavioWritePaper>(reinterpret_cast<void (*)()>(write)));
}

}  // namespace tavio::cli
