#pragma once

#include <string>
#include <string_view>

namespace tavio {

// The SHA-256 of `bytes` in lower-case hexadecimal (64 characters): the
// identity of an imported file's content, and of one imported line, so that
// what was recorded once is known again whatever the file was called.
std::string ContentHash(std::string_view bytes);

}  // namespace tavio
