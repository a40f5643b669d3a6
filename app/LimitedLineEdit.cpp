#include "app/LimitedLineEdit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <algorithm>

#include "config/ConfigChecks.h"

namespace tavio {

namespace {

struct Insertion {
  qsizetype start = 0;
  qsizetype size = 0;
};

// Where `after` differs from `before`: the text inserted in place of what was
// removed. The cursor after an insertion stands at its end, which settles the
// place when the same characters repeat around it.
Insertion InsertedPart(const QString& before, const QString& after, qsizetype cursorAfter) {
  qsizetype suffix = 0;
  const qsizetype tail = after.size() - cursorAfter;
  if (cursorAfter >= 0 && tail >= 0 && tail <= before.size() &&
      before.endsWith(after.right(tail))) {
    suffix = tail;
  } else {
    const qsizetype shorter = std::min(before.size(), after.size());
    while (suffix < shorter &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
      ++suffix;
    }
  }
  const qsizetype prefixLimit = std::min(before.size(), after.size()) - suffix;
  qsizetype prefix = 0;
  while (prefix < prefixLimit && before[prefix] == after[prefix]) {
    ++prefix;
  }
  return {prefix, after.size() - prefix - suffix};
}

}  // namespace

LimitedLineEdit::LimitedLineEdit(int limit, bool digitsOnly, QWidget* parent)
    : QLineEdit(parent), limit_(limit), digitsOnly_(digitsOnly) {
  // Qt's default of 32,767 would cut a longer value as it is put in.
  setMaxLength(kMaxTextLength);
}

bool LimitedLineEdit::Allows(const QString& before, const QString& after) const {
  const Insertion part = InsertedPart(before, after, -1);
  const QString inserted = after.mid(part.start, part.size);
  if (digitsOnly_ && std::any_of(inserted.begin(), inserted.end(), [](QChar c) {
        return c < QLatin1Char('0') || c > QLatin1Char('9');
      })) {
    return false;
  }
  // CR and LF are cut before this check; the other control characters,
  // which only a paste or a drop brings, would hide in a value.
  if (std::any_of(inserted.begin(), inserted.end(),
                  [](QChar c) { return IsControlCharacter(static_cast<wchar_t>(c.unicode())); })) {
    return false;
  }
  // Shortening is always allowed, also a text that is already too long.
  return after.size() <= limit_ || after.size() < before.size();
}

void LimitedLineEdit::CheckChange(const QString& before, int cursorBefore) {
  QString after = text();
  if (after == before) {
    return;
  }
  int cursor = cursorPosition();
  const Insertion part = InsertedPart(before, after, cursor);
  const QString inserted = after.mid(part.start, part.size);
  const auto lineEnd = static_cast<qsizetype>(
      std::find_if(inserted.begin(), inserted.end(),
                   [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }) -
      inserted.begin());
  const bool cut = lineEnd < inserted.size();
  if (cut) {
    after = after.left(part.start + lineEnd) + after.mid(part.start + part.size);
    cursor = static_cast<int>(part.start + lineEnd);
  }
  if (!Allows(before, after)) {
    setText(before);
    setCursorPosition(cursorBefore);
    QApplication::beep();
  } else if (cut) {
    setText(after);
    setCursorPosition(cursor);
  }
}

bool LimitedLineEdit::event(QEvent* event) {
  const QString before = text();
  const int cursor = cursorPosition();
  const bool handled = QLineEdit::event(event);
  CheckChange(before, cursor);
  return handled;
}

void LimitedLineEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (menu == nullptr) {
    return;
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QString before = text();
  const int cursor = cursorPosition();
  for (QAction* action : menu->findChildren<QAction*>()) {
    // Connected after the edit's own handler, so it sees the change made.
    connect(action, &QAction::triggered, this,
            [this, before, cursor] { CheckChange(before, cursor); });
  }
  menu->popup(event->globalPos());
}

}  // namespace tavio
