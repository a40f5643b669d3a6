/*
 * Paints one unit's record as an A4 report, on a given device or into a PDF. LayOut hands the
 * record's sections in order to a Flow, which keeps the vertical position, opens pages and repeats
 * section headings. LayOut runs twice: with a null painter to count the pages, then with a painter
 * and that count for the footers. Both runs must take the same heights in the same order, so
 * measuring never depends on the painter and drawing does. Positions and sizes are in device dots,
 * converted from millimetres.
 */
#include "report/UnitReport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "config/ConfigFields.h"
#include "report/PaperCommon.h"

namespace tavio {
namespace {

using paper::Text;

constexpr double kMarginMm = 16.0;
// Includes the 3 mm gap before the value, so keys wrap at 47 mm. A4 less two 16 mm margins is 178
// mm wide, which leaves 128 mm for values.
constexpr double kKeyColumnMm = 50.0;
constexpr double kChartHeightMm = 62.0;

const QColor kInk(0x20, 0x20, 0x20);
const QColor kMutedInk(0x60, 0x60, 0x60);
const QColor kRule(0xB0, 0xB0, 0xB0);
const QColor kOkShade(0xDD, 0xF0, 0xD8);
const QColor kOkInk(0x1E, 0x6B, 0x22);
const QColor kFailShade(0xF8, 0xDC, 0xD8);
const QColor kFailInk(0xA3, 0x1F, 0x16);
const QColor kLine(0x1F, 0x4E, 0x9C);

// The chart's level axis: every level a "+CSQ:" value can give (-113 to -51 dBm), with room.
constexpr double kLowestDbm = -115.0;
constexpr double kHighestDbm = -49.0;

// The bands of the signal text, from no mark to five, as the desktop's chart shades them.
struct Band {
  // The lower edge; the upper edge is the next band's lowDbm, so kBands must stay in ascending
  // order. A level of -90 lies in the band from -94 to -82.
  int lowDbm;
  QColor shade;
};
const std::array<Band, 6> kBands = {{
    {-115, QColor(0xF4, 0xC7, 0xC3)},
    {-110, QColor(0xF9, 0xDB, 0xBD)},
    {-104, QColor(0xFC, 0xEE, 0xC0)},
    {-94, QColor(0xEA, 0xF4, 0xC4)},
    {-82, QColor(0xD4, 0xEE, 0xCB)},
    {-74, QColor(0xBF, 0xE6, 0xBE)},
}};

QString OrNone(const QString& text, const QString& none = QStringLiteral("—")) {
  return text.isEmpty() ? none : text;
}

// Rounds before choosing the form, so 59.6 gives "1 min 00 s" and not "60 s"; 125.2 gives "2 min
// 05 s". A negative time counts as zero.
QString Duration(double seconds) {
  const long long whole = std::llround(std::max(0.0, seconds));
  if (whole < 60) {
    return QStringLiteral("%1 s").arg(whole);
  }
  return QStringLiteral("%1 min %2 s").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString Figures(const std::optional<int>& min, const std::optional<double>& mean,
                const std::optional<int>& max) {
  // One missing figure is enough to replace all three.
  if (!min || !mean || !max) {
    return QStringLiteral("nessun livello letto");
  }
  return QStringLiteral("%1 / %2 / %3").arg(*min).arg(paper::Decimal(*mean, 1)).arg(*max);
}

// A paragraph laid out for one width on the device: its lines wrap at words,
// or anywhere in a word longer than the width.
class Paragraph {
 public:
  // The font is measured for `device`, so heights are in its dots and agree between the counting
  // run and the painting run.
  Paragraph(const QString& text, const QFont& font, const QPaintDevice& device, double width,
            Qt::Alignment alignment = Qt::AlignLeft)
      : layout_(text, font, &device) {
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
      // The width comes first: setting it is what fills the line with text, and the line's height
      // is known only after that.
      line.setLineWidth(width);
      line.setPosition(QPointF(0, height_));
      height_ += line.height();
    }
    layout_.endLayout();
  }
  double Height() const { return height_; }
  // From the top to the first line's baseline.
  double FirstAscent() const { return layout_.lineCount() > 0 ? layout_.lineAt(0).ascent() : 0.0; }
  void Draw(QPainter& painter, QPointF at, const QColor& color) const {
    painter.setPen(color);
    layout_.draw(&painter, at);
  }
  int LineCount() const { return layout_.lineCount(); }
  double LineHeight(int line) const { return layout_.lineAt(line).height(); }
  // Line `line` alone, its top at `top`.
  void DrawLine(QPainter& painter, int line, QPointF top, const QColor& color) const {
    const QTextLine text = layout_.lineAt(line);
    painter.setPen(color);
    text.draw(&painter, QPointF(top.x(), top.y() - text.y()));
  }

 private:
  QTextLayout layout_;
  double height_ = 0;
};

// Lays the report out from top to bottom over as many pages as it takes. Run
// once without a painter to count the pages, then with one to paint them.
class Flow {
 public:
  // Reads the device's size once, so the page layout must already be set. A4 with 16 mm margins
  // leaves 265 mm of height; 9 mm go to the footer and 256 mm to the body. mm_ must stay declared
  // before bottom_, which is computed through Mm().
  Flow(QPagedPaintDevice& device, QPainter* painter, int pageCount, QString footer)
      : device_(device),
        painter_(painter),
        pageCount_(pageCount),
        footer_(std::move(footer)),
        mm_(paper::DotsPerMm(device)),
        width_(device.width()),
        bottom_(device.height() - Mm(9)) {
    Footer();
  }

