#pragma once

#include <QCheckBox>

namespace tavio {

// A check box whose text wraps onto as many lines as its width needs.
class WrappingCheckBox final : public QCheckBox {
  Q_OBJECT

 public:
  WrappingCheckBox(const QString& text, QWidget* parent);

  // The height that the wrapped text needs at `width`.
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The whole box takes clicks, not only the indicator and the first line.
  bool hitButton(const QPoint& pos) const override;

 private:
  QRect TextRect() const;
};

}  // namespace tavio
