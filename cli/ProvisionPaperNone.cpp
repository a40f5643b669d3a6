// tavio-cli built without Qt: no paper output.
#include "cli/ProvisionPaper.h"

namespace tavio::cli {

bool WriteProvisionPaper(std::span<const UnitRecord>, const std::optional<std::filesystem::path>&,
                         const std::optional<std::filesystem::path>&) {
  return false;
}

bool ProvisionPaperAvailable() {
  return false;
}

}  // namespace tavio::cli
