/*
 * Checks splitting text at delimiter characters, one token at a time through a position the caller
 * keeps, or all at once. Runs of delimiters count as one break, so an empty token can only mean
 * the end.
 */
#include "base/NextToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavio {
namespace {

TEST(NextToken, WalksTokensAndEndsWithEmptyTokenAndMinusOne) {
  const std::wstring text = L",,12,,ab,";
  int position = 0;
  EXPECT_EQ(NextToken(text, L",", position), L"12");
  EXPECT_EQ(position, 5);  // one past the token's end
  EXPECT_EQ(NextToken(text, L",", position), L"ab");
  EXPECT_EQ(position, 9);
  EXPECT_EQ(NextToken(text, L",", position), L"");
  EXPECT_EQ(position, -1);
  // Once at the end it stays there.
  EXPECT_EQ(NextToken(text, L",", position), L"");
  EXPECT_EQ(position, -1);
}

TEST(NextToken, TokenAtTheEndOfTheText) {
  int position = 0;
  EXPECT_EQ(NextToken(L"x y", L" ", position), L"x");
  EXPECT_EQ(NextToken(L"x y", L" ", position), L"y");
  // The token ends at 3, the text's length, so the position is 4, beyond the text; the next call
  // must accept that.
  EXPECT_EQ(position, 4);
  EXPECT_EQ(NextToken(L"x y", L" ", position), L"");
  EXPECT_EQ(position, -1);
}

// Each character of the delimiters separates by itself, so "\r\n" also splits at a lone \r or \n.
TEST(SplitTokens, NeverYieldsEmptyPieces) {
  const struct {
    std::wstring text;
    std::wstring delimiters;
    std::vector<std::wstring> tokens;
  } cases[] = {
      {L"", L",", {}},
      {L",,,", L",", {}},
      {L"a", L",", {L"a"}},
      {L"a\r\r\nb\nc\rd", L"\r\n", {L"a", L"b", L"c", L"d"}},
      {L"\r\n\r\na\r\n\r\n", L"\r\n", {L"a"}},
      {L"+CSQ: 17,99", L",", {L"+CSQ: 17", L"99"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitTokens(c.text, c.delimiters), c.tokens) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace tavio
