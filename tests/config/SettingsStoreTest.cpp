// The store under the tool's settings: numbers and texts, their fallbacks and
// ranges, several values at once, on the platform's own store (the INI file,
// or the registry on Windows).
#include "config/SettingsStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "tests/config/TempFolder.h"
#include "tests/support/ScopedEnv.h"
#endif

namespace tavio {
namespace {

constexpr std::string_view kNumberName = "TavioTestNumber";
constexpr std::string_view kTextName = "TavioTestText";
constexpr std::string_view kOtherName = "TavioTestOther";

// Each test on a store of its own: a fresh XDG_CONFIG_HOME, or on Windows
// the test's values removed from the tool's registry key at the end.
class SettingsStoreTest : public testing::Test {
 protected:
#ifdef _WIN32
  void TearDown() override {
    for (const std::string_view name : {kNumberName, kTextName, kOtherName}) {
      const std::wstring wide(name.begin(), name.end());
      RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Melk\\Tavio\\Settings", wide.c_str());
    }
  }
#else
  testing_support::TempFolder folder_;
  test::ScopedEnv configHome_{"XDG_CONFIG_HOME", folder_.Path().c_str()};
#endif
};

TEST_F(SettingsStoreTest, NothingStoredGivesTheFallbackAndAnEmptyText) {
  EXPECT_EQ(ReadNumberSetting(NumberKey(kNumberName, 42)), 42);
  EXPECT_EQ(ReadTextSetting(TextKey(kTextName)), "");
}

TEST_F(SettingsStoreTest, TextsComeBackAsWrittenInUtf8) {
  const SettingKey key = TextKey(kTextName);
  for (const std::string text : {"Unità; \"v2\" = 3", "C:\\Documenti\\Tavio", ""}) {
    ASSERT_TRUE(WriteSetting(key, text));
    EXPECT_EQ(ReadTextSetting(key), text);
  }
}

TEST_F(SettingsStoreTest, SeveralValuesAreWrittenAndReadTogether) {
  const SettingKey number = NumberKey(kNumberName, 1);
  const SettingKey text = TextKey(kTextName);
  const SettingKey other = NumberKey(kOtherName, 7);
  const SettingWrite writes[] = {{number, 12}, {text, std::string("COM3 e COM5")}};
  ASSERT_TRUE(WriteSettings(writes));

  const SettingKey keys[] = {number, text, other};
  const SettingValues read = ReadSettings(keys);
  EXPECT_EQ(read.Number(number), 12);
  EXPECT_EQ(read.Text(text), "COM3 e COM5");
  EXPECT_EQ(read.Number(other), 7);  // never written
}

// What a stored value reads as under a number key with fallback 5.
struct StoredNumberCase {
  const char* name;
  SettingValue stored;
  SettingRange range;
  int expected;
};

void PrintTo(const StoredNumberCase& c, std::ostream* out) {
  *out << c.name;
}

class StoredNumber : public SettingsStoreTest,
                     public testing::WithParamInterface<StoredNumberCase> {};

TEST_P(StoredNumber, ReadsWithinItsKeysRangeOrAsTheFallback) {
  const StoredNumberCase& c = GetParam();
  // A text goes in under a text key: stored as text, as an import may leave a number.
  const SettingKey writeKey =
      std::holds_alternative<int>(c.stored) ? NumberKey(kNumberName, 0) : TextKey(kNumberName);
  ASSERT_TRUE(WriteSetting(writeKey, c.stored));
  EXPECT_EQ(ReadNumberSetting(NumberKey(kNumberName, 5, c.range)), c.expected);
}

constexpr SettingRange kZeroToTen{0, 10};
constexpr int kLeast = std::numeric_limits<int>::min();
constexpr int kGreatest = std::numeric_limits<int>::max();

const StoredNumberCase kStoredNumbers[] = {
    {"InsideTheRange", 7, kZeroToTen, 7},
    {"AtTheRangesLeast", 0, kZeroToTen, 0},
    {"AtTheRangesGreatest", 10, kZeroToTen, 10},
    {"BelowTheRange", -1, kZeroToTen, 5},
    {"AboveTheRange", 11, kZeroToTen, 5},
    {"NegativeWithoutRange", -40, kAnyNumber, -40},
    {"LeastInt", kLeast, kAnyNumber, kLeast},
    {"GreatestInt", kGreatest, kAnyNumber, kGreatest},
    {"TextWithBlanks", std::string(" 12 "), kAnyNumber, 12},
    {"TextWithPlus", std::string("+3"), kAnyNumber, 3},
    {"TextOutsideTheRange", std::string("-2"), kZeroToTen, 5},
    {"TextNotANumber", std::string("abc"), kAnyNumber, 5},
    {"TextWithATail", std::string("3x"), kAnyNumber, 5},
    {"EmptyText", std::string(""), kAnyNumber, 5},
    {"TextTooLargeForAnInt", std::string("99999999999"), kAnyNumber, 5},
};

INSTANTIATE_TEST_SUITE_P(Store, StoredNumber, testing::ValuesIn(kStoredNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavio
