#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace tavio {

// `frame`, a window's outer frame, kept inside `available` (the screen less
// its task bars and panels): no larger than it, and moved in where it would
// stand out past an edge.
QRect KeepInside(const QRect& frame, const QRect& available);

// The screen area a top-level window opens in: the available geometry of
// the screen under `near` (its own when null, else the primary screen).
QRect AvailableArea(const QWidget* near);

// Gives the top-level `window` the outer frame `frame` kept inside
// `available`; the decorations, where already known, are the frame's.
void PlaceWindow(QWidget& window, const QRect& frame, const QRect& available);

// Once the shown `window`'s decorations are known: its frame moved in, and
// made smaller, where it stands out of its screen's available area.
void KeepShownWindowInside(QWidget& window);
// The same, soon after the window is shown: the window manager draws the
// frame after the window is mapped, and only then says how large it is.
void KeepInsideOnceFramed(QWidget& window);

}  // namespace tavio
