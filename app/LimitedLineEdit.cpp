#include "app/LimitedLineEdit.h"

#include <QApplication>
#include <algorithm>

namespace tavio {

LimitedLineEdit::LimitedLineEdit(int limit, bool digitsOnly, QWidget* parent)
    : QLineEdit(parent), limit_(limit), digitsOnly_(digitsOnly) {}

bool LimitedLineEdit::Allows(const QString& before, const QString& after) const {
  // The inserted part: what lies between the common start and the common end.
  const qsizetype shorter = std::min(before.size(), after.size());
  qsizetype prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) {
    ++prefix;
  }
  qsizetype suffix = 0;
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
  if (digitsOnly_ && std::any_of(inserted.begin(), inserted.end(), [](QChar c) {
        return c < QLatin1Char('0') || c > QLatin1Char('9');
      })) {
    return false;
  }
  // Shortening is always allowed, also a text that is already too long.
  return after.size() <= limit_ || after.size() < before.size();
}

bool LimitedLineEdit::event(QEvent* event) {
  const QString before = text();
  const int cursor = cursorPosition();
  const bool handled = QLineEdit::event(event);
  if (text() != before && !Allows(before, text())) {
    setText(before);
    setCursorPosition(cursor);
    QApplication::beep();
  }
  return handled;
}

}  // namespace tavio
