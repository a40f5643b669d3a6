#include "app/ControlText.h"

#include "app/QtText.h"

namespace tavio {

QString ControlText(std::wstring_view text) {
  QString shown = ToQString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // A lone CR also breaks the line rather than showing as a stray glyph.
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

}  // namespace tavio
