/*
 * Checks the two conversions between configuration text and file bytes, first on strings and then
 * through real files. Writing turns each LF into CR LF, while reading reduces a line end to one
 * CR, so text that was read needs its CR LF back before it is written again. The file tests also
 * fix the size limit of the text and require that a failed write leaves the folder as it was.
 */
#include "config/ConfigFile.h"

#include <gtest/gtest.h>

#include <string>

#include "base/AtomicFile.h"
#include "tests/config/TempFolder.h"

namespace tavio {
namespace {

using testing_support::kDefaultConfigText;
using testing_support::ReadBytes;
using testing_support::ReplaceAll;
using testing_support::TempFolder;
using testing_support::WriteBytes;

TEST(ConfigTextToFileBytes, EveryLfBecomesCrLf) {
  EXPECT_EQ(ConfigTextToFileBytes("a\r\nb\r\n"), "a\r\r\nb\r\r\n");
  // An LF without a CR before it is converted too; a CR alone and a byte above 7F pass unchanged.
  EXPECT_EQ(ConfigTextToFileBytes("\n\r\xE0"), "\r\n\r\xE0");
  const std::string bytes = ConfigTextToFileBytes(kDefaultConfigText);
  // 481 bytes of text and one more CR for each of its 12 lines.
  EXPECT_EQ(bytes.size(), 493u);
  EXPECT_EQ(bytes, ReplaceAll(kDefaultConfigText, "\r\n", "\r\r\n"));
}

TEST(FileBytesToConfigText, LineEndsBecomeOneCr) {
  // An LF and up to two CRs right before it become one CR. With three CRs the first one stays, so
  // CR CR CR LF gives CR CR. The case with a NUL passes its length, 5, or the string would end
  // there.
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"a\r\r\nb\r\r\n", "a\rb\r"},  // as written by us
      {"a\r\nb\r\n", "a\rb\r"},      // CR LF
      {"a\nb\n", "a\rb\r"},          // LF alone
      {"a\rb", "a\rb"},              // CR alone passes
      {"a\r\r\r\nb", "a\r\rb"},      // one CR before the LF is dropped, as always
      {"a\n\nb", "a\r\rb"},
      {std::string("\xE0\xE8\x81\x00z", 5), std::string("\xE0\xE8\x81\x00z", 5)},
      {"end\r", "end\r"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileBytesToConfigText(c.bytes), c.text) << testing::PrintToString(c.bytes);
  }
}

class ConfigFileTest : public testing::Test {
 protected:
  TempFolder folder_;
  // Declared after folder_, which its initializer uses.
  const std::filesystem::path file_ = folder_ / "config.txt";
};

TEST_F(ConfigFileTest, WritesAndReadsBackTheDefaultText) {
  ASSERT_TRUE(WriteConfigFile(file_, kDefaultConfigText));
  const std::string bytes = ReadBytes(file_);
  EXPECT_EQ(bytes.size(), 493u);
  // No NUL and no UTF-8 byte order mark may reach the file: only the text itself is written.
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
  std::string text;
  ASSERT_EQ(ReadConfigFile(file_, text), ConfigFileRead::Ok);
  EXPECT_EQ(text, ReplaceAll(kDefaultConfigText, "\r\n", "\r"));
}

TEST_F(ConfigFileTest, AccentedLettersRoundTripByteForByte) {
  const std::string original = ReplaceAll(ConfigTextToFileBytes(kDefaultConfigText),
                                          "codice POD =", "codice POD =citt\xE0 \x80\x9D\xFF");
  WriteBytes(file_, original);
  std::string text;
  ASSERT_EQ(ReadConfigFile(file_, text), ConfigFileRead::Ok);
  // The text comes back with a CR alone at each line end. Writing it like that would lose the LFs,
  // so CR LF is restored first.
  ASSERT_TRUE(WriteConfigFile(file_, ReplaceAll(text, "\r", "\r\n")));
  EXPECT_EQ(ReadBytes(file_), original);
}

TEST_F(ConfigFileTest, MissingFileAndFolderCannotBeOpened) {
  std::string text = "unchanged";
  EXPECT_EQ(ReadConfigFile(folder_ / "missing.txt", text), ConfigFileRead::CannotOpen);
  EXPECT_EQ(ReadConfigFile(folder_.Path(), text), ConfigFileRead::CannotOpen);
  // The caller's text must survive a file that cannot be opened.
  EXPECT_EQ(text, "unchanged");
}

TEST_F(ConfigFileTest, TextOfAtMost65535BytesIsRead) {
  const struct {
    std::string bytes;
    ConfigFileRead result;
  } cases[] = {
      {std::string(65535, 'x'), ConfigFileRead::Ok},
      {std::string(65536, 'x'), ConfigFileRead::TooLarge},
      // 65535 line ends of three bytes give 65535 bytes of text.
      {ReplaceAll(std::string(65535, 'n'), "n", "\r\r\n"), ConfigFileRead::Ok},
      {ReplaceAll(std::string(65535, 'n'), "n", "\r\r\n") + "x", ConfigFileRead::TooLarge},
      {std::string(1'000'000, 'x'), ConfigFileRead::TooLarge},
  };
  for (const auto& c : cases) {
    WriteBytes(file_, c.bytes);
    std::string text;
    EXPECT_EQ(ReadConfigFile(file_, text), c.result) << c.bytes.size();
  }
}

TEST_F(ConfigFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  WriteBytes(file_, "old content");
  {
    // 100 is less than the 493 bytes to write, so the fault strikes part-way. The old content must
    // still be there, with no second file beside it.
    const ScopedWriteFailure failure(100);
    EXPECT_FALSE(WriteConfigFile(file_, kDefaultConfigText));
  }
  EXPECT_EQ(ReadBytes(file_), "old content");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"config.txt"});
  // Without the fault the same write succeeds.
  EXPECT_TRUE(WriteConfigFile(file_, kDefaultConfigText));
  EXPECT_EQ(ReadBytes(file_).size(), 493u);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"config.txt"});
}

TEST_F(ConfigFileTest, FailedWriteOfANewFileLeavesNothing) {
  {
    // With 0 not a single byte can be written, and not even an empty file may remain.
    const ScopedWriteFailure failure(0);
    EXPECT_FALSE(WriteConfigFile(file_, kDefaultConfigText));
  }
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(ConfigFileTest, WriteIntoAMissingFolderFails) {
  EXPECT_FALSE(WriteConfigFile(folder_ / "no" / "config.txt", kDefaultConfigText));
  // Here the target is itself an existing folder.
  EXPECT_FALSE(WriteConfigFile(folder_.Path(), kDefaultConfigText));
}

}  // namespace
}  // namespace tavio
