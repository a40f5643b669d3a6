#include "sms/PhoneNumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/sms/SmsTestSupport.h"

namespace tavio {
namespace {

struct NumberCase {
  const char* name;
  std::wstring written;
  std::optional<std::wstring> international;
};
void PrintTo(const NumberCase& c, std::ostream* out) {
  *out << c.name;
}

class InternationalForm : public testing::TestWithParam<NumberCase> {};

TEST_P(InternationalForm, OfHowTheNumberIsWritten) {
  EXPECT_EQ(InternationalPhoneNumber(GetParam().written), GetParam().international);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, InternationalForm,
    testing::Values(NumberCase{"PlusWithBlanks", L"+39 333 123 4567", L"+393331234567"},
                    NumberCase{"DoubleZeroWithDots", L"0039 333.123.45.67", L"+393331234567"},
                    NumberCase{"CountryCodeWithoutPlus", L"393331234567", L"+393331234567"},
                    NumberCase{"NationalMobileWithDash", L"333-1234567", L"+393331234567"},
                    NumberCase{"NationalMobileOfNineDigits", L"333123456", L"+39333123456"},
                    NumberCase{"NoBreakSpaceAndTab", L"333\u00A0123\t4567", L"+393331234567"},
                    // A mobile prefix 393 is the country code only when the length says so.
                    NumberCase{"MobileStartingWith393", L"3931234567", L"+393931234567"},
                    NumberCase{"CountryCodeBefore393", L"393931234567", L"+393931234567"},
                    NumberCase{"FixedWithParentheses", L"(02) 1234 5678", L"+390212345678"},
                    NumberCase{"FixedWithSlash", L"0565/123456", L"+390565123456"},
                    NumberCase{"CountryCodeBeforeFixed", L"390212345678", L"+390212345678"},
                    NumberCase{"ForeignWithPlus", L"+41 79 123 45 67", L"+41791234567"},
                    NumberCase{"ForeignWithDoubleZero", L"0041791234567", L"+41791234567"},
                    NumberCase{"Empty", L"", std::nullopt},
                    NumberCase{"SenderName", L"TIM", std::nullopt},
                    NumberCase{"ShortServiceNumber", L"40916", std::nullopt},
                    NumberCase{"OnlyAPlus", L"+", std::nullopt},
                    NumberCase{"LetterInside", L"+39 333 123456x", std::nullopt},
                    NumberCase{"NationalOfNoKnownKind", L"12345678", std::nullopt},
                    NumberCase{"CountryCodeAndTooFewDigits", L"39333", std::nullopt},
                    NumberCase{"MobileOfElevenDigits", L"33312345678", std::nullopt},
                    NumberCase{"PlusBeforeZero", L"+0039333123456", std::nullopt},
                    NumberCase{"SixteenDigits", L"+1234567890123456", std::nullopt}),
    test::kCaseName);

TEST(SamePhoneNumber, OneNumberHoweverWritten) {
  EXPECT_TRUE(SamePhoneNumber(L"+393331234567", L"333 1234567"));
  EXPECT_TRUE(SamePhoneNumber(L"0039 02 1234 5678", L"(02) 12345678"));
  EXPECT_FALSE(SamePhoneNumber(L"+393331234567", L"3331234568"));
  EXPECT_FALSE(SamePhoneNumber(L"+41791234567", L"0791234567"));
  EXPECT_FALSE(SamePhoneNumber(L"TIM", L"TIM"));
}

}  // namespace
}  // namespace tavio