  double Mm(double mm) const { return mm * mm_; }
  double Width() const { return width_; }
  const QPaintDevice& Device() const { return device_; }
  QPainter* Painter() const { return painter_; }
  // The number of the page being filled, hence the page count once LayOut has returned.
  int Pages() const { return page_; }

  // The next `height` goes on a new page when it does not fit on this one.
  // Returns where it goes.
  double Take(double height) {
    // The second test keeps a block taller than the page from leaving an empty page before it: at
    // the top of a page it is placed there, whatever its height.
    if (y_ + height > bottom_ && y_ > top_) {
      NewPage();
    }
    const double at = y_;
    y_ += height;
    return at;
  }
  void Space(double mm) {
    // No gap at the top of a page. Elsewhere the gap stops at bottom_, so that space alone never
    // moves past the body.
    if (y_ > top_) {
      y_ = std::min(y_ + Mm(mm), bottom_);
    }
  }

  void Title(const QString& title) {
    const Paragraph text(title, paper::Font(17, true), device_, width_);
    const double at = Take(text.Height() + Mm(1));
    if (painter_) {
      text.Draw(*painter_, QPointF(0, at), kInk);
    }
  }

  // A section's heading, ruled below; repeated with "(segue)" on the pages
  // the section goes on to.
  void Heading(const QString& heading) {
    // Cleared before Take, which may open a page: that page would otherwise carry the previous
    // section's "(segue)" heading above this new one.
    continued_.clear();
    Space(5);
    const Paragraph text(heading, paper::Font(12, true), device_, width_);
    // Keep the heading with at least two rows below it.
    const double need = text.Height() + Mm(2.5);
    // The extra 12 mm take part in the test for room but are not used up: the next line moves y_
    // back to just below the heading.
    const double at = Take(need + Mm(12));
    y_ = at + need;
    if (painter_) {
      text.Draw(*painter_, QPointF(0, at), kInk);
      painter_->setPen(QPen(kRule, Mm(0.3)));
      const double ruleY = at + text.Height() + Mm(0.8);
      painter_->drawLine(QPointF(0, ruleY), QPointF(width_, ruleY));
    }
    // Set once the heading is placed, so just the pages opened after it repeat it.
    continued_ = heading + QStringLiteral(" (segue)");
  }

  // A smaller heading inside a section, kept with its first row.
  void Subheading(const QString& heading) {
    Space(2);
    const Paragraph text(heading, paper::Font(10, true), device_, width_);
    const double need = text.Height() + Mm(1);
    // Reserves 6 mm for the first row in the same way as Heading. continued_ stays as it is, so a
    // page opened here starts with the section's heading.
    const double at = Take(need + Mm(6));
    y_ = at + need;
    if (painter_) {
      text.Draw(*painter_, QPointF(0, at), kMutedInk);
    }
  }

