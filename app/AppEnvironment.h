#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "link/PortFinder.h"

class QFileDialog;

namespace tavio {

// What the application takes from the system, replaceable so that tests can
// start it anywhere and answer its file dialogs.
struct AppEnvironment {
  // The running executable's full path.
  std::filesystem::path executable;
  // The user's Documents folder, or nothing when it cannot be determined.
  std::function<std::optional<std::filesystem::path>()> documentsFolder;
  // Which COM ports exist.
  PortScan portScan;
  // Runs a prepared file dialog; returns QDialog::Accepted or Rejected.
  std::function<int(QFileDialog&)> runFileDialog;
};

// The real system: this executable, the Documents folder tavio-cli finds too
// (base/DocumentsFolder.h), the port map, exec().
AppEnvironment SystemEnvironment();

}  // namespace tavio
