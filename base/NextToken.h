#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavio {

// Tokenizer of the reply parsers. From `position` (0 on the first call) skips
// every delimiter character; at the end of the text returns an empty token and
// sets `position` to -1. Otherwise returns the text up to the next delimiter
// or the end, and moves `position` one past the token.
std::wstring NextToken(std::wstring_view text, std::wstring_view delimiters, int& position);

// Every non-empty piece of `text` between delimiter characters, in order.
std::vector<std::wstring> SplitTokens(std::wstring_view text, std::wstring_view delimiters);

}  // namespace tavio
