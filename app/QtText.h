#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tavio {

// The core keeps texts as wide strings; the widgets take QString.
inline QString ToQString(std::wstring_view text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::wstring ToWString(const QString& text) {
  return text.toStdWString();
}

}  // namespace tavio
