/*
 * Reads and fills a fixed-size text buffer, with the first NUL marking where its text ends.
 */
#include "base/Buffer.h"

#include <algorithm>
#include <cstring>

namespace tavio {

std::string_view TextBuffer::Text() const {
  // The bounded search stops at the buffer's end even if Bytes() was used to overwrite every NUL.
  return std::string_view(bytes_.data(), strnlen(bytes_.data(), bytes_.size()));
}

bool TextBuffer::Assign(std::string_view text) {
  // The terminator needs one byte, so 65535 characters fit and 65536 do not.
  if (text.size() >= bytes_.size()) {
    return false;
  }
  std::copy(text.begin(), text.end(), bytes_.begin());
  bytes_[text.size()] = '\0';
  return true;
}

void TextBuffer::Clear() {
  bytes_.fill('\0');
}

}  // namespace tavio
