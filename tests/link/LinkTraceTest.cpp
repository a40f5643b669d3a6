// The communication trace's lines, without a port.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "link/LinkTrace.h"

namespace tavio {
namespace {

// Copies each line into a string of its own, since the view it is handed need not stay valid after
// the call. Tests declare it before the trace that writes to it, so it outlives that trace.
class Lines final : public TraceSink {
 public:
  void TraceLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The span borrows the text, so the text must live through the call that reads it.
std::span<const char> Bytes(std::string_view text) {
  return {text.data(), text.size()};
}

TEST(LinkTraceTest, EscapesEveryByteThatIsNotPrintableAscii) {
  const struct {
    // A std::string rather than a literal pointer, so that the case with a zero byte keeps its
    // given length of 3 instead of ending at the zero.
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"vivo\r", "vivo\\r"},
      {"\r\nOK\r\n", "\\r\\nOK\\r\\n"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x7F\x80\xFF\t", "\\x7F\\x80\\xFF\\x09"},
      {"C:\\x", "C:\\\\x"},  // a backslash is doubled, so \x in the text stays unambiguous
      {"utenza $POD = ~!", "utenza $POD = ~!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeTraceBytes(Bytes(c.bytes)), c.shown) << c.shown;
  }
}

TEST(LinkTraceTest, OneLineEachWithTimeDirectionAndBytes) {
  Lines sink;
  LinkTrace trace(sink, false);
  trace.Sent(Bytes("vivo\r"));
  trace.Received(Bytes("\r\nOK\r\n"));
  trace.Result(0);

  ASSERT_EQ(sink.lines.size(), 3u);
  // regex_match has to cover the whole line and "." matches neither CR nor LF, so a control
  // character left raw would fail here.
  const std::regex line(R"( {3,}\d+\.\d{3} (TX|RX|RESULT) (.*))");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(sink.lines[0], match, line)) << sink.lines[0];
  EXPECT_EQ(match[1], "TX");
  EXPECT_EQ(match[2], "vivo\\r");
  ASSERT_TRUE(std::regex_match(sink.lines[1], match, line)) << sink.lines[1];
  EXPECT_EQ(match[2], "\\r\\nOK\\r\\n");
  ASSERT_TRUE(std::regex_match(sink.lines[2], match, line)) << sink.lines[2];
  EXPECT_EQ(match[1], "RESULT");
  EXPECT_EQ(match[2], "0");
  // Ten characters of time: columns line up until 100 seconds have passed.
  EXPECT_EQ(sink.lines[0].find(" TX "), 10u);
}

TEST(LinkTraceTest, AFileBodyIsItsSizeAndBothEndsUnlessFullBodiesAreAsked) {
  std::string body = "codice POD =IT001E00012345\r\n";
  body += std::string(1000, 'x');
  body += "risposta reset =fine\r\n";
  Lines shortened;
  LinkTrace(shortened, false).SentBody(Bytes(body));
  Lines full;
  LinkTrace(full, true).SentBody(Bytes(body));
  Lines small;
  LinkTrace(small, false).SentBody(Bytes("stato =1\r\n"));

  ASSERT_EQ(shortened.lines.size(), 1u);
  // 28 + 1000 + 22 bytes make 1050. The first and last 16 are shown, counted before escaping: the
  // final \r\n is two bytes of the tail though it takes four characters. substr(11) cuts the time
  // and one blank.
  EXPECT_EQ(shortened.lines[0].substr(11),
            "TX [1050 bytes] codice POD =IT00 ... ta reset =fine\\r\\n");
  ASSERT_EQ(full.lines.size(), 1u);
  EXPECT_EQ(full.lines[0].substr(11), "TX [1050 bytes] " + EscapeTraceBytes(Bytes(body)));
  // At 10 bytes the body is shown whole, with no gap marked, even though full bodies were not
  // asked for.
  EXPECT_EQ(small.lines.at(0).substr(11), "TX [10 bytes] stato =1\\r\\n");
}

TEST(LinkTraceTest, DroppedBytesAndAWaitGivenUpHaveLinesOfTheirOwn) {
  Lines sink;
  LinkTrace trace(sink, false);
  trace.Dropped(Bytes("numeri =+39\r\n\x01"));
  trace.LimitReached(std::chrono::milliseconds(20066), 40);

  ASSERT_EQ(sink.lines.size(), 2u);
  // Cutting at 10 instead of 11 keeps the blank before the word in the comparison.
  EXPECT_EQ(sink.lines[0].substr(10), " DROP numeri =+39\\r\\n\\x01");
  EXPECT_EQ(sink.lines[1].substr(10),
            " LIMIT overall limit reached after 20066 ms, 40 bytes received");
}

}  // namespace
}  // namespace tavio
