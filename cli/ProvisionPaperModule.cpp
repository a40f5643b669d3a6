// The request to tavio-paper: the units as text, the paths in UTF-8, and its
// complaints printed as tavio-cli's own.
#include <iostream>

#include "cli/ProvisionPaper.h"
#include "report/PaperRequest.h"

namespace tavio::cli {
namespace {

extern "C" void PrintPaperComplaint(void*, const char* line) {
  std::cerr << "tavio-cli provision: " << line << '\n';
}

}  // namespace

bool ProvisionPaperAvailable() {
  return true;
}

bool ProvisionPaper::Write(std::span<const UnitRecord> units,
                           const std::optional<std::filesystem::path>& pdfFolder,
                           const std::optional<std::filesystem::path>& labelsFile) const {
  const std::string unitsText = UnitRecordsText(units);
  const std::string pdf = pdfFolder ? PathToUtf8(*pdfFolder) : std::string();
  const std::string labels = labelsFile ? PathToUtf8(*labelsFile) : std::string();
  const TavioPaperRequest request{
      .units = unitsText.data(),
      .unitsSize = unitsText.size(),
      .pdfFolder = pdfFolder ? pdf.c_str() : nullptr,
      .labelsFile = labelsFile ? labels.c_str() : nullptr,
      .complain = PrintPaperComplaint,
      .context = nullptr,
  };
  return write_(&request) == 1;
}

}  // namespace tavio::cli
