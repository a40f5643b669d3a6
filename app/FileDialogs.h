#pragma once

#include <QStringList>
#include <string_view>

class QFileDialog;

namespace tavio {

// The filter of the configuration files, in the "text|patterns|...||" form.
inline constexpr std::wstring_view kConfigFileFilter =
    L"File TXT (*.txt)|*.txt|Tutti File (*.*)|*.*||";

// The name filters of a "text|patterns|...||" filter, one per pair: the text
// as the operator reads it.
QStringList NameFilters(std::wstring_view filter);

// Prepares a dialog for Open: an existing file, the initial name "*.txt".
void ConfigureOpenDialog(QFileDialog& dialog);
// Prepares a dialog for Save As: any name, confirmation before replacing a file.
void ConfigureSaveDialog(QFileDialog& dialog);

}  // namespace tavio
