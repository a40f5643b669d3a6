/*
 * Checks looking up and changing one value in an INI text held as a string. A lookup gives no
 * value when the section or key is absent, and a change returns the whole new text with the other
 * lines as they were.
 */
#include "base/IniText.h"

#include <gtest/gtest.h>

#include <string>

namespace tavio {
namespace {

TEST(FindIniValue, FindsTheKeyOnlyInItsSection) {
  // The same key stands in the sections before and after, so a lookup that ignored sections would
  // give 9 instead of 4.
  const std::string text =
      "[General]\nSerialPort=9\n\n[Settings]\n; comment\n SerialPort = 4 \nOther=x\n"
      "[More]\nSerialPort=7\n";
  EXPECT_EQ(FindIniValue(text, "Settings", "SerialPort"), "4");
  EXPECT_EQ(FindIniValue(text, "More", "SerialPort"), "7");
  EXPECT_EQ(FindIniValue(text, "Settings", "Missing"), std::nullopt);
  // Section names are compared with their case.
  EXPECT_EQ(FindIniValue(text, "settings", "SerialPort"), std::nullopt);
  EXPECT_EQ(FindIniValue("", "Settings", "SerialPort"), std::nullopt);
  EXPECT_EQ(FindIniValue("[Settings]\r\nSerialPort=\"12\"\r\n", "Settings", "SerialPort"), "12");
}

TEST(SetIniValue, ChangesOnlyTheKeysLine) {
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"empty file", "", "[Settings]\nSerialPort=3\n"},
      {"other section", "[Window]\nWidth=800", "[Window]\nWidth=800\n\n[Settings]\nSerialPort=3\n"},
      {"replaced in place", "[Settings]\nA=1\nSerialPort=12\nB=2\n[X]\nSerialPort=5\n",
       "[Settings]\nA=1\nSerialPort=3\nB=2\n[X]\nSerialPort=5\n"},
      {"added to its section", "[Settings]\nA=1\n\n[X]\nY=2\n",
       "[Settings]\nA=1\nSerialPort=3\n\n[X]\nY=2\n"},
  };
  // A new key goes before the blank line that ends its section.
  for (const auto& c : cases) {
    EXPECT_EQ(SetIniValue(c.before, "Settings", "SerialPort", "3"), c.after) << c.name;
  }
}

}  // namespace
}  // namespace tavio
