// The station's paper output through the shared renderer (report/): Qt's
// GUI module is started here, offscreen, and only for --pdf and --labels.
#include <QGuiApplication>
#include <iostream>
#include <memory>
#include <system_error>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "cli/ProvisionPaper.h"
#include "report/Labels.h"
#include "report/UnitReport.h"
#include "station/StationReport.h"

namespace tavio::cli {

// Renders the units' reports and labels in this process, with a Qt application made for the call
// when none is running. The two outputs are independent: a failure goes to stderr and into one
// flag, the remaining files are still tried, and the caller gets false at the end.
bool ProvisionPaperAvailable() {
  return true;
}

bool WriteProvisionPaper(std::span<const UnitRecord> units,
                         const std::optional<std::filesystem::path>& pdfFolder,
                         const std::optional<std::filesystem::path>& labelsFile) {
  // No window is ever shown: the offscreen platform needs no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Destroyed on return when it was made here; an application that already runs is left alone.
  std::unique_ptr<QGuiApplication> application;
  if (QGuiApplication::instance() == nullptr) {
    // QGuiApplication keeps referring to argc and argv as long as it lives, so they are static.
    static int argc = 1;
    static char name[] = "tavio-cli";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QGuiApplication>(argc, argv);
  }
  bool written = true;
  if (pdfFolder) {
    std::error_code error;
    std::filesystem::create_directories(*pdfFolder, error);
    for (const UnitRecord& unit : units) {
      std::filesystem::path file = *pdfFolder / UnitReportFileName(unit);
      // A report already there is kept: when unit.pdf exists, unit-2.pdf is tried, then
      // unit-3.pdf, up to the first free name.
      for (int number = 2; std::filesystem::exists(file, error); ++number) {
        file = *pdfFolder / (UnitReportFileName(unit).stem().wstring() + L"-" +
                             std::to_wstring(number) + L".pdf");
      }
      if (!WriteUnitReportPdf(unit, file)) {
        std::cerr << "tavio-cli provision: cannot write the report " << WideToUtf8(PathToWide(file))
                  << '\n';
        written = false;
      }
    }
  }
  if (labelsFile && !WriteLabelsPdf(units, *labelsFile)) {
    std::cerr << "tavio-cli provision: cannot write the labels "
              << WideToUtf8(PathToWide(*labelsFile)) << '\n';
    written = false;
  }
  return written;
}

}  // namespace tavio::cli