  // One row of a table of two columns; both wrap, neither leaves the page.
  void Row(const QString& key, const QString& value, bool valueMuted = false) {
    const double gap = Mm(3);
    const double keyWidth = Mm(kKeyColumnMm);
    const Paragraph keyText(key, paper::Font(9), device_, keyWidth - gap);
    const Paragraph valueText(value, paper::Font(10), device_, width_ - keyWidth);
    // The key is drawn lower by the difference in ascent, so that shift counts towards its height.
    // A key that wraps to more lines than its value can set the row's height.
    const double height =
        std::max(keyText.Height() + std::max(0.0, valueText.FirstAscent() - keyText.FirstAscent()),
                 valueText.Height()) +
        Mm(1.2);
    if (height > bottom_ - top_) {
      // Taller than a whole page: its lines go on over the pages it takes.
      RowAcrossPages(keyText, valueText, keyWidth, valueMuted);
      return;
    }
    const double at = Take(height);
    if (painter_) {
      // The key's smaller type sits on the value's first baseline.
      const double shift = std::max(0.0, valueText.FirstAscent() - keyText.FirstAscent());
      keyText.Draw(*painter_, QPointF(0, at + shift), kMutedInk);
      valueText.Draw(*painter_, QPointF(keyWidth, at), valueMuted ? kMutedInk : kInk);
    }
  }

  // A box across the page, shaded, with `text` inside.
  void Banner(const QString& text, const QColor& shade, const QColor& ink) {
    // The padding is taken off both sides before wrapping and added above and below the text, so
    // the box grows with a verdict of several lines.
    const double pad = Mm(2.5);
    const Paragraph paragraph(text, paper::Font(12, true), device_, width_ - 2 * pad);
    const double height = paragraph.Height() + 2 * pad;
    const double at = Take(height);
    if (painter_) {
      painter_->setPen(Qt::NoPen);
      painter_->setBrush(shade);
      painter_->drawRoundedRect(QRectF(0, at, width_, height), Mm(1.5), Mm(1.5));
      paragraph.Draw(*painter_, QPointF(pad, at + pad), ink);
    }
  }

  // A block of `height` drawn by `draw` in the rectangle it is given.
  template <typename Draw>
  void Block(double height, Draw draw) {
    // `draw` is not called in the counting run, so the height has to be known beforehand and
    // `draw` must not move the flow.
    const double at = Take(height);
    if (painter_) {
      draw(*painter_, QRectF(0, at, width_, height));
    }
  }

 private:
  void RowAcrossPages(const Paragraph& keyText, const Paragraph& valueText, double keyWidth,
                      bool valueMuted) {
    const double shift = std::max(0.0, valueText.FirstAscent() - keyText.FirstAscent());
    for (int line = 0; line < valueText.LineCount(); ++line) {
      // Each line asks for its own room, so a page fills up before the next one opens. This
      // happens before the painter test, so the counting run meets the same page breaks.
      const double at = Take(valueText.LineHeight(line));
      if (!painter_) {
        continue;
      }
      if (line == 0) {
        keyText.Draw(*painter_, QPointF(0, at + shift), kMutedInk);
      }
      valueText.DrawLine(*painter_, line, QPointF(keyWidth, at), valueMuted ? kMutedInk : kInk);
    }
    y_ = std::min(y_ + Mm(1.2), bottom_);
  }

  void NewPage() {
    if (painter_) {
      // The device turns the page in the painting run alone; the page number and position below
      // advance in both.
      device_.newPage();
    }
    ++page_;
    y_ = 0;
    Footer();
    if (!continued_.isEmpty()) {
      const Paragraph text(continued_, paper::Font(12, true), device_, width_);
      if (painter_) {
        text.Draw(*painter_, QPointF(0, 0), kMutedInk);
      }
      // The repeated heading takes its height in the counting run too, though it is not drawn
      // there.
      y_ = text.Height() + Mm(2.5);
    }
    // Set below the repeated heading, so that Take and Space regard a page holding nothing else as
    // still empty.
    top_ = y_;
  }

