#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavio {

// The core keeps texts as wide strings; the widgets take QString.
inline QString ToQString(std::wstring_view text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Texts the core keeps in UTF-8: adapter names, field keys.
inline QString Utf8ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::wstring ToWString(const QString& text) {
  return text.toStdWString();
}

// File names go through UTF-16, which needs no locale: a wide string would be
// converted with the C++ global locale and fail on accented names.
inline std::filesystem::path ToPath(const QString& text) {
  return std::filesystem::path(text.toStdU16String());
}

}  // namespace tavio
