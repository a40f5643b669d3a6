#pragma once

// What the unit report and the labels share: texts, times, fonts, lengths on
// paper and the PDF file. Not part of the library's interface.

#include <QFont>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

class QPaintDevice;
class QPdfWriter;

namespace tavio::paper {

QString Text(std::wstring_view text);
QString Utf8(std::string_view text);
QString FileName(const std::filesystem::path& path);

// Local time, as the technician reads it: "12/03/2026 08:30:05", "12/03/2026".
QString LocalDateTime(std::chrono::system_clock::time_point time);
QString LocalDate(std::chrono::system_clock::time_point time);

// A decimal number with the Italian comma: "12,4".
QString Decimal(double value, int decimals);

// The sans-serif face of the papers at `points` (scaled by the device's own
// resolution when the painter draws).
QFont Font(double points, bool bold = false);

// Device units per millimetre.
double DotsPerMm(const QPaintDevice& device);

// Writes a PDF through `paint`, which paints every page on the writer it is
// given and says whether it could. The file is replaced only when all went
// well; false, and the file as it was, otherwise.
bool WritePdf(const std::filesystem::path& file, const QString& title,
              const std::function<bool(QPdfWriter&)>& paint);

}  // namespace tavio::paper
