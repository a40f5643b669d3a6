#include "app/MessageBox.h"

#include <QPushButton>

#include "app/QtText.h"
#include "operations/FrontEnd.h"

namespace tavio {

QMessageBox::Icon MessageBoxIcon(unsigned flags) {
  switch (flags & kMbIconMask) {
    case kMbIconError:
      return QMessageBox::Critical;
    case kMbIconQuestion:
      return QMessageBox::Question;
    case kMbIconWarning:
      return QMessageBox::Warning;
    case kMbIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons MessageBoxButtons(unsigned flags) {
  constexpr unsigned kOkCancel = 0x01;
  constexpr unsigned kYesNoCancel = 0x03;
  // The masked value is a number, not a set of bits: 0x03 means Yes, No and Cancel, although it
  // contains the bit of 0x01. Values without a case, 0 included, get a single OK.
  switch (flags & kMbButtonMask) {
    case kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case kMbYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case kMbRetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
    default:
      return QMessageBox::Ok;
  }
}

int MessageBoxResult(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Cancel:
      return kIdCancel;
    case QMessageBox::Retry:
      return kIdRetry;
    case QMessageBox::Yes:
      return kIdYes;
    case QMessageBox::No:
      return kIdNo;
    default:
      return kIdOk;
  }
}

int RunMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags) {
  QMessageBox box(MessageBoxIcon(flags), ToQString(caption), ToQString(text),
                  MessageBoxButtons(flags));
  // Left to itself, Qt guesses the format and would render text that looks like markup.
  box.setTextFormat(Qt::PlainText);
  if ((flags & kMbDefButton2) != 0) {
    // The second button (No, Cancel) answers Enter.
    const bool yesNo = MessageBoxButtons(flags).testFlag(QMessageBox::No);
    box.setDefaultButton(yesNo ? QMessageBox::No : QMessageBox::Cancel);
  }
  box.setWindowModality(Qt::ApplicationModal);
  const int pressed = box.exec();
  // The cast holds because the box has standard buttons only, for which exec() returns the
  // StandardButton value.
  return MessageBoxResult(static_cast<QMessageBox::StandardButton>(pressed));
}

}  // namespace tavio
