#pragma once

#include <filesystem>

#include "station/UnitRecord.h"

class QPagedPaintDevice;

namespace tavio {

// The paper report of one provisioned unit, in Italian, on A4: the unit (POD
// code, SIM number, firmware, port, row, the copy of its configuration), the
// station's operator and the times, the verdict, how "Prova SMS" ended when
// the station ran it, the signal figures with a
// chart of the readings, the read-back and the fields that changed and were
// sent. Lists too long for the first page go on over the next ones.
//
// Paints on `device` (a QPdfWriter, a QPrinter) from its first page, setting
// the page layout itself; false when no painter can be opened on it.
bool PaintUnitReport(const UnitRecord& unit, QPagedPaintDevice& device);

// The report as a PDF file, replaced as a whole; false when it cannot be
// written. Needs a QGuiApplication (offscreen will do).
bool WriteUnitReportPdf(const UnitRecord& unit, const std::filesystem::path& file);

}  // namespace tavio
