// tavio-paper.so from the program folder (where the package installs it
// beside tavio-cli, /usr/lib/tavio); Qt comes from the system's libraries.
#include <dlfcn.h>

#include "cli/DeviceCommands.h"
#include "cli/ProvisionPaper.h"

namespace tavio::cli {

std::optional<ProvisionPaper> ProvisionPaper::Load(std::string& missing) {
  const std::filesystem::path module = ExecutableFolder() / TAVIO_PAPER_MODULE;
  // Never closed: Qt cannot be unloaded from a running process.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* write = handle != nullptr ? dlsym(handle, kTavioWritePaperExport) : nullptr;
  if (write == nullptr) {
    const char* reason = dlerror();
    missing = std::string("--pdf and --labels need " TAVIO_PAPER_MODULE " beside tavio-cli (") +
              (reason != nullptr ? reason : kTavioWritePaperExport) + ")";
    return std::nullopt;
  }
  return ProvisionPaper(reinterpret_cast<TavioWritePaper>(write));
}

}  // namespace tavio::cli
