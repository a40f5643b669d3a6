#pragma once

// What the tool's one-line CSV files (the journal, the report) give back of
// the texts written into them, for the fuzz targets that write such a file
// and read it again.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"

namespace tavio::fuzz {

// A text as such a line holds it: line breaks become blanks.
inline std::wstring AsWritten(std::wstring_view given) {
  std::wstring text(given);
  std::replace_if(
      text.begin(), text.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
  return text;
}

// A text whose first character after its text marks is a line break reads
// back with its mark (the break is a blank by then, so the mark no longer
// looks like one): what such a text reads back as is not compared.
inline bool MarkSurvives(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(L'\'');
  return first != std::wstring_view::npos && (text[first] == L'\r' || text[first] == L'\n');
}

// True when `read` is what a line gives back of `given`.
inline bool ReadBack(const std::wstring& read, const std::wstring& given) {
  return MarkSurvives(given) || read == AsWritten(given);
}

// The texts of `bytes` split at NUL bytes, read as UTF-8: at most `most`.
inline std::vector<std::wstring> TextsAtNuls(std::string_view bytes, std::size_t most) {
  std::vector<std::wstring> texts;
  while (!bytes.empty() && texts.size() < most) {
    const std::size_t end = bytes.find('\0');
    texts.push_back(Utf8ToWide(bytes.substr(0, end)));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return texts;
}

}  // namespace tavio::fuzz
