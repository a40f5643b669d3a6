// One running station holds a report: a second is told who holds it, and a
// station that ends or dies lets it go.
#include "station/ReportLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

#include "base/CodePage.h"
#include "base/UserName.h"
#include "tests/support/TempDir.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tavio {
namespace {

TEST(ReportLockTest, ASecondStationIsToldWhoHoldsTheReport) {
  test::TempDir folder;
  const auto report = folder.Path() / "registro.csv";
  auto first = ReportLock::Take(report, L"COM3, COM4");
  ASSERT_TRUE(std::holds_alternative<ReportLock>(first));

  const auto second = ReportLock::Take(report, L"COM5");
  ASSERT_TRUE(std::holds_alternative<ReportLock::Holder>(second));
  const ReportLock::Holder& holder = std::get<ReportLock::Holder>(second);
  EXPECT_EQ(holder.machine, SystemMachineName());
  EXPECT_EQ(holder.ports, L"COM3, COM4");
  EXPECT_EQ(ReportLock::HeldText(holder),
            L"Il rapporto è in uso dalla stazione di " + SystemMachineName() + L" (COM3, COM4)");

  // Another report is free all the same.
  EXPECT_TRUE(
      std::holds_alternative<ReportLock>(ReportLock::Take(folder.Path() / "altro.csv", L"")));

  // Once the first station ends, the report is free again.
  first = ReportLock::Holder{};
  EXPECT_TRUE(std::holds_alternative<ReportLock>(ReportLock::Take(report, L"COM5")));
}

#ifndef _WIN32
// A station that dies without a word (a crash, a kill) holds nothing: the
// system lets its lock go with its process.
TEST(ReportLockTest, AStationThatDiedHoldsNothing) {
  test::TempDir folder;
  const auto report = folder.Path() / "registro.csv";
  const pid_t child = ::fork();
  if (child == 0) {
    auto held = ReportLock::Take(report, L"COM9");
    ::_exit(std::holds_alternative<ReportLock>(held) ? 0 : 1);  // no destructor runs
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Its name is still in the file, but no lock is on it.
  EXPECT_TRUE(std::filesystem::file_size(ReportLock::LockFileOf(report)) > 0);
  EXPECT_TRUE(std::holds_alternative<ReportLock>(ReportLock::Take(report, L"COM3")));
}
#endif

}  // namespace
}  // namespace tavio
