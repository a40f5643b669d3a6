// tavio-cli built without Qt: no paper output.
#include "cli/ProvisionPaper.h"

namespace tavio::cli {

// Stands in for the paper output where there is none: Load hands back no object and puts the
// reason in `missing`, and Write only reports failure.
std::optional<ProvisionPaper> ProvisionPaper::Load(std::string& missing) {
  missing = "--pdf and --labels need a tavio-cli built with Qt";
  return std::nullopt;
}

bool ProvisionPaper::Write(std::span<const UnitRecord>, const std::optional<std::filesystem::path>&,
                           const std::optional<std::filesystem::path>&) const {
  return false;
}

bool ProvisionPaperAvailable() {
  return false;
}

}  // namespace tavio::cli
