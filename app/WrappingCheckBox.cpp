/*
 * Paints a check box by hand so that its label can run over several lines beside the indicator.
 * Painting and the height calculation share one helper for the label's column and use the same
 * text flags, so both must change together or the reserved height no longer matches the lines
 * drawn.
 */
#include "app/WrappingCheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tavio {

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent) {}

QRect WrappingCheckBox::TextRect() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
  const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
  QRect area = rect();
  // QRect::right() is the last column inside the indicator, so the + 1 steps just past it before
  // the style's spacing is added.
  area.setLeft(indicator.right() + 1 + spacing);
  return area;
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  // The indicator at the top of the box, level with the first line.
  QStyleOptionButton indicatorOption = option;
  const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
  indicatorOption.rect = QRect(indicator.left(), 1, indicator.width(), indicator.height());
  painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicatorOption);

  const QRect textRect = TextRect();
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
  painter.drawItemText(textRect, flags, palette(), isEnabled(), text(), QPalette::WindowText);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = painter.boundingRect(textRect, flags, text()).adjusted(-1, 0, 1, 0);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

int WrappingCheckBox::heightForWidth(int width) const {
  QRect textRect = TextRect();
  // The text column is narrower than the box by a fixed margin: in a box 200 wide with a column of
  // 180, a question about 120 gives 180 + 120 - 200 = 100.
  textRect.setWidth(textRect.width() + width - rect().width());
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
  return fontMetrics().boundingRect(textRect, flags, text()).height() + 2;
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

}  // namespace tavio
