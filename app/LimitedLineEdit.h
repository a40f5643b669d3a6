#pragma once

#include <QLineEdit>

class QContextMenuEvent;

namespace tavio {

// A single-line edit whose input is limited: at most `limit` characters can
// be entered, with `digitsOnly` only the digits 0 to 9, and of what is typed,
// pasted or dropped only the part before its first CR or LF is kept, as a
// single-line edit control does; what is left must hold no other control
// character (TAB, ESC, DEL, C1; see IsControlCharacter). The limits hold for
// input only: a longer text put in by the program (up to kMaxTextLength) is
// shown whole, and the operator can still shorten it. Refused input beeps and
// changes nothing.
class LimitedLineEdit final : public QLineEdit {
  Q_OBJECT

 public:
  // The longest text the edit holds: a configuration value never exceeds it.
  static constexpr int kMaxTextLength = 65535;

  LimitedLineEdit(int limit, bool digitsOnly, QWidget* parent);

  int Limit() const { return limit_; }
  bool DigitsOnly() const { return digitsOnly_; }

  // Whether the change from `before` to `after` respects the limits.
  bool Allows(const QString& before, const QString& after) const;

 protected:
  // Keys, input methods, paste by shortcut, drop and undo arrive as events,
  // so the change each event makes is checked here in one place.
  bool event(QEvent* event) override;
  // The context menu's actions run after the menu's event has been handled:
  // each is checked as it is triggered.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Cuts what the change inserted at its first CR or LF, then keeps the
  // change if the limits allow it or restores `before`.
  void CheckChange(const QString& before, int cursorBefore);

  int limit_;
  bool digitsOnly_;
};

}  // namespace tavio
