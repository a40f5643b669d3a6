/*
 * Checks the parsers that turn the device's replies into the texts shown to the operator. Tables
 * feed whole replies, with echo, line breaks and the closing OK, and also damaged ones, so that
 * missing markers and values without digits have a fixed result. The last test pins how a number
 * is read from text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "operations/StatusReplies.h"

namespace tavio::test {
namespace {

// From 0 to 31 the level is 2 * n - 113 dBm, for example 17 gives 34 - 113 = -79; outside that
// range the text is N/A.
struct SignalCase {
  int n;
  std::wstring text;
};
void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << "+CSQ: " << c.n;
}

// The edges of every row of the signal table, and values outside it.
const SignalCase kSignalCases[] = {
    {0, L" -113 dBm -"},
    {1, L" -111 dBm -"},
    {2, L" -109 dBm - O"},
    {4, L" -105 dBm - O"},
    {5, L" -103 dBm - OO"},
    {9, L" -95 dBm - OO"},
    {10, L" -93 dBm - OOO"},
    {15, L" -83 dBm - OOO"},
    {16, L" -81 dBm - OOOO"},
    {17, L" -79 dBm - OOOO"},
    {19, L" -75 dBm - OOOO"},
    {20, L" -73 dBm - OOOOO"},
    {31, L" -51 dBm - OOOOO"},
    {32, L" N/A"},
    {99, L" N/A"},
    {-1, L" N/A"},
};

class SignalLevel : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalLevel, TextOfTheCsqValue) {
  EXPECT_EQ(SignalText(GetParam().n), GetParam().text);
  // The same value inside a whole reply must give the same text, so the 99 after the comma may not
  // leak into it.
  EXPECT_EQ(ParseSignalLevel(L"\r\n+CSQ: " + std::to_wstring(GetParam().n) + L",99\r\n\r\nOK\r\n"),
            GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(StatusReplies, SignalLevel, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) {
                           const int n = info.param.n;
                           // GoogleTest allows only letters, digits and underscores in a test
                           // name, so -1 becomes Minus1.
                           return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n);
                         });

struct ReplyCase {
  std::string name;
  std::wstring reply;
  std::wstring first;
  std::wstring second;
};
void PrintTo(const ReplyCase& c, std::ostream* out) {
  *out << c.name;
}

class CheckReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(CheckReply, InputAndOutput) {
  const IoStatus io = ParseIoStatus(GetParam().reply);
  EXPECT_EQ(io.input, GetParam().first);
  EXPECT_EQ(io.output, GetParam().second);
}

// Both words have to be in the reply before either value is read: WithoutOutput gives N/A twice
// although "Input=1" is readable. In NoSeparatorBeforeOutput both words are there, so the input is
// kept. The minus sign in "Input=-1" does not end the value.
const ReplyCase kCheckCases[] = {
    {"HighAndAbsent", L"Input=1 - Output=0\r\nOK\r\n", L"ALTO", L"ASSENTE"},
    {"LowAndPresent", L"check\r\r\nInput=0 - Output=1\r\nOK", L"BASSO", L"PRESENTE"},
    {"AnyNonZeroIsHigh", L"Input=2 - Output=-1", L"ALTO", L"PRESENTE"},
    {"MinusOneIsHigh", L"Input=-1 - Output=0", L"ALTO", L"ASSENTE"},
    {"NoDigitsIsLow", L"Input=x - Output=y", L"BASSO", L"ASSENTE"},
    {"WithoutOutput", L"Input=1 - Uscita=1", L"N/A", L"N/A"},
    {"WithoutInput", L"Ingresso=1 - Output=1", L"N/A", L"N/A"},
    {"MarkersAreCaseSensitive", L"input=1 - output=1", L"N/A", L"N/A"},
    // The parse stops at the first missing token and keeps what it found.
    {"NoSeparatorBeforeOutput", L"Input=1 Output", L"ALTO", L"N/A"},
    {"Empty", L"", L"N/A", L"N/A"},
};

INSTANTIATE_TEST_SUITE_P(StatusReplies, CheckReply, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return info.param.name; });

struct OperatorCase {
  std::string name;
  std::wstring reply;
  std::wstring shown;
};
void PrintTo(const OperatorCase& c, std::ostream* out) {
  *out << c.name;
}

class CopsReply : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(CopsReply, OperatorName) {
  EXPECT_EQ(ParseOperatorName(GetParam().reply), GetParam().shown);
}

// Empty quotes count as no network, just like a reply without quotes or without the marker.
const OperatorCase kCopsCases[] = {
    {"Quoted", L"\r\n+COPS: 0,0,\"I TIM\",2\r\n\r\nOK\r\n", L"I TIM"},
    {"BlanksAroundNameRemoved", L"+COPS: 0,0,\"  vodafone IT \t\",2", L"vodafone IT"},
    {"FirstQuotedFieldOnly", L"+COPS: 0,0,\"Iliad\",7,\"other\"", L"Iliad"},
    {"NoQuote", L"+COPS: 0\r\nOK", L"Nessuna rete"},
    {"EmptyQuotes", L"+COPS: 0,0,\"\"", L"Nessuna rete"},
    {"NoMarker", L"\r\nERROR\r\n", L"Nessuna rete"},
};

INSTANTIATE_TEST_SUITE_P(StatusReplies, CopsReply, ::testing::ValuesIn(kCopsCases),
                         [](const auto& info) { return info.param.name; });

TEST(CsqReplyTest, WithoutItsMarkerOrValueIsNotAvailable) {
  EXPECT_EQ(ParseSignalLevel(L"\r\nOK\r\n"), L" N/A");
  // A marker with nothing after it has no value, unlike the text without digits below, which
  // counts as 0.
  EXPECT_EQ(ParseSignalLevel(L"+CSQ:"), L" N/A");
  EXPECT_EQ(ParseSignalLevel(L"+csq: 20,99"), L" N/A");
  EXPECT_EQ(ParseSignalLevel(L"+CSQ: abc,99"), L" -113 dBm -");  // no digits: 0
}

TEST(TokenValueTest, ReadsLikeTheCLibrary) {
  EXPECT_EQ(TokenValue(L" \t42abc"), 42);
  EXPECT_EQ(TokenValue(L"+7"), 7);
  EXPECT_EQ(TokenValue(L"-3 "), -3);
  EXPECT_EQ(TokenValue(L"abc"), 0);
  // The sign must stand directly before a digit.
  EXPECT_EQ(TokenValue(L"- 3"), 0);
  EXPECT_EQ(TokenValue(L""), 0);
  // Values beyond the range of int stop at its limits instead of wrapping round.
  EXPECT_EQ(TokenValue(L"99999999999999999999"), INT_MAX);
  EXPECT_EQ(TokenValue(L"-99999999999999999999"), INT_MIN);
}

}  // namespace
}  // namespace tavio::test
