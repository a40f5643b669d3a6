#include "app/SignalChart.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace tavio {
namespace {

// The level axis: every level a "+CSQ:" value can give (-113 to -51 dBm), with room.
constexpr int kLowestDbm = -114;
constexpr int kHighestDbm = -50;
// Shortest time span shown, so that the first readings do not fill the width.
constexpr qint64 kMinSpanMs = 60'000;

// The bands of the signal text, from no mark to five; each runs up to the
// next one's lower edge (levels are odd, the edges lie between them).
struct Band {
  int lowDbm;
  const char* label;
  QColor shade;
};
const std::array<Band, 6> kBands = {{
    {kLowestDbm, "-", QColor(0xF4, 0xC7, 0xC3)},
    {-110, "O", QColor(0xF9, 0xDB, 0xBD)},
    {-104, "OO", QColor(0xFC, 0xEE, 0xC0)},
    {-94, "OOO", QColor(0xEA, 0xF4, 0xC4)},
    {-82, "OOOO", QColor(0xD4, 0xEE, 0xCB)},
    {-74, "OOOOO", QColor(0xBF, 0xE6, 0xBE)},
}};

const QColor kLineColor(0x1F, 0x4E, 0x9C);
const QColor kInputColor(0x7B, 0x3F, 0xB0);
const QColor kOutputColor(0x00, 0x7C, 0x89);
const QColor kGridColor(0, 0, 0, 40);
const QColor kTextColor(0x40, 0x40, 0x40);

qint64 MsSinceEpoch(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// A time step for the axis labels such that labels of `labelWidth` fit.
qint64 TickStepMs(qint64 spanMs, int plotWidth, int labelWidth) {
  constexpr std::array<qint64, 12> steps = {10,  15,  20,  30,   60,   120,
                                            300, 600, 900, 1800, 3600, 7200};
  const int fitting = std::max(1, plotWidth / std::max(1, labelWidth));
  for (const qint64 step : steps) {
    if (spanMs / (step * 1000) + 1 <= fitting) {
      return step * 1000;
    }
  }
  return steps.back() * 1000;
}

}  // namespace

SignalChart::SignalChart(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void SignalChart::AddReading(const StatusReading& reading) {
  points_.push_back(Point{reading, nextStartsRun_});
  nextStartsRun_ = false;
  while (points_.size() > kCapacity) {
    points_.pop_front();
  }
  update();
}

std::vector<SignalChart::Piece> SignalChart::Pieces() const {
  std::vector<Piece> pieces;
  bool open = false;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const Point& point = points_[i];
    if (!point.reading.dbm) {
      open = false;
      continue;
    }
    if (open && !point.startsRun) {
      pieces.back().last = i;
    } else {
      pieces.push_back(Piece{i, i});
      open = true;
    }
  }
  return pieces;
}

std::vector<SignalChart::Change> SignalChart::Changes() const {
  std::vector<Change> changes;
  for (std::size_t i = 1; i < points_.size(); ++i) {
    if (points_[i].reading.input != points_[i - 1].reading.input) {
      changes.push_back(Change{i, true});
    }
    if (points_[i].reading.output != points_[i - 1].reading.output) {
      changes.push_back(Change{i, false});
    }
  }
  return changes;
}

void SignalChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), palette().color(QPalette::Base));

  // Every label in the dialog's own font: a scaled-down size falls between the
  // sizes that Windows' dialog fonts are hinted for and loses strokes there.
  const QFontMetrics metrics(font());
  const int line = metrics.height();
  const int pad = std::max(2, metrics.averageCharWidth() / 2);

  // Top row: the unit and the legend; left: the level edges; right: the band
  // labels; below: the change tags and the times.
  const int left = metrics.horizontalAdvance(QStringLiteral("-110")) + 2 * pad;
  const int right = width() - metrics.horizontalAdvance(QStringLiteral("OOOOO")) - 2 * pad;
  const int top = line + pad;
  const int bottom = height() - 2 * line - pad;
  const QRect plot(QPoint(left, top), QPoint(right, bottom));
  if (plot.width() < 10 || plot.height() < 10) {
    return;
  }
  const auto yOf = [&](double dbm) {
    return plot.bottom() - (dbm - kLowestDbm) * plot.height() / (kHighestDbm - kLowestDbm);
  };

  // The bands, shaded and labelled.
  painter.setFont(font());
  for (std::size_t b = 0; b < kBands.size(); ++b) {
    const int high = b + 1 < kBands.size() ? kBands[b + 1].lowDbm : kHighestDbm;
    const QRectF band(QPointF(plot.left(), yOf(high)),
                      QPointF(plot.right(), yOf(kBands[b].lowDbm)));
    painter.fillRect(band, kBands[b].shade);
    painter.setPen(kTextColor);
    const QRectF labelPlace(plot.right() + pad, band.top(), width() - plot.right() - pad,
                            band.height());
    painter.drawText(labelPlace, Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromLatin1(kBands[b].label));
    if (b > 0) {
      const QRectF edgePlace(0, band.bottom() - line, left - pad, 2 * line);
      painter.drawText(edgePlace, Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(kBands[b].lowDbm));
      painter.setPen(QPen(kGridColor, 1));
      painter.drawLine(QPointF(plot.left() - pad / 2, band.bottom()),
                       QPointF(plot.right(), band.bottom()));
    }
  }
  painter.setPen(kTextColor);
  painter.drawText(QRect(0, 0, left + metrics.horizontalAdvance(QStringLiteral("dBm")), line),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("dBm"));

  // The legend of the change marks.
  const QString inputText = QStringLiteral("I = Ingresso digitale");
  const QString outputText = QStringLiteral("R = Comando relè uscita");
  int legendX = plot.right() - metrics.horizontalAdvance(outputText);
  painter.setPen(kOutputColor);
  painter.drawText(QRect(legendX, 0, plot.right() - legendX, line),
                   Qt::AlignLeft | Qt::AlignVCenter, outputText);
  legendX -= metrics.horizontalAdvance(inputText) + 3 * pad;
  painter.setPen(kInputColor);
  painter.drawText(QRect(legendX, 0, metrics.horizontalAdvance(inputText) + pad, line),
                   Qt::AlignLeft | Qt::AlignVCenter, inputText);

  painter.setPen(QPen(kTextColor, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plot);

  if (points_.empty()) {
    painter.drawText(plot, Qt::AlignCenter, QStringLiteral("Nessuna lettura"));
    return;
  }

  // Time axis: from the first reading kept, at least a minute wide.
  const qint64 firstMs = MsSinceEpoch(points_.front().reading.time);
  const qint64 spanMs = std::max(kMinSpanMs, MsSinceEpoch(points_.back().reading.time) - firstMs);
  const auto xOf = [&](std::size_t i) {
    const qint64 ms = MsSinceEpoch(points_[i].reading.time) - firstMs;
    return plot.left() + static_cast<double>(ms) * plot.width() / static_cast<double>(spanMs);
  };

  // Times of day at round steps, in local time.
  const QString sampleLabel = QStringLiteral("00:00:00");
  const qint64 stepMs =
      TickStepMs(spanMs, plot.width(), metrics.horizontalAdvance(sampleLabel) + 3 * pad);
  const qint64 offsetMs =
      static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(firstMs).offsetFromUtc()) * 1000;
  const qint64 firstLocal = firstMs + offsetMs;
  qint64 tick = (firstLocal / stepMs + (firstLocal % stepMs != 0 ? 1 : 0)) * stepMs;
  const QString format = stepMs >= 60'000 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss");
  for (; tick <= firstLocal + spanMs; tick += stepMs) {
    const double x = plot.left() + static_cast<double>(tick - firstLocal) * plot.width() / spanMs;
    painter.setPen(QPen(kGridColor, 1));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom() + pad / 2));
    painter.setPen(kTextColor);
    const QString label = QDateTime::fromMSecsSinceEpoch(tick - offsetMs).toString(format);
    // A place a pad wider than the text on whole pixels: a text placed at a
    // fraction of a pixel in a place exactly its width loses its first
    // stroke to the clip on Windows' font engine.
    const int labelWidth = metrics.horizontalAdvance(label) + 2 * pad;
    const int labelLeft = std::clamp(static_cast<int>(std::lround(x - labelWidth / 2.0)), 0,
                                     std::max(0, width() - labelWidth));
    painter.drawText(QRect(labelLeft, height() - line, labelWidth, line), Qt::AlignCenter, label);
  }

  // Changes of the input and the relay output: a dashed line and a tag under the axis.
  for (const Change& change : Changes()) {
    const QColor color = change.input ? kInputColor : kOutputColor;
    const double x = xOf(change.index);
    painter.setPen(QPen(color, 1, Qt::DashLine));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    // The input's tag left of the line, the relay's right of it, so that both fit.
    const QString tag = change.input ? QStringLiteral("I") : QStringLiteral("R");
    const int tagWidth = metrics.horizontalAdvance(tag) + pad;
    const double tagLeft = change.input ? x - tagWidth : x;
    painter.setPen(color);
    painter.drawText(QRectF(tagLeft, plot.bottom() + 1, tagWidth, line), Qt::AlignCenter, tag);
  }

  // The level: one line per piece, a dot for a lone reading.
  const qreal penWidth = std::max<qreal>(1.5, line / 8.0);
  painter.setPen(QPen(kLineColor, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (const Piece& piece : Pieces()) {
    if (piece.first == piece.last) {
      painter.setBrush(kLineColor);
      painter.drawEllipse(QPointF(xOf(piece.first), yOf(*points_[piece.first].reading.dbm)),
                          penWidth, penWidth);
      painter.setBrush(Qt::NoBrush);
      continue;
    }
    QPainterPath path;
    path.moveTo(xOf(piece.first), yOf(*points_[piece.first].reading.dbm));
    for (std::size_t i = piece.first + 1; i <= piece.last; ++i) {
      path.lineTo(xOf(i), yOf(*points_[i].reading.dbm));
    }
    painter.drawPath(path);
  }

  // The latest value: a ring on its point and its level beside it, or "N/A".
  const Point& latest = points_.back();
  const double x = xOf(points_.size() - 1);
  QString latestText = QStringLiteral("N/A");
  double y = plot.top() + line / 2.0;
  if (latest.reading.dbm) {
    y = yOf(*latest.reading.dbm);
    latestText = QString::number(*latest.reading.dbm) + QStringLiteral(" dBm");
    const double radius = line / 4.0 + 1;
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(kLineColor);
    painter.drawEllipse(QPointF(x, y), radius, radius);
    painter.setBrush(Qt::NoBrush);
  }
  const int textWidth = metrics.horizontalAdvance(latestText) + 2 * pad;
  // Left of the point where it fits, above it unless that leaves the plot.
  double textLeft = x - textWidth - pad;
  if (textLeft < plot.left()) {
    textLeft = x + pad;
  }
  textLeft = std::clamp(textLeft, static_cast<double>(plot.left()),
                        static_cast<double>(plot.right() - textWidth));
  double textTop = y - line - pad;
  if (textTop < plot.top()) {
    textTop = y + pad;
  }
  textTop = std::min(textTop, static_cast<double>(plot.bottom() - line));
  const QRectF textPlace(textLeft, textTop, textWidth, line);
  painter.setPen(QPen(kLineColor, 1));
  painter.setBrush(QColor(255, 255, 255, 220));
  painter.drawRoundedRect(textPlace, pad, pad);
  painter.drawText(textPlace, Qt::AlignCenter, latestText);
}

}  // namespace tavio
