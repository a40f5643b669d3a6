#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "station/UnitRecord.h"

namespace tavio::cli {

// The station's paper output: one A4 PDF per unit into `pdfFolder`, and one
// 62 x 29 mm label per unit that ended OK into `labelsFile`, each when
// given. Qt's GUI module is started (offscreen) only here. False, with the
// reason on stderr, when something could not be written.
bool WriteProvisionPaper(std::span<const UnitRecord> units,
                         const std::optional<std::filesystem::path>& pdfFolder,
                         const std::optional<std::filesystem::path>& labelsFile);

// False when this build of tavio-cli has no paper output (built without Qt).
bool ProvisionPaperAvailable();

}  // namespace tavio::cli
