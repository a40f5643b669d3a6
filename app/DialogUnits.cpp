#include "app/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace tavio {
namespace {

// Rounded a * b / c, as dialog-unit conversions round.
int MulDivRounded(int a, int b, int c) {
  return (a * b + (a >= 0 ? c / 2 : -c / 2)) / c;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width of the 52 Latin letters, rounded.
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int lettersCount = static_cast<int>(letters.size());
  baseWidth_ = (metrics.horizontalAdvance(letters) + lettersCount / 2) / lettersCount;
  baseHeight_ = metrics.height();
}

int DialogUnits::X(int units) const {
  return MulDivRounded(units, baseWidth_, 4);
}

int DialogUnits::Y(int units) const {
  return MulDivRounded(units, baseHeight_, 8);
}

}  // namespace tavio
