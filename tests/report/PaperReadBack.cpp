/*
 * Runs command-line tools on a finished PDF and turns their output into text, single fields,
 * placed words and decoded QR data that a test can compare. The text, field and word readers each
 * parse what RunTool brings back; the QR reader first has the pages rendered as PNG files in a
 * work folder, then decodes them one by one. A tool that fails yields an empty result, not an
 * error, so a test should ask MissingTools first to tell an absent tool from an empty page.
 */
#include "tests/report/PaperReadBack.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace tavio::test {
namespace {

// Goes through UTF-16, so accented names do not depend on the narrow encoding of the locale.
QString Native(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.u16string());
}

}  // namespace

QStringList MissingTools(const QStringList& tools) {
  QStringList missing;
  for (const QString& tool : tools) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      missing << tool;
    }
  }
  return missing;
}

std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A program that cannot start also ends here, as waitForFinished then returns false. One still
  // running after 60 seconds is killed when `process` is destroyed.
  if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

QString PdfText(const std::filesystem::path& pdf) {
  const std::optional<QByteArray> text =
      RunTool(QStringLiteral("pdftotext"),
              {QStringLiteral("-enc"), QStringLiteral("UTF-8"), Native(pdf), QStringLiteral("-")});
  if (!text) {
    return {};
  }
  return QString::fromUtf8(*text).simplified();
}

QString PdfInfo(const std::filesystem::path& pdf, const QString& field) {
  const std::optional<QByteArray> info = RunTool(QStringLiteral("pdfinfo"), {Native(pdf)});
  if (!info) {
    return {};
  }
  for (const QString& line : QString::fromUtf8(*info).split(QLatin1Char('\n'))) {
    // The colon makes the name match whole: "Page" does not take the line "Pages: 2".
    if (line.startsWith(field + QLatin1Char(':'))) {
      return line.mid(field.size() + 1).trimmed();
    }
  }
  return {};
}

std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf) {
  const std::optional<QByteArray> html = RunTool(
      QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                    QStringLiteral("UTF-8"), Native(pdf), QStringLiteral("-")});
  std::vector<PdfWord> words;
  if (!html) {
    return words;
  }
  QXmlStreamReader xml(*html);
  int page = 0;
  QSizeF pageSize;
  // A parse error also ends the loop, and the words read up to then are returned.
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) {
      continue;
    }
    const QXmlStreamAttributes attributes = xml.attributes();
    const auto number = [&](const char* name) {
      return attributes.value(QLatin1String(name)).toDouble();
    };
    if (xml.name() == QLatin1String("page")) {
      ++page;
      // Kept for the words that follow, which are nested in their page's element.
      pageSize = QSizeF(number("width"), number("height"));
    } else if (xml.name() == QLatin1String("word")) {
      const QRectF box(QPointF(number("xMin"), number("yMin")),
                       QPointF(number("xMax"), number("yMax")));
      words.push_back(PdfWord{page, xml.readElementText(), box, pageSize});
    }
  }
  return words;
}

std::vector<QByteArray> DecodeQrPerPage(const std::filesystem::path& pdf,
                                        const std::filesystem::path& work) {
  std::vector<QByteArray> decoded;
  const QString prefix = Native(work / "page");
  if (!RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"),
                                            QStringLiteral("-png"), Native(pdf), prefix})) {
    return decoded;
  }
  // pdftoppm numbers the pages with as many digits as the last one needs.
  QStringList pages =
      QDir(Native(work)).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
  // Equal digit counts make name order page order: page-02 comes before page-10. The work folder
  // must hold no page-*.png from an earlier PDF, or those would be decoded too.
  for (const QString& page : pages) {
    // zbarimg exits 4 when it finds no symbol: that is an empty result, not a failure.
    QProcess process;
    process.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"),
                                              QDir(Native(work)).filePath(page)});
    process.waitForFinished(60'000);
    // Added even when empty, so that an entry's index stays its page's.
    decoded.push_back(process.readAllStandardOutput());
  }
  return decoded;
}

}  // namespace tavio::test
