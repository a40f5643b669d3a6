#include "app/ChildView.h"

namespace tavio {

CChildView::CChildView(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("ChildView"));
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // Painted in the window colour, nothing on it.
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::StrongFocus);
}

bool CChildView::OnCmdMsg(unsigned) {
  return false;
}

void CChildView::paintEvent(QPaintEvent* event) {
  // Only the edge: the view shows nothing.
  QFrame::paintEvent(event);
}

}  // namespace tavio
