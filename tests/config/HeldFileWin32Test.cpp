// Saving on Windows where another program holds the file for a moment (a sync
// client, the indexer, a virus scanner), and into folders deeper than the old
// 260-character limit. Only the Windows build has these cases.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/AtomicFile.h"
#include "config/ConfigDocument.h"
#include "tests/config/TempFolder.h"

namespace tavio {
namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;
using Clock = std::chrono::steady_clock;

// Holds `file` open without sharing, as a scanner does, until released.
class FileHold {
 public:
  explicit FileHold(const std::filesystem::path& file)
      : handle_(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~FileHold() { Release(); }
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (Held()) {
      CloseHandle(handle_);
      handle_ = INVALID_HANDLE_VALUE;
    }
  }

 private:
  HANDLE handle_;
};

bool OnlyFileIn(const std::filesystem::path& folder, const std::filesystem::path& file) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path() != file) {
      return false;
    }
    ++count;
  }
  return count == 1;
}

class HeldFileTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(target_, "old");
    // Whether this system refuses to replace a file held without sharing at
    // all; where it does not, there is nothing to wait for.
    const std::filesystem::path probe = folder_ / "probe.txt";
    WriteBytes(probe, "x");
    FileHold hold(target_);
    ASSERT_TRUE(hold.Held());
    const bool refused =
        MoveFileExW(probe.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) == 0;
    hold.Release();
    WriteBytes(target_, "old");
    std::filesystem::remove(probe);
    if (!refused) {
      GTEST_SKIP() << "this system replaces a file that is held open without sharing";
    }
  }

  TempFolder folder_;
  const std::filesystem::path target_ = folder_ / "impianto.txt";
};

TEST_F(HeldFileTest, AHoldThatPassesWithinTheWaitIsWaitedFor) {
  FileHold hold(target_);
  ASSERT_TRUE(hold.Held());
  std::thread releaser([&hold] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    hold.Release();
  });
  const bool written = WriteFileAtomically(target_, "new");
  releaser.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadBytes(target_), "new");
  EXPECT_TRUE(OnlyFileIn(folder_.Path(), target_));
}

TEST_F(HeldFileTest, AHoldThatStaysFailsAfterAboutASecondKeepingTheOldFile) {
  FileHold hold(target_);
  ASSERT_TRUE(hold.Held());
  const auto start = Clock::now();
  EXPECT_FALSE(WriteFileAtomically(target_, "new"));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(5));
  hold.Release();
  EXPECT_EQ(ReadBytes(target_), "old");
  EXPECT_TRUE(OnlyFileIn(folder_.Path(), target_));
}

// A folder in the way is no passing hold: refused at once. (Windows refuses a
// read-only target for good too; Wine replaces it, so only the folder here.)
TEST(HeldFileWin32Test, AFolderInTheWayIsRefusedWithoutWaiting) {
  TempFolder folder;
  const auto start = Clock::now();
  EXPECT_FALSE(WriteFileAtomically(folder.Path(), "new"));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
}

// Every path of the tool goes through the wide API without a fixed buffer, so
// a folder deeper than 260 characters works (with the manifest's long-path
// awareness on Windows 10 and later).
TEST(LongPathTest, ConfigurationFilesAreSavedAndOpenedBeyond260Characters) {
  TempFolder folder;
  std::filesystem::path deep = folder.Path();
  while (deep.native().size() < 300) {
    deep /= L"cartella-con-un-nome-lungo-\u00e8";
  }
  std::filesystem::create_directories(deep);
  const std::filesystem::path file = deep / L"impianto-rel\u00e8.txt";
  ASSERT_GT(file.native().size(), 300u);

  ConfigDocument saved;
  saved.New();
  saved.Data.PodCode = L"IT001E12345678";
  ASSERT_FALSE(saved.SaveAs(file).has_value());
  // Saving again replaces the file there.
  ASSERT_FALSE(saved.Save().has_value());
  ConfigDocument opened;
  ASSERT_FALSE(opened.Open(file).has_value());
  EXPECT_EQ(opened.Data.PodCode, L"IT001E12345678");
  EXPECT_EQ(opened.Title(L"Tavio"), L"impianto-rel\u00e8 - Tavio");
}

}  // namespace
}  // namespace tavio

#endif  // _WIN32
