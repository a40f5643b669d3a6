#pragma once

#include <QMessageBox>
#include <string_view>

namespace tavio {

// The icon and the buttons that message-box flags ask for.
QMessageBox::Icon MessageBoxIcon(unsigned flags);
QMessageBox::StandardButtons MessageBoxButtons(unsigned flags);
// The number a message box returns for a pressed button (kIdOk, kIdYes ...).
int MessageBoxResult(QMessageBox::StandardButton button);

// Shows a message box with no owner window, modal for the whole application,
// and returns the button pressed as kIdOk, kIdYes and so on.
int RunMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags);

}  // namespace tavio
