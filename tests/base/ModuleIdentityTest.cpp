// What a module's replies to "AT+CGSN" and "AT+CIMI" prove: an IMEI only
// with its 15 digits and its check digit right, an IMSI only as digits of
// its length; anything else is unknown, never a wrong identity.

#include "base/ModuleIdentity.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tavio {
namespace {

// The same reply is read both as an IMEI and as an IMSI, with std::nullopt where it proves
// neither. Fifteen digits with a right check digit count as both, since the digits alone do not
// tell which command was answered.
struct IdentityCase {
  const char* name;
  std::wstring reply;
  std::optional<std::string> imei;
  std::optional<std::string> imsi;
};
void PrintTo(const IdentityCase& c, std::ostream* out) {
  *out << c.name;
}

class IdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityTest, KeepsOnlyWhatTheReplyProves) {
  EXPECT_EQ(ImeiOf(GetParam().reply), GetParam().imei);
  EXPECT_EQ(ImsiOf(GetParam().reply), GetParam().imsi);
}

// The check digit carries the refusals: 490154203237518 sums to 60, ending in 9 it sums to 61, and
// with its last two digits swapped to 58, none but the first a multiple of 10. An IMSI has no
// check digit, so those replies still pass as one. The Arabic-Indic row spells the valid number,
// which shows that only ASCII digits count.
INSTANTIATE_TEST_SUITE_P(
    Replies, IdentityTest,
    ::testing::Values(
        IdentityCase{"ImeiWithItsCheckDigit", L"490154203237518", "490154203237518",
                     "490154203237518"},
        IdentityCase{"ImeiWithBlanksAround", L" 356938035643809\r\n", "356938035643809",
                     "356938035643809"},
        IdentityCase{"WrongCheckDigit", L"490154203237519", std::nullopt, "490154203237519"},
        IdentityCase{"TwoDigitsSwapped", L"490154203237581", std::nullopt, "490154203237581"},
        IdentityCase{"FourteenDigitsIsAnImsiOnly", L"22210123456789", std::nullopt,
                     "22210123456789"},
        IdentityCase{"SixteenDigits", L"4901542032375180", std::nullopt, std::nullopt},
        IdentityCase{"ModemPrefix", L"+CGSN: 490154203237518", std::nullopt, std::nullopt},
        IdentityCase{"Error", L"ERROR", std::nullopt, std::nullopt},
        IdentityCase{"ArabicIndicDigits",
                     L"\x0664\x0669\x0660\x0661\x0665\x0664\x0662\x0660"
                     L"\x0663\x0662\x0663\x0667\x0665\x0661\x0668",
                     std::nullopt, std::nullopt},
        IdentityCase{"Empty", L"", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// In "91" the 9 doubles to 18, counted as 1 + 8 = 9, and 9 + 1 = 10 is valid; "92" gives 11. A
// lone "0" is refused although its sum is 0, because there is no digit before it to check.
TEST(LuhnCheckDigitTest, TheLastDigitChecksThoseBefore) {
  struct Case {
    std::string digits;
    bool valid;
  };
  for (const Case& c : {
           Case{"79927398713", true},
           Case{"79927398710", false},
           Case{"490154203237518", true},
           // Every second digit from the right doubled: a doubled 9 counts 9.
           Case{"91", true},
           Case{"92", false},
           Case{"18", true},
           Case{"00", true},
           Case{"0", false},
           Case{"", false},
       }) {
    EXPECT_EQ(LuhnCheckDigitValid(c.digits), c.valid) << c.digits;
  }
}

// The replies are kept exactly as given, blanks included; only the identities taken from them are
// trimmed.
TEST(ModuleIdentityTest, KeepsTheRepliesAndWhatTheyProve) {
  const ModuleIdentity known = ModuleIdentityOf(L"490154203237518", L" 222013330000001 ");
  EXPECT_EQ(known.imeiReply, L"490154203237518");
  EXPECT_EQ(known.imsiReply, L" 222013330000001 ");
  EXPECT_EQ(known.imei, "490154203237518");
  EXPECT_EQ(known.imsi, "222013330000001");

  // The 10 inside the error text must not be picked out as digits of an identity.
  const ModuleIdentity unknown = ModuleIdentityOf(L"ERROR", L"+CME ERROR: 10");
  EXPECT_EQ(unknown.imeiReply, L"ERROR");
  EXPECT_EQ(unknown.imsiReply, L"+CME ERROR: 10");
  EXPECT_EQ(unknown.imei, std::nullopt);
  EXPECT_EQ(unknown.imsi, std::nullopt);

  EXPECT_EQ(ModuleIdentityOf(L"", L""), ModuleIdentity{});
}

}  // namespace
}  // namespace tavio
