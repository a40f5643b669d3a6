#pragma once

#include <QSizeF>
#include <filesystem>
#include <span>
#include <string>

#include "station/UnitRecord.h"

class QPagedPaintDevice;

namespace tavio {

// A label to stick on a provisioned unit, in millimetres.
inline constexpr QSizeF kLabelSizeMm(62.0, 29.0);

// What the label's QR code holds: "<POD code>;<SIM number>" in UTF-8.
std::string LabelQrText(const UnitRecord& unit);

// One label per unit that ended OK, one per page, in the order given: the POD
// code in large type (smaller when it is long), the SIM number, the date the
// unit ended and the QR code of LabelQrText. The units not OK are skipped.
//
// Sets the device's page to the label (62 × 29 mm, no margins) and paints
// from its first page; a printer that keeps margins or another page size
// gets the label at its size, or scaled down to fit, at the top left. Returns
// how many labels it painted; 0 also when no painter can be opened.
int PaintLabels(std::span<const UnitRecord> units, QPagedPaintDevice& device);

// The labels as a PDF file, one page per label, replaced as a whole. With no
// unit OK there is no label and nothing is written. False when the file
// cannot be written. Needs a QGuiApplication (offscreen will do).
bool WriteLabelsPdf(std::span<const UnitRecord> units, const std::filesystem::path& file);

}  // namespace tavio