  void Footer() {
    // The total is not known while counting. Returning early does not upset the layout, because
    // the footer lies below bottom_ and never moves y_.
    if (!painter_) {
      return;
    }
    const QFont font = paper::Font(8);
    const Paragraph left(footer_, font, device_, width_ * 0.7);
    const Paragraph right(QStringLiteral("Pagina %1 di %2").arg(page_).arg(pageCount_), font,
                          device_, width_, Qt::AlignRight);
    const double ruleY = bottom_ + Mm(3);
    painter_->setPen(QPen(kRule, Mm(0.2)));
    painter_->drawLine(QPointF(0, ruleY), QPointF(width_, ruleY));
    left.Draw(*painter_, QPointF(0, ruleY + Mm(1)), kMutedInk);
    right.Draw(*painter_, QPointF(0, ruleY + Mm(1)), kMutedInk);
  }

  QPagedPaintDevice& device_;
  // Null in the counting run; each drawing step tests it.
  QPainter* painter_;
  int pageCount_;
  QString footer_;
  double mm_;
  double width_;
  // Where the body ends; the footer's rule is 3 mm further down.
  double bottom_;
  double y_ = 0;
  // Where the current page's content starts: 0, or below the repeated heading.
  double top_ = 0;
  int page_ = 1;
  QString continued_;
};

// The level of every reading against the seconds since the first: dBm on the
// left, the same levels as CSQ on the right, the signal text's bands shaded,
// the line broken where a reading gave no level (marked on the time axis)
// and the mean dashed.
void DrawChart(QPainter& painter, const QRectF& area, const SignalFigures& figures, double mm) {
  const QFont font = paper::Font(7.5);
  painter.setFont(font);
  const QFontMetricsF metrics(font, painter.device());
  const double line = metrics.height();

  // Room is kept at the sides for the widest level labels, above for one line with the axis names,
  // and below for two lines: the time labels and the legend.
  const QRectF plot(area.left() + metrics.horizontalAdvance(QStringLiteral("-113")) + 2.5 * mm,
                    area.top() + line + 1.5 * mm,
                    area.width() - metrics.horizontalAdvance(QStringLiteral("-113")) -
                        metrics.horizontalAdvance(QStringLiteral("31")) - 5 * mm,
                    area.height() - 3 * line - 2.5 * mm);
  const auto yOf = [&](double dbm) {
    // Painter y grows downwards, so the lowest level sits at the plot's bottom edge. The axis
    // spans 66 dB: -115 is at the bottom, -49 at the top and -82 exactly halfway.
    return plot.bottom() - (dbm - kLowestDbm) * plot.height() / (kHighestDbm - kLowestDbm);
  };

  for (std::size_t b = 0; b < kBands.size(); ++b) {
    // The last band has no successor and runs up to the top of the axis, from -74 to -49.
    const double high = b + 1 < kBands.size() ? kBands[b + 1].lowDbm : kHighestDbm;
    painter.fillRect(
        QRectF(QPointF(plot.left(), yOf(high)),
               QPointF(plot.right(), yOf(std::max<double>(kBands[b].lowDbm, kLowestDbm)))),
        kBands[b].shade);
  }

  // Level grid: every fifth CSQ step, with its dBm on the left.
  painter.setPen(kMutedInk);
  painter.drawText(QRectF(area.left(), area.top(), plot.left() - area.left() + 20 * mm, line),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("dBm"));
  painter.drawText(
      QRectF(plot.right() - 20 * mm, area.top(), area.right() - plot.right() + 20 * mm, line),
      Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("CSQ"));
  for (int csq = 0; csq <= 30; csq += 5) {
    // One CSQ step is 2 dB starting from -113, so CSQ 15 is -83 dBm and the last grid line, CSQ
    // 30, is -53 dBm.
    const int dbm = -113 + 2 * csq;
    const double y = yOf(dbm);
    // Mostly transparent black, so the band shades show through the grid.
    painter.setPen(QPen(QColor(0, 0, 0, 45), 0.2 * mm));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(kMutedInk);
    painter.drawText(QRectF(area.left(), y - line / 2, plot.left() - area.left() - 1.5 * mm, line),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(dbm));
    painter.drawText(
        QRectF(plot.right() + 1.5 * mm, y - line / 2, area.right() - plot.right(), line),
        Qt::AlignLeft | Qt::AlignVCenter, QString::number(csq));
  }

  painter.setPen(QPen(kMutedInk, 0.25 * mm));
  // Banner leaves its shade in the painter's brush; without this, drawRect would fill the plot and
  // cover the bands.
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plot);

