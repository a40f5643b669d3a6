#pragma once

#include <QLineEdit>

namespace tavio {

// A single-line edit whose typing is limited: at most `limit` characters can
// be entered, and with `digitsOnly` only the digits 0 to 9. The limit holds for
// input only: a longer text put in by the program is shown whole, and the
// operator can still shorten it. Refused input beeps and changes nothing.
class LimitedLineEdit final : public QLineEdit {
  Q_OBJECT

 public:
  LimitedLineEdit(int limit, bool digitsOnly, QWidget* parent);

  int Limit() const { return limit_; }
  bool DigitsOnly() const { return digitsOnly_; }

  // Whether the change from `before` to `after` respects the limits.
  bool Allows(const QString& before, const QString& after) const;

 protected:
  // Every kind of input (keys, input methods, paste, drop, undo) arrives as an
  // event, so the change each event makes is checked here in one place.
  bool event(QEvent* event) override;

 private:
  int limit_;
  bool digitsOnly_;
};

}  // namespace tavio
