/*
 * Cuts text into pieces at any of a set of delimiter characters. The caller's position carries the
 * scan from one call to the next, and an empty token with position -1 ends it.
 */
#include "base/NextToken.h"

namespace tavio {

std::wstring NextToken(std::wstring_view text, std::wstring_view delimiters, int& position) {
  if (position < 0 || static_cast<std::size_t>(position) >= text.size()) {
    position = -1;
    return {};
  }
  const std::size_t start = text.find_first_not_of(delimiters, static_cast<std::size_t>(position));
  if (start == std::wstring_view::npos) {
    position = -1;
    return {};
  }
  std::size_t end = text.find_first_of(delimiters, start);
  if (end == std::wstring_view::npos) {
    // With "ab" the token ends at 2 and position becomes 3, past the text, so the next call
    // reports the end.
    end = text.size();
  }
  // One past the token's end: the delimiter that ended it is passed over too.
  position = static_cast<int>(end + 1);
  return std::wstring(text.substr(start, end - start));
}

std::vector<std::wstring> SplitTokens(std::wstring_view text, std::wstring_view delimiters) {
  std::vector<std::wstring> tokens;
  int position = 0;
  for (std::wstring token = NextToken(text, delimiters, position); !token.empty();
       token = NextToken(text, delimiters, position)) {
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace tavio
