#pragma once

#include <QFrame>

#include "app/CommandTarget.h"

namespace tavio {

// The main window's client view: an empty area with a sunken edge.
class CChildView final : public QFrame, public CommandTarget {
  Q_OBJECT

 public:
  explicit CChildView(QWidget* parent);

  // The view handles no command.
  bool OnCmdMsg(unsigned id) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavio
