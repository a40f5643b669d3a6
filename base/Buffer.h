#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace tavio {

// Size of each of the tool's long-lived byte buffers (configuration text,
// exchange buffer, log buffer, file buffer).
inline constexpr std::size_t kBufferSize = 65536;

// A zero-terminated byte buffer of kBufferSize bytes; its text is everything
// before the first NUL. Starts out all zeros.
class TextBuffer {
 public:
  // The text before the first NUL.
  std::string_view Text() const;
  // Replaces the content with `text` and a NUL. Returns false, and changes
  // nothing, when `text` does not fit with its terminator.
  bool Assign(std::string_view text);
  // Zeroes every byte.
  void Clear();

  std::span<char, kBufferSize> Bytes() { return bytes_; }
  std::span<const char, kBufferSize> Bytes() const { return bytes_; }

 private:
  std::array<char, kBufferSize> bytes_{};
};

}  // namespace tavio
