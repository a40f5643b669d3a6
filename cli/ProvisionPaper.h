#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "report/PaperModule.h"
#include "station/UnitRecord.h"

namespace tavio::cli {

// The station's paper output lives in tavio-paper (report/PaperModule.h), a
// module beside tavio-cli that carries Qt; tavio-cli loads it only for --pdf
// and --labels, so that every other command runs from tavio-cli alone.
class ProvisionPaper {
 public:
  // tavio-paper from tavio-cli's own folder. Nothing when it, or what it
  // needs, cannot be loaded: `missing` then holds the line that names what
  // must be there.
  static std::optional<ProvisionPaper> Load(std::string& missing);

  // One A4 PDF per unit into `pdfFolder` and one 62 x 29 mm label per unit
  // that ended OK into `labelsFile`, each when given. Qt's GUI module is
  // started (offscreen) only here. False, with the reason on stderr, when
  // something could not be written.
  bool Write(std::span<const UnitRecord> units,
             const std::optional<std::filesystem::path>& pdfFolder,
             const std::optional<std::filesystem::path>& labelsFile) const;

 private:
  explicit ProvisionPaper(TavioWritePaper write) : write_(write) {}

  TavioWritePaper write_;
};

// False when this build of tavio-cli has no paper output (built without Qt).
bool ProvisionPaperAvailable();

}  // namespace tavio::cli
