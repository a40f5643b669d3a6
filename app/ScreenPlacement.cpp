/*
 * Fits top-level windows into the usable part of their screen. The correction of a shown window
 * starts from a delayed check, compares the outer frame with the available area, and moves or
 * shrinks the window only when it sticks out.
 */
#include "app/ScreenPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace tavio {
namespace {

// How long after the window is shown its frame is looked at: enough for the
// window manager to have framed it.
constexpr int kFramedAfterMs = 250;

}  // namespace

QRect KeepInside(const QRect& frame, const QRect& available) {
  const QSize size = frame.size().boundedTo(available.size());
  // QRect::right() is left + width - 1, hence the + 1. In an area 0 to 1919, a frame 800 wide at
  // 1500 moves to 1120. Bounding the size first keeps the upper limit from falling below the lower
  // one, which std::clamp requires.
  const int left = std::clamp(frame.left(), available.left(), available.right() + 1 - size.width());
  const int top = std::clamp(frame.top(), available.top(), available.bottom() + 1 - size.height());
  return {QPoint(left, top), size};
}

QRect AvailableArea(const QWidget* near) {
  const QScreen* screen = near != nullptr ? near->screen() : nullptr;
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

void PlaceWindow(QWidget& window, const QRect& frame, const QRect& available) {
  const QRect inside = available.isEmpty() ? frame : KeepInside(frame, available);
  // resize() takes the size without decorations but move() positions the outer frame, so only the
  // size is corrected.
  const QSize decorations = window.frameGeometry().size() - window.geometry().size();
  window.resize(inside.size() - decorations);
  window.move(inside.topLeft());
}

void KeepShownWindowInside(QWidget& window) {
  const QRect available = AvailableArea(&window);
  const QRect frame = window.frameGeometry();
  if (!available.isEmpty() && !available.contains(frame)) {
    PlaceWindow(window, frame, available);
  }
}

void KeepInsideOnceFramed(QWidget& window) {
  QTimer::singleShot(kFramedAfterMs, &window, [framed = QPointer<QWidget>(&window)] {
    if (framed && framed->isVisible()) {
      KeepShownWindowInside(*framed);
    }
  });
}

}  // namespace tavio
