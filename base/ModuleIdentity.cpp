#include "base/ModuleIdentity.h"

#include <algorithm>
#include <utility>

#include "base/UnicodeSpace.h"

namespace tavio {
namespace {

std::optional<std::string> DigitsOf(std::wstring_view reply, std::size_t least, std::size_t most) {
  const std::wstring_view text = TrimUnicodeSpace(reply);
  if (text.size() < least || text.size() > most ||
      !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
    return std::nullopt;
  }
  return std::string(text.begin(), text.end());
}

}  // namespace

bool LuhnCheckDigitValid(std::string_view digits) {
  if (digits.size() < 2) {
    return false;
  }
  int sum = 0;
  // From the right: the check digit as it is, then every second digit doubled.
  for (std::size_t i = 0; i < digits.size(); ++i) {
    int digit = digits[digits.size() - 1 - i] - '0';
    if (i % 2 == 1) {
      digit *= 2;
      if (digit > 9) {
        digit -= 9;
      }
    }
    sum += digit;
  }
  return sum % 10 == 0;
}

std::optional<std::string> ImeiOf(std::wstring_view reply) {
  std::optional<std::string> digits = DigitsOf(reply, 15, 15);
  if (!digits || !LuhnCheckDigitValid(*digits)) {
    return std::nullopt;
  }
  return digits;
}

std::optional<std::string> ImsiOf(std::wstring_view reply) {
  return DigitsOf(reply, 14, 15);
}

ModuleIdentity ModuleIdentityOf(std::wstring imeiReply, std::wstring imsiReply) {
  ModuleIdentity identity;
  identity.imeiReply = std::move(imeiReply);
  identity.imsiReply = std::move(imsiReply);
  identity.imei = ImeiOf(identity.imeiReply);
  identity.imsi = ImsiOf(identity.imsiReply);
  return identity;
}

}  // namespace tavio
