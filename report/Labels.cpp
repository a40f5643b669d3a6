#include "report/Labels.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>

#include "report/PaperCommon.h"
#include "report/QrCode.h"

namespace tavio {
namespace {

using paper::Text;

// The label's parts, in millimetres from its top left corner: the POD code
// across the top, the QR code below it on the left, the SIM number and the
// date on its right.
constexpr double kSideMm = 2.0;
constexpr double kTopMm = 1.2;
constexpr double kPodHeightMm = 8.0;
constexpr double kQrTopMm = kTopMm + kPodHeightMm + 0.3;
constexpr double kQrSideMm = kLabelSizeMm.height() - kQrTopMm - 1.0;
constexpr int kQuietModules = 2;  // inside the QR code's square; the label's edge adds more

// `font` at the largest size up to `points` at which `text` fits `width`.
QFont Fitted(const QString& text, QFont font, double points, double width,
             const QPaintDevice& device) {
  font.setPointSizeF(points);
  for (double size = points; size > 4.0; size -= 0.25) {
    font.setPointSizeF(size);
    if (QFontMetricsF(font, &device).horizontalAdvance(text) <= width) {
      break;
    }
  }
  return font;
}

void DrawQr(QPainter& painter, const QrSymbol& symbol, const QRectF& square) {
  const double module = square.width() / (symbol.size + 2 * kQuietModules);
  const QPointF origin = square.topLeft() + QPointF(kQuietModules * module, kQuietModules * module);
  // One path of every dark module: filled at once, neighbours leave no seam.
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (int y = 0; y < symbol.size; ++y) {
    for (int x = 0; x < symbol.size; ++x) {
      if (symbol.Dark(x, y)) {
        path.addRect(QRectF(origin.x() + x * module, origin.y() + y * module, module, module));
      }
    }
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillPath(path, Qt::black);
}

// One label, `mm` device units to the millimetre, from the painter's origin.
void DrawLabel(QPainter& painter, const UnitRecord& unit, double mm) {
  const QPaintDevice& device = *painter.device();
  const double scale = mm / paper::DotsPerMm(device);  // below 1 when scaled down to fit
  const QString pod = Text(unit.podCode);
  const QString sim = Text(unit.simNumber);

  const double textWidth = (kLabelSizeMm.width() - 2 * kSideMm) * mm;
  const QFont podFont = Fitted(pod, paper::Font(20, true), 20 * scale, textWidth, device);
  painter.setFont(podFont);
  painter.setPen(Qt::black);
  painter.drawText(QRectF(kSideMm * mm, kTopMm * mm, textWidth, kPodHeightMm * mm),
                   Qt::AlignLeft | Qt::AlignVCenter, pod);

  const QRectF qrSquare(kSideMm * mm - kQuietModules * 0.5 * mm, kQrTopMm * mm, kQrSideMm * mm,
                        kQrSideMm * mm);
  if (const std::optional<QrSymbol> symbol = EncodeQr(LabelQrText(unit))) {
    DrawQr(painter, *symbol, qrSquare);
  }

  const double left = qrSquare.right() + 1.5 * mm;
  const double width = (kLabelSizeMm.width() - kSideMm) * mm - left;
  const double captionHeight = 2.8 * mm;
  const double valueHeight = 5.0 * mm;
  double y = kQrTopMm * mm + 0.8 * mm;
  const auto field = [&](const QString& caption, const QString& value, double points) {
    painter.setFont(paper::Font(6.5 * scale));
    painter.setPen(QColor(0x50, 0x50, 0x50));
    painter.drawText(QRectF(left, y, width, captionHeight), Qt::AlignLeft | Qt::AlignBottom,
                     caption);
    y += captionHeight;
    painter.setFont(Fitted(value, paper::Font(points, true), points * scale, width, device));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(left, y, width, valueHeight), Qt::AlignLeft | Qt::AlignVCenter, value);
    y += valueHeight + 0.4 * mm;
  };
  field(QStringLiteral("SIM"), sim, 11);
  field(QStringLiteral("Data"), paper::LocalDate(unit.ended), 10);
}

}  // namespace

std::string LabelQrText(const UnitRecord& unit) {
  const QString text = Text(unit.podCode) + QLatin1Char(';') + Text(unit.simNumber);
  return text.toStdString();  // UTF-8
}

int PaintLabels(std::span<const UnitRecord> units, QPagedPaintDevice& device) {
  const auto labelled =
      std::count_if(units.begin(), units.end(), [](const UnitRecord& unit) { return unit.ok; });
  if (labelled == 0) {
    return 0;
  }
  const QPageSize labelPage(kLabelSizeMm, QPageSize::Millimeter,
                            QStringLiteral("Etichetta 62 x 29 mm"), QPageSize::ExactMatch);
  device.setPageLayout(
      QPageLayout(labelPage, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));

  QPainter painter;
  if (!painter.begin(&device)) {
    return 0;
  }
  // A printer that keeps its own page or margins: the label at its size when
  // it fits, else scaled down to fit.
  const double dotsPerMm = paper::DotsPerMm(device);
  const double fit = std::min({1.0, device.width() / (kLabelSizeMm.width() * dotsPerMm),
                               device.height() / (kLabelSizeMm.height() * dotsPerMm)});
  const double mm = dotsPerMm * fit;

  int painted = 0;
  for (const UnitRecord& unit : units) {
    if (!unit.ok) {
      continue;
    }
    if (painted > 0 && !device.newPage()) {
      break;
    }
    DrawLabel(painter, unit, mm);
    ++painted;
  }
  painter.end();
  return painted;
}

bool WriteLabelsPdf(std::span<const UnitRecord> units, const std::filesystem::path& file) {
  if (std::none_of(units.begin(), units.end(), [](const UnitRecord& unit) { return unit.ok; })) {
    return true;
  }
  return paper::WritePdf(file, QStringLiteral("Etichette Tavio"),
                         [&](QPdfWriter& writer) { return PaintLabels(units, writer) > 0; });
}

}  // namespace tavio
