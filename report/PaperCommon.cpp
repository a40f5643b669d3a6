/*
 * Turns the program's plain values into what Qt needs to draw papers, and writes a PDF so that a
 * failure leaves the old file alone. The two date texts go through Local and the file names
 * through PathText, so zone and encoding are each settled in one place. WritePdf supplies the file
 * and the writer, and the caller's function does the painting.
 */
#include "report/PaperCommon.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QPaintDevice>
#include <QPdfWriter>
#include <QSaveFile>

namespace tavio::paper {
namespace {

// Qt counts in milliseconds, so finer ticks are dropped. With no zone given, the QDateTime is in
// the machine's local time.
QDateTime Local(std::chrono::system_clock::time_point time) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms);
}

// Native paths are UTF-16 on Windows and bytes elsewhere, which decodeName reads as Qt reads file
// names.
QString PathText(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.native());
#else
  return QFile::decodeName(path.native().c_str());
#endif
}

}  // namespace

QString Text(std::wstring_view text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FileName(const std::filesystem::path& path) {
  return PathText(path.filename());
}

QString LocalDateTime(std::chrono::system_clock::time_point time) {
  return Local(time).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString LocalDate(std::chrono::system_clock::time_point time) {
  return Local(time).toString(QStringLiteral("dd/MM/yyyy"));
}

QString Decimal(double value, int decimals) {
  // The locale is fixed, so the machine's settings do not change the comma.
  return QLocale(QLocale::Italian, QLocale::Italy).toString(value, 'f', decimals);
}

QFont Font(double points, bool bold) {
  // DejaVu Sans on Linux (Debian's default face); on Windows, where it is
  // rarely installed, Arial.
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
  // No ligatures: "fi" stays two letters for whoever copies or searches the text.
  font.setStyleHint(QFont::SansSerif, QFont::PreferNoShaping);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

double DotsPerMm(const QPaintDevice& device) {
  // An inch is 25.4 mm: at 254 dpi this gives 10 units per millimetre.
  return device.logicalDpiX() / 25.4;
}

bool WritePdf(const std::filesystem::path& file, const QString& title,
              const std::function<bool(QPdfWriter&)>& paint) {
  QSaveFile out(PathText(file));
  if (!out.open(QIODevice::WriteOnly)) {
    return false;
  }
  bool painted = false;
  {
    // The writer completes the PDF when it is destroyed. The inner block makes that happen before
    // commit, which would otherwise save an unfinished file.
    QPdfWriter writer(&out);
    writer.setCreator(QStringLiteral("Tavio"));
    writer.setTitle(title);
    painted = paint(writer);
  }
  if (!painted) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

}  // namespace tavio::paper
