#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace tavio {

// Converts dialog units into pixels through a font, so that a dialog laid out
// in dialog units grows and shrinks with its font: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of
// its height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int X(int units) const;
  int Y(int units) const;
  QSize Size(int width, int height) const { return {X(width), Y(height)}; }
  QRect Rect(int x, int y, int width, int height) const {
    return {X(x), Y(y), X(width), Y(height)};
  }

  int BaseWidth() const { return baseWidth_; }
  int BaseHeight() const { return baseHeight_; }

 private:
  int baseWidth_;
  int baseHeight_;
};

}  // namespace tavio