  const std::vector<StatusReading>& readings = figures.readings;
  // The levels and bands stay on paper without readings. The return also protects front() and
  // back() below, which need at least one element.
  if (readings.empty()) {
    painter.setPen(kMutedInk);
    painter.drawText(plot, Qt::AlignCenter, QStringLiteral("Nessuna lettura"));
    return;
  }

  // Time axis: seconds from the first reading, at least ten wide.
  const auto first = readings.front().time;
  const auto secondsOf = [&](const StatusReading& reading) {
    return std::chrono::duration<double>(reading.time - first).count();
  };
  // A single reading spans 0 s; the minimum keeps xOf and the ticks from dividing by zero.
  const double span = std::max(10.0, secondsOf(readings.back()));
  // (A clock set back during the measurement puts no reading outside the plot.)
  const auto xOf = [&](const StatusReading& reading) {
    return plot.left() + std::clamp(secondsOf(reading), 0.0, span) * plot.width() / span;
  };
  constexpr std::array<int, 12> kSteps = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
  const double labelWidth = metrics.horizontalAdvance(QStringLiteral("0000 s")) + 8 * mm;
  int step = kSteps.back();
  for (const int candidate : kSteps) {
    // span / candidate is the number of intervals, each of which needs a label's width. The steps
    // ascend, so the first that fits is the finest. With 300 s and room for ten labels, 15 s would
    // need twenty, so 30 s is taken. When none fits, 3600 stays.
    if (span / candidate * labelWidth <= plot.width()) {
      step = candidate;
      break;
    }
  }
  // The small tolerance keeps the last tick when rounding leaves span a hair under a multiple of
  // the step.
  for (int t = 0; t <= span + 1e-9; t += step) {
    const double x = plot.left() + t * plot.width() / span;
    painter.setPen(QPen(kMutedInk, 0.25 * mm));
    painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 1 * mm));
    painter.setPen(kMutedInk);
    painter.drawText(QRectF(x - labelWidth / 2, plot.bottom() + 1.2 * mm, labelWidth, line),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%1 s").arg(t));
  }

  // The mean, dashed.
  if (figures.dbmMean) {
    QPen dashed(kLine, 0.3 * mm, Qt::DashLine);
    painter.setPen(dashed);
    const double y = yOf(*figures.dbmMean);
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }

