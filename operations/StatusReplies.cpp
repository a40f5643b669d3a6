#include "operations/StatusReplies.h"

#include <algorithm>
#include <limits>

#include "base/NextToken.h"
#include "base/UnicodeSpace.h"

namespace tavio {
namespace {

bool Contains(std::wstring_view text, std::wstring_view part) {
  return text.find(part) != std::wstring_view::npos;
}

// White space, an optional sign, then at least one digit.
bool HasLeadingNumber(std::wstring_view token) {
  std::size_t i = 0;
  while (i < token.size() && IsUnicodeSpace(token[i])) {
    ++i;
  }
  if (i < token.size() && (token[i] == L'+' || token[i] == L'-')) {
    ++i;
  }
  return i < token.size() && token[i] >= L'0' && token[i] <= L'9';
}

}  // namespace

int TokenValue(std::wstring_view token) {
  std::size_t i = 0;
  while (i < token.size() && IsUnicodeSpace(token[i])) {
    ++i;
  }
  bool negative = false;
  if (i < token.size() && (token[i] == L'+' || token[i] == L'-')) {
    negative = token[i] == L'-';
    ++i;
  }
  // Clamped to the range of int, as strtol does; the magnitude stops growing
  // long before it could overflow.
  long long magnitude = 0;
  for (; i < token.size() && token[i] >= L'0' && token[i] <= L'9'; ++i) {
    // With 99999999999 the magnitude stops at 9999999999, the first value above the int maximum,
    // and is clamped to 2147483647 below; the digits left are still passed over.
    if (magnitude <= std::numeric_limits<int>::max()) {
      magnitude = magnitude * 10 + (token[i] - L'0');
    }
  }
  const long long value = negative ? -magnitude : magnitude;
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

IoStatus ParseIoStatus(std::wstring_view reply) {
  IoStatus status{L"N/A", L"N/A"};
  if (!Contains(reply, L"Input") || !Contains(reply, L"Output")) {
    return status;
  }
  int position = 0;
  if (NextToken(reply, L"=", position).empty()) {
    return status;
  }
  // For "Input=1 - Output=0" this token is "1 ", the next call passes the second label and the
  // last token is "0", which gives ALTO and ASSENTE.
  const std::wstring input = NextToken(reply, L"-", position);
  if (input.empty()) {
    return status;
  }
  status.input = TokenValue(input) != 0 ? L"ALTO" : L"BASSO";
  // From here on a reply cut short keeps the input already read and leaves the output at N/A.
  if (NextToken(reply, L"=", position).empty()) {
    return status;
  }
  const std::wstring output = NextToken(reply, L"=", position);
  if (output.empty()) {
    return status;
  }
  status.output = TokenValue(output) != 0 ? L"PRESENTE" : L"ASSENTE";
  return status;
}

std::wstring ParseOperatorName(std::wstring_view reply) {
  if (!Contains(reply, L"+COPS:")) {
    return L"Nessuna rete";
  }
  int position = 0;
  if (NextToken(reply, L"\"", position).empty()) {
    return L"Nessuna rete";
  }
  const std::wstring name = NextToken(reply, L"\"", position);
  if (name.empty()) {
    return L"Nessuna rete";
  }
  return std::wstring(TrimUnicodeSpace(name));
}

SignalQuality ParseSignalQuality(std::wstring_view reply) {
  SignalQuality quality;
  if (!Contains(reply, L"+CSQ:")) {
    return quality;
  }
  int position = 0;
  if (NextToken(reply, L":", position).empty()) {
    return quality;
  }
  const std::wstring rssi = NextToken(reply, L",", position);
  if (rssi.empty()) {
    return quality;
  }
  quality.rssi = TokenValue(rssi);
  const std::wstring ber = NextToken(reply, L",", position);
  // TokenValue gives 0 for text without digits, so this check keeps a missing value apart from a
  // real 0.
  if (HasLeadingNumber(ber)) {
    quality.ber = TokenValue(ber);
  }
  return quality;
}

std::wstring ParseSignalLevel(std::wstring_view reply) {
  const SignalQuality quality = ParseSignalQuality(reply);
  return quality.rssi ? SignalText(*quality.rssi) : L" N/A";
}

std::optional<int> SignalDbm(int n) {
  if (n < 0 || n > 31) {
    return std::nullopt;
  }
  return 2 * n - 113;
}

std::wstring SignalText(int n) {
  const std::optional<int> dbm = SignalDbm(n);
  if (!dbm) {
    return L" N/A";
  }
  const int level = *dbm;
  // Levels are odd numbers from -113 to -51: n of 0 and 1 get no mark, 2 to 4 one, 5 to 9 two, 10
  // to 15 three, 16 to 19 four and 20 to 31 five. For n = 17 the text is " -79 dBm - OOOO".
  std::wstring_view marks;
  if (level < -110) {
    marks = L"";
  } else if (level <= -104) {
    marks = L" O";
  } else if (level <= -94) {
    marks = L" OO";
  } else if (level <= -82) {
    marks = L" OOO";
  } else if (level <= -74) {
    marks = L" OOOO";
  } else {
    marks = L" OOOOO";
  }
  return L" " + std::to_wstring(level) + L" dBm -" + std::wstring(marks);
}

}  // namespace tavio
