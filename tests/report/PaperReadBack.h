#pragma once

// Reading the PDFs back with poppler's and zbar's command-line tools.

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

namespace tavio::test {

// The tools the read-back needs that are not on PATH, by name.
QStringList MissingTools(const QStringList& tools);

// What `program` wrote on its standard output, when it ran and exited 0.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments);

// The PDF's text as pdftotext lays it out (a table's row on one line), every
// run of blanks made one space.
QString PdfText(const std::filesystem::path& pdf);

// The value of one field of pdfinfo ("Pages", "Page size").
QString PdfInfo(const std::filesystem::path& pdf, const QString& field);

// Every word pdftotext finds, with its box in points, and its page's size.
struct PdfWord {
  int page;  // from 1
  QString text;
  QRectF box;
  QSizeF pageSize;
};
std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf);

// What zbarimg decodes on each page of the PDF rendered at 300 dpi: one
// entry per page, the symbols' data as zbarimg gives it (empty: none found).
std::vector<QByteArray> DecodeQrPerPage(const std::filesystem::path& pdf,
                                        const std::filesystem::path& work);

}  // namespace tavio::test