  // The readings: a line through those with a level, broken by those without.
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  bool open = false;
  for (const StatusReading& reading : readings) {
    if (!reading.dbm) {
      // The next level then starts a new subpath. Levels -90, -88, none, -85, -84 give two
      // separate strokes. A lone level between two gaps adds no stroke, and shows through its dot
      // in the loop below.
      open = false;
      continue;
    }
    const QPointF point(xOf(reading), yOf(*reading.dbm));
    if (open) {
      path.lineTo(point);
    } else {
      path.moveTo(point);
      open = true;
    }
  }
  painter.setPen(QPen(kLine, 0.45 * mm, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
  painter.setBrush(kLine);
  painter.setPen(Qt::NoPen);
  bool anyWithout = false;
  for (const StatusReading& reading : readings) {
    if (reading.dbm) {
      painter.drawEllipse(QPointF(xOf(reading), yOf(*reading.dbm)), 0.8 * mm, 0.8 * mm);
    } else {
      anyWithout = true;
      painter.setPen(QPen(kFailInk, 0.35 * mm));
      // The cross's centre is 1.2 mm above the axis and its arms reach 0.8 mm, so it stays inside
      // the plot.
      const QPointF at(xOf(reading), plot.bottom() - 1.2 * mm);
      painter.drawLine(at + QPointF(-0.8 * mm, -0.8 * mm), at + QPointF(0.8 * mm, 0.8 * mm));
      painter.drawLine(at + QPointF(-0.8 * mm, 0.8 * mm), at + QPointF(0.8 * mm, -0.8 * mm));
      // Back to no pen, or the dots that follow would get the cross's red outline.
      painter.setPen(Qt::NoPen);
    }
  }
  // The same painter goes on to draw the rest of the report, so smoothing does not outlast the
  // chart.
  painter.setRenderHint(QPainter::Antialiasing, false);

  // The legend below the time axis.
  QString legend = QStringLiteral("Livello di ogni lettura (secondi dalla prima)");
  // The legend explains the dashes and crosses just when the chart has them.
  if (figures.dbmMean) {
    legend += QStringLiteral("  ·  tratteggio: media");
  }
  if (anyWithout) {
    legend += QStringLiteral("  ·  ×: lettura senza livello");
  }
  painter.setPen(kMutedInk);
  painter.drawText(QRectF(plot.left(), area.bottom() - line, plot.width(), line),
                   Qt::AlignHCenter | Qt::AlignVCenter, legend);
}

void LayOut(Flow& flow, const UnitRecord& unit) {
  flow.Title(QStringLiteral("Rapporto di programmazione Tavio"));
  flow.Space(2);
  // A verdict's text is printed for a unit that is not ok; an empty one reads "non concluso".
  if (unit.ok) {
    flow.Banner(QStringLiteral("Esito: OK"), kOkShade, kOkInk);
  } else {
    flow.Banner(
        QStringLiteral("Esito: ") + OrNone(Text(unit.verdict), QStringLiteral("non concluso")),
        kFailShade, kFailInk);
  }

  flow.Heading(QStringLiteral("Unità"));
  flow.Row(QStringLiteral("Codice POD"), OrNone(Text(unit.podCode)));
  flow.Row(QStringLiteral("Numero SIM"), OrNone(Text(unit.simNumber)));
  flow.Row(QStringLiteral("Versione firmware"), OrNone(Text(unit.firmwareVersion)));
  flow.Row(QStringLiteral("Porta"), OrNone(Text(unit.port)));
  flow.Row(QStringLiteral("Riga del file delle unità"),
           unit.row > 0 ? QString::number(unit.row) : QStringLiteral("nessuna"));
  // The row's own columns (a "note"), under the names the file gives them.
  for (const UnitsFileCell& note : unit.notes) {
    // A note without a value gets no row at all, unlike the fixed fields above, which show a dash.
    if (!note.value.empty()) {
      flow.Row(Text(note.column), Text(note.value));
    }
  }
  flow.Row(QStringLiteral("Copia di sicurezza"),
           unit.backupFile.empty() ? QStringLiteral("nessuna") : paper::FileName(unit.backupFile));
  flow.Row(QStringLiteral("Operatore"), OrNone(Text(unit.stationOperator)));
  flow.Row(QStringLiteral("Inizio"), paper::LocalDateTime(unit.started));
  flow.Row(QStringLiteral("Fine"), paper::LocalDateTime(unit.ended));
  flow.Row(QStringLiteral("Durata"), Duration(unit.Seconds()));
  // Three cases: absent gives no row, present but empty gives a muted "non eseguita", and any
  // other text is shown, followed by its duration when that is above zero.
  if (unit.smsTest) {
    // Empty: the unit failed before the step.
    const bool reached = !unit.smsTest->empty();
    QString shown = reached ? Text(*unit.smsTest) : QStringLiteral("non eseguita");
    if (reached && unit.smsSeconds && *unit.smsSeconds > 0) {
      shown += QStringLiteral(" (") + Duration(*unit.smsSeconds) + QStringLiteral(")");
    }
    flow.Row(QStringLiteral("Prova SMS"), shown, !reached);
  }

  flow.Heading(QStringLiteral("Segnale"));
  if (!unit.signal) {
    flow.Row(QStringLiteral("Misura"), QStringLiteral("non eseguita"), true);
  } else {
    const SignalFigures& signal = *unit.signal;
    flow.Row(QStringLiteral("Gestore"), OrNone(Text(signal.operatorName)));
    flow.Row(QStringLiteral("Ingresso digitale"), OrNone(Text(signal.input)));
    flow.Row(QStringLiteral("Comando relè uscita"), OrNone(Text(signal.output)));
    flow.Row(QStringLiteral("CSQ min / medio / max"),
             Figures(signal.csqMin, signal.csqMean, signal.csqMax));
    flow.Row(QStringLiteral("dBm min / medio / max"),
             Figures(signal.dbmMin, signal.dbmMean, signal.dbmMax));
    flow.Space(2);
    const double mm = flow.Mm(1);
    // The lambda may capture locals by reference because Block calls it before returning. In the
    // counting run the 62 mm are taken without drawing.
    flow.Block(flow.Mm(kChartHeightMm), [&](QPainter& painter, const QRectF& area) {
      DrawChart(painter, area, signal, mm);
    });
  }

  flow.Heading(QStringLiteral("Configurazione"));
  flow.Row(QStringLiteral("Rilettura"),
           unit.readBack.empty() ? QStringLiteral("non eseguita") : Text(unit.readBack),
           unit.readBack.empty());
  const QString empty = QStringLiteral("(vuoto)");
  flow.Subheading(QStringLiteral("Campi cambiati (prima → dopo)"));
  // An empty list still gets a row, with a blank key, so the subheading is never left alone.
  if (unit.changed.empty()) {
    flow.Row(QString(), QStringLiteral("nessuno"), true);
  }
  for (const FieldDifference& field : unit.changed) {
    // An empty side is spelled out, so a field that was cleared reads as its old value, the arrow
    // and "(vuoto)".
    flow.Row(Text(FieldLabel(field.key)), OrNone(Text(field.left), empty) + QStringLiteral(" → ") +
                                              OrNone(Text(field.right), empty));
  }
  flow.Subheading(QStringLiteral("Campi inviati"));
  if (unit.sent.empty()) {
    flow.Row(QString(), QStringLiteral("nessuno"), true);
  }
  for (const FieldDifference& field : unit.sent) {
    // Prints the right side alone; the left one is not shown here.
    flow.Row(Text(FieldLabel(field.key)), QStringLiteral("= ") + Text(field.right));
  }
}

}  // namespace

bool PaintUnitReport(const UnitRecord& unit, QPagedPaintDevice& device) {
  const double margin = kMarginMm;
  // Comes before both Flows, which read the device's width and height, and before the painter
  // begins, so that it holds from the first page.
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(margin, margin, margin, margin),
                                   QPageLayout::Millimeter));
  // Both values go into one arg call, so a "%2" inside the POD code is not taken for a place to
  // fill.
  QString footer = QStringLiteral("Tavio · POD %1 · SIM %2")
                       .arg(OrNone(Text(unit.podCode)), OrNone(Text(unit.simNumber)));

  // First the pages it takes, for "Pagina 1 di 2"; then the pages themselves.
  Flow measure(device, nullptr, 0, footer);
  LayOut(measure, unit);

  QPainter painter;
  if (!painter.begin(&device)) {
    return false;
  }
  Flow flow(device, &painter, measure.Pages(), footer);
  LayOut(flow, unit);
  // end() reports whether painting was finished properly, so its result becomes the function's.
  return painter.end();
}

bool WriteUnitReportPdf(const UnitRecord& unit, const std::filesystem::path& file) {
  // The lambda's result tells WritePdf whether the painting succeeded.
  return paper::WritePdf(file,
                         QStringLiteral("Rapporto di programmazione %1").arg(Text(unit.podCode)),
                         [&](QPdfWriter& writer) { return PaintUnitReport(unit, writer); });
}

}  // namespace tavio
