#include "base/CsvRecords.h"

#include <algorithm>

namespace tavio {
namespace {

bool IsLineEnd(wchar_t c) {
  return c == L'\r' || c == L'\n';
}

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

}  // namespace

wchar_t CsvHeaderSeparator(std::wstring_view text) {
  std::size_t semicolons = 0;
  std::size_t commas = 0;
  bool quoted = false;
  for (const wchar_t c : text) {
    if (c == L'"') {
      quoted = !quoted;
    } else if (!quoted && IsLineEnd(c)) {
      break;
    } else if (!quoted && c == L';') {
      ++semicolons;
    } else if (!quoted && c == L',') {
      ++commas;
    }
  }
  return commas > semicolons ? L',' : L';';
}

bool CsvRecords::Next(CsvRecord& record) {
  if (at_ >= text_.size()) {
    return false;
  }
  record = CsvRecord{.row = ++row_, .cells = {std::wstring()}, .openQuoteCell = std::nullopt};
  while (at_ < text_.size()) {
    const wchar_t c = text_[at_];
    std::wstring& cell = record.cells.back();
    if (c == L'"' && std::all_of(cell.begin(), cell.end(), IsBlank)) {
      cell.clear();
      ++at_;
      if (!TakeQuoted(cell)) {
        record.openQuoteCell = record.cells.size() - 1;
        return true;
      }
    } else if (c == separator_) {
      ++at_;
      record.cells.emplace_back();
    } else if (IsLineEnd(c)) {
      ++at_;
      if (c == L'\r' && at_ < text_.size() && text_[at_] == L'\n') {
        ++at_;
      }
      return true;
    } else {
      cell += c;
      ++at_;
    }
  }
  return true;
}

// The rest of a quoted cell, past its closing quote; false when the text
// ends first.
bool CsvRecords::TakeQuoted(std::wstring& cell) {
  while (at_ < text_.size()) {
    const wchar_t c = text_[at_++];
    if (c != L'"') {
      cell += c;
    } else if (at_ < text_.size() && text_[at_] == L'"') {
      cell += L'"';
      ++at_;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace tavio
