/*
 * Checks the tool's stored settings through the INI file behind them: what is read before anything
 * is stored, the exact bytes a write leaves, and what an unreadable value gives. The fixture
 * points XDG_CONFIG_HOME at a fresh folder before each test and puts the old value back after it,
 * so the user's own settings are neither read nor changed. Tests either go through the read and
 * write functions or put bytes straight into the file to stand for earlier content. On Windows
 * none of them is built.
 */
#include "config/ToolSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/config/TempFolder.h"

namespace tavio {
namespace {

#ifndef _WIN32
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Points XDG_CONFIG_HOME at a fresh folder for the length of a test.
class ToolSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string, because the setenv below may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
      previous_ = old;
    }
    setenv("XDG_CONFIG_HOME", folder_.Path().c_str(), 1);
  }
  void TearDown() override {
    // A variable that was unset is removed again, not left as an empty one.
    if (previous_) {
      setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

  TempFolder folder_;
  // Built from folder_, so it must stay declared after it: members are initialised in order of
  // declaration. Neither the file nor its parent folder exists until a test or a write makes them.
  const std::filesystem::path file_ = folder_ / "Melk" / "Tavio.conf";
  std::optional<std::string> previous_;
};

TEST_F(ToolSettingsTest, DefaultIsPort1) {
  EXPECT_EQ(ReadSerialPortSetting(), 1);
  // Reading alone must not create the file.
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(ToolSettingsTest, WritesTheFileQtReads) {
  ASSERT_TRUE(WriteSerialPortSetting(7));
  EXPECT_EQ(ReadBytes(file_), "[Settings]\nSerialPort=7\n");
  EXPECT_EQ(ReadSerialPortSetting(), 7);
  ASSERT_TRUE(WriteSerialPortSetting(12));
  EXPECT_EQ(ReadSerialPortSetting(), 12);
  // The second write leaves nothing beside the settings folder, such as a temporary file.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"Melk"});
}

TEST_F(ToolSettingsTest, KeepsTheRestOfTheFile) {
  std::filesystem::create_directories(file_.parent_path());
  WriteBytes(file_, "[Window]\ngeometry=@ByteArray(x)\n\n[Settings]\nSerialPort=4\nOther=1\n");
  EXPECT_EQ(ReadSerialPortSetting(), 4);
  // Only the port's line may change: the section before it, the blank line and the key after it
  // come back byte for byte.
  ASSERT_TRUE(WriteSerialPortSetting(5));
  EXPECT_EQ(ReadBytes(file_),
            "[Window]\ngeometry=@ByteArray(x)\n\n[Settings]\nSerialPort=5\nOther=1\n");
}

TEST_F(ToolSettingsTest, UnreadableValueGivesTheDefault) {
  std::filesystem::create_directories(file_.parent_path());
  // No number, nothing at all, a number with a tail, and one too large for a 32-bit int.
  for (const char* value : {"abc", "", "3x", "99999999999"}) {
    WriteBytes(file_, std::string("[Settings]\nSerialPort=") + value + "\n");
    EXPECT_EQ(ReadSerialPortSetting(), 1) << value;
  }
}

TEST_F(ToolSettingsTest, BackupBeforeWriteIsOnUntilTurnedOffAndSitsBesideThePort) {
  EXPECT_TRUE(ReadBackupBeforeWriteSetting());
  ASSERT_TRUE(WriteSerialPortSetting(3));
  ASSERT_TRUE(WriteBackupBeforeWriteSetting(false));
  EXPECT_EQ(ReadBytes(file_), "[Settings]\nSerialPort=3\nBackupBeforeWrite=0\n");
  EXPECT_FALSE(ReadBackupBeforeWriteSetting());
  EXPECT_EQ(ReadSerialPortSetting(), 3);
  ASSERT_TRUE(WriteBackupBeforeWriteSetting(true));
  EXPECT_TRUE(ReadBackupBeforeWriteSetting());
  // An unreadable value counts as the default, here on, not as off.
  WriteBytes(file_, "[Settings]\nBackupBeforeWrite=x\n");
  EXPECT_TRUE(ReadBackupBeforeWriteSetting());
}

// The review is a setting of its own: each switch leaves the other alone.
TEST_F(ToolSettingsTest, ReviewBeforeSendIsOnUntilTurnedOffApartFromTheCopy) {
  EXPECT_TRUE(ReadReviewBeforeSendSetting());
  ASSERT_TRUE(WriteBackupBeforeWriteSetting(false));
  EXPECT_TRUE(ReadReviewBeforeSendSetting());
  ASSERT_TRUE(WriteReviewBeforeSendSetting(false));
  EXPECT_EQ(ReadBytes(file_), "[Settings]\nBackupBeforeWrite=0\nReviewBeforeSend=0\n");
  EXPECT_FALSE(ReadReviewBeforeSendSetting());
  // Turning the copy on again must not bring the review back with it.
  ASSERT_TRUE(WriteBackupBeforeWriteSetting(true));
  EXPECT_FALSE(ReadReviewBeforeSendSetting());
  EXPECT_TRUE(ReadBackupBeforeWriteSetting());
  ASSERT_TRUE(WriteReviewBeforeSendSetting(true));
  EXPECT_TRUE(ReadReviewBeforeSendSetting());
}

// Where the registry is: empty (the default file) until chosen, then as written.
TEST_F(ToolSettingsTest, RegistroIsEmptyUntilChosenThenAsWritten) {
  EXPECT_EQ(ReadRegistrySetting(), L"");
  // The spaces, equals signs, question mark and accented letter must all survive the file; the
  // empty text comes last, over a stored value.
  for (const std::wstring location :
       {L"no", L"host=registro.lan dbname=tavio user=mrossi", L"/srv/città/registro.sqlite",
        L"postgresql://mrossi@registro.lan/tavio?sslmode=require", L""}) {
    ASSERT_TRUE(WriteRegistrySetting(location));
    EXPECT_EQ(ReadRegistrySetting(), location);
  }
  // After five earlier writes the file still holds a single line for the key: a write replaces it
  // and does not append.
  ASSERT_TRUE(WriteRegistrySetting(L"no"));
  EXPECT_EQ(ReadBytes(file_), "[Settings]\nregistro=no\n");
}

// Asking the module is off until turned on: the device then sees the send it always saw.
TEST_F(ToolSettingsTest, IdentifyModuleOnSendIsOffUntilTurnedOn) {
  EXPECT_FALSE(ReadIdentifyModuleOnSendSetting());
  ASSERT_TRUE(WriteReviewBeforeSendSetting(false));
  ASSERT_TRUE(WriteIdentifyModuleOnSendSetting(true));
  EXPECT_EQ(ReadBytes(file_), "[Settings]\nReviewBeforeSend=0\nIdentifyModuleOnSend=1\n");
  EXPECT_TRUE(ReadIdentifyModuleOnSendSetting());
  EXPECT_FALSE(ReadReviewBeforeSendSetting());
  ASSERT_TRUE(WriteIdentifyModuleOnSendSetting(false));
  EXPECT_FALSE(ReadIdentifyModuleOnSendSetting());
  // The same unreadable value as for the backup gives off here, since this setting's default is
  // off.
  WriteBytes(file_, "[Settings]\nIdentifyModuleOnSend=x\n");
  EXPECT_FALSE(ReadIdentifyModuleOnSendSetting());
}

TEST_F(ToolSettingsTest, FallsBackToHomeConfigWithoutXdgConfigHome) {
  unsetenv("XDG_CONFIG_HOME");
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", folder_.Path().c_str(), 1);
  // The results are kept and checked only after HOME is put back, so the variable is changed for
  // just these two calls.
  const bool written = WriteSerialPortSetting(9);
  const bool exists = std::filesystem::exists(folder_ / ".config" / "Melk" / "Tavio.conf");
  setenv("HOME", home.c_str(), 1);
  EXPECT_TRUE(written);
  EXPECT_TRUE(exists);
}
#endif

}  // namespace
}  // namespace tavio
