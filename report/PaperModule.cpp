// tavio-paper's one export (report/PaperModule.h): the station's reports and
// labels through the shared renderer, with Qt's GUI module started here,
// offscreen. Nothing but plain C leaves: no exception, no C++ object.
#include "report/PaperModule.h"

#include <QGuiApplication>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "report/Labels.h"
#include "report/PaperRequest.h"
#include "report/UnitReport.h"
#include "station/StationReport.h"

#ifdef _WIN32
// Marks the function that the loader looks up by name; the ELF attribute keeps it visible even
// when the module is built with hidden symbols.
#define TAVIO_PAPER_EXPORT __declspec(dllexport)
#else
#define TAVIO_PAPER_EXPORT __attribute__((visibility("default")))
#endif

namespace tavio {
namespace {

// Passes a line to the caller's callback, or drops it when there is none. It keeps a reference to
// the request, so it must not outlive the call.
class Complaints {
 public:
  explicit Complaints(const TavioPaperRequest& request) : request_(request) {}
  void operator()(const std::string& line) const {
    if (request_.complain != nullptr) {
      request_.complain(request_.context, line.c_str());
    }
  }

 private:
  const TavioPaperRequest& request_;
};

// Keeps "not asked for" (null) apart from a path that was given.
std::optional<std::filesystem::path> PathOf(const char* utf8) {
  if (utf8 == nullptr) {
    return std::nullopt;
  }
  return PathFromUtf8(utf8);
}

std::string Shown(const std::filesystem::path& path) {
  return WideToUtf8(PathToWide(path));
}

// Goes on after a failure, so one report that cannot be written costs neither the others nor the
// labels; the result is false if anything failed. The platform variable must be set before the
// application is made, since Qt reads it then, and a value already set is respected.
bool WritePaper(std::span<const UnitRecord> units,
                const std::optional<std::filesystem::path>& pdfFolder,
                const std::optional<std::filesystem::path>& labelsFile,
                const Complaints& complain) {
  // No window is ever shown: the offscreen platform needs no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  std::unique_ptr<QGuiApplication> application;
  // An application that already exists is used and left alone; one made here ends with this call.
  // Qt keeps references to argc and argv for the application's whole life, so they are static.
  if (QGuiApplication::instance() == nullptr) {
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
      // Never overwrites a report: if "a.pdf" exists, "a-2.pdf" is tried, then "a-3.pdf". When the
      // check itself fails, exists gives false and the loop ends, leaving the write to show the
      // trouble.
      for (int number = 2; std::filesystem::exists(file, error); ++number) {
        file = *pdfFolder / (UnitReportFileName(unit).stem().wstring() + L"-" +
                             std::to_wstring(number) + L".pdf");
      }
      if (!WriteUnitReportPdf(unit, file)) {
        complain("cannot write the report " + Shown(file));
        written = false;
      }
    }
  }
  if (labelsFile) {
    // The labels are written again after each unit: beside the file first,
    // then over it, so that a run cut short never leaves half a file.
    std::filesystem::path beside = *labelsFile;
    // In the same folder as the target, so the rename stays on one volume: "labels.pdf" is first
    // written as "labels.pdf.tmp".
    beside += ".tmp";
    std::error_code error;
    if (!WriteLabelsPdf(units, beside) ||
        (std::filesystem::rename(beside, *labelsFile, error), error)) {
      std::filesystem::remove(beside, error);
      complain("cannot write the labels " + Shown(*labelsFile));
      written = false;
    }
  }
  return written;
}

}  // namespace
}  // namespace tavio

// The C boundary: exceptions are caught here and become a complaint and a 0, because they must not
// cross into a caller with another runtime. A null request gives 0 in silence, having no callback
// to tell.
extern "C" TAVIO_PAPER_EXPORT int tavio_write_paper_2(const TavioPaperRequest* request) {
  using namespace tavio;
  if (request == nullptr) {
    return 0;
  }
  const Complaints complain(*request);
  try {
    // Parsed in full before anything is written, so a damaged text yields no papers at all, not
    // papers for some units.
    const std::optional<std::vector<UnitRecord>> units =
        ParseUnitRecordsText(std::string_view(request->units, request->unitsSize));
    if (!units) {
      complain("the units did not reach tavio-paper whole");
      return 0;
    }
    return WritePaper(*units, PathOf(request->pdfFolder), PathOf(request->labelsFile), complain)
               ? 1
               : 0;
  } catch (const std::exception& error) {
    complain(std::string("the paper output failed: ") + error.what());
  } catch (...) {
    complain("the paper output failed");
  }
  return 0;
}
// Stops the build if the export and the function type published in the header drift apart; a
// loader that finds the function by name alone could not notice.
static_assert(std::is_same_v<decltype(&tavio_write_paper_2), TavioWritePaper>);
