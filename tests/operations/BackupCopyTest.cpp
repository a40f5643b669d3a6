// The names of the safety copies, and the bytes of the command log's copy
// and of the log dialog's "Salva ...", without a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "operations/CommandLog.h"
#include "operations/SafetyNet.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::chrono::system_clock::time_point kTime =
    std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + 7h + 8min + 9s;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (const wchar_t c : text) {
    narrow += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return narrow;
}

// Windows takes a name for a device when its part before the first dot is
// one of these, in any case.
bool IsWindowsDeviceName(std::wstring name) {
  name = name.substr(0, name.find(L'.'));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL") {
    return true;
  }
  return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) &&
         name[3] >= L'1' && name[3] <= L'9';
}

struct PodNameCase {
  std::string name;
  std::wstring podCode;
  std::wstring podPart;  // what names the POD code in the file's name
};
void PrintTo(const PodNameCase& c, std::ostream* out) {
  *out << c.name;
}

class BackupPodNameTest : public ::testing::TestWithParam<PodNameCase> {};

// Both copies, of the configuration and of the log, name the POD code the
// same way: only characters every system takes, no dot, at most 40 of the
// code's characters, and never one of Windows' device names.
TEST_P(BackupPodNameTest, IsSafeOnEverySystem) {
  const PodNameCase& c = GetParam();
  const std::wregex stamp(LR"(_\d{8}-\d{6}\.txt)");
  for (const auto& [kind, name, middle] :
       {std::tuple{"configuration", BackupFileName(c.podCode, kTime), std::wstring()},
        std::tuple{"log", LogBackupFileName(c.podCode, kTime), std::wstring(L"_log")}}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(name.starts_with(c.podPart + middle + L"_")) << Narrow(name);
    EXPECT_TRUE(std::regex_match(name.substr(c.podPart.size() + middle.size()), stamp))
        << Narrow(name);
    EXPECT_EQ(name.find(L'.'), name.size() - 4) << Narrow(name);
    EXPECT_FALSE(IsWindowsDeviceName(name)) << Narrow(name);
    EXPECT_LE(name.size(), kBackupPodLength + 24);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, BackupPodNameTest,
    ::testing::Values(
        PodNameCase{"Pod", L"IT001E12345678", L"IT001E12345678"},
        PodNameCase{"NoPod", L"", L"senza-POD"},
        PodNameCase{"DotsAreMapped", L"IT001.E1.2", L"IT001_E1_2"},
        PodNameCase{"ConWithASuffix", L"CON.1", L"CON_1"},
        PodNameCase{"NulWithAnExtension", L"nul.txt", L"nul_txt"},
        PodNameCase{"Com1WithASuffix", L"Com1.x", L"Com1_x"},
        PodNameCase{"Lpt9WithASuffix", L"LPT9.", L"LPT9_"},
        // Reserved only whole: "CON_20260305-070809.txt" is an ordinary name.
        PodNameCase{"ExactlyCon", L"CON", L"CON"}, PodNameCase{"ExactlyAux", L"aux", L"aux"},
        PodNameCase{"ExactlyCom9", L"COM9", L"COM9"}, PodNameCase{"OnlyDots", L"..", L"__"},
        PodNameCase{"TrailingBlankAndDot", L"IT001 .", L"IT001__"},
        PodNameCase{"FortyCharactersStay", std::wstring(40, L'A'), std::wstring(40, L'A')},
        PodNameCase{"AnOverlongCodeIsCut", std::wstring(65535, L'7'), std::wstring(40, L'7')},
        PodNameCase{"CutAfterMapping", std::wstring(39, L'B') + L".tail",
                    std::wstring(39, L'B') + L"_"},
        PodNameCase{"NotAsciiIsMapped", L"IT\u00e0\u20ac", L"IT__"}),
    [](const auto& info) { return info.param.name; });

struct LogReplyCase {
  std::string name;
  std::string reply;  // as the link leaves it
  std::string kept;
};
void PrintTo(const LogReplyCase& c, std::ostream* out) {
  *out << c.name;
}

class LogReplyTest : public ::testing::TestWithParam<LogReplyCase> {};

// The copy of the log is the reply byte for byte, its line ends as they
// came; only the "OK" line that ends every reply goes.
TEST_P(LogReplyTest, KeepsTheBytesAsTheyCame) {
  EXPECT_EQ(DeviceReplyAsLogText(GetParam().reply), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LogReplyTest,
    ::testing::Values(
        LogReplyCase{"Lines", "08:15 DISTACCO\r\n08:16 OK\r\nOK\r\n",
                     "08:15 DISTACCO\r\n08:16 OK\r\n"},
        LogReplyCase{"LineEndsAsTheyCame", "a\nb\rc\r\r\n\r\nOK\r\n", "a\nb\rc\r\r\n\r\n"},
        LogReplyCase{"BytesOutsideTheCodePage", "\x81\x8d\xff\xe0\r\nOK\r\n",
                     "\x81\x8d\xff\xe0\r\n"},
        LogReplyCase{"OkWithoutItsLineEnd", "a\r\nOK", "a\r\n"},
        LogReplyCase{"AnOkInsideStays", "OK\r\nok\r\n OK\r\nOK\r\n", "OK\r\nok\r\n OK\r\n"},
        LogReplyCase{"NoFinalOkKeepsAll", "a\r\nb", "a\r\nb"},
        LogReplyCase{"ALineEndingInOkStays", "DISTACCO OK\r\n", "DISTACCO OK\r\n"},
        LogReplyCase{"NothingButOk", "OK\r\n", ""}, LogReplyCase{"Nothing", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST(LogBackupFileTest, IsTheLogAsItCameAndNeverReplacesAnEarlierCopy) {
  const TempDir documents;
  const fs::path folder = BackupFolderIn(documents.Path());
  const std::string log = "08:15 DISTACCO \x8d\r\n17:40 RIPRISTINO\n";
  const auto first = WriteLogBackup(folder, L"IT001E12345678", log, kTime);
  const auto second = WriteLogBackup(folder, L"IT001E12345678", "", kTime);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->parent_path(), folder);
  EXPECT_EQ(first->filename().wstring(), LogBackupFileName(L"IT001E12345678", kTime));
  EXPECT_EQ(second->filename().wstring(), first->stem().wstring() + L"-2.txt");
  EXPECT_EQ(ReadAll(*first), log);
  EXPECT_EQ(ReadAll(*second), "");
}

// The station's ports keep their copies at the same moment, often under one
// name ("senza-POD" at the same second): each copy must stay, whole.
TEST(BackupFileTest, CopiesMadeAtOnceNeverShareAName) {
  const TempDir documents;
  const fs::path folder = BackupFolderIn(documents.Path());
  constexpr int kWriters = 8;
  std::vector<std::optional<fs::path>> written(kWriters);
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back(
        [&, i] { written[i] = WriteBackupText(folder, L"", "copia " + std::to_string(i), kTime); });
  }
  for (std::thread& writer : writers) {
    writer.join();
  }
  std::set<fs::path> names;
  for (int i = 0; i < kWriters; ++i) {
    ASSERT_TRUE(written[i]) << i;
    names.insert(*written[i]);
    EXPECT_EQ(ReadAll(*written[i]), "copia " + std::to_string(i));
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kWriters));
  EXPECT_EQ(
      static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())),
      kWriters);
}

struct SavedLogCase {
  std::string name;
  std::wstring shown;
  std::string bytes;
};
void PrintTo(const SavedLogCase& c, std::ostream* out) {
  *out << c.name;
}

class SavedLogTest : public ::testing::TestWithParam<SavedLogCase> {};

// What "Salva ..." writes: the code page of the configuration files, each
// line ended by CR LF.
TEST_P(SavedLogTest, IsInTheCodePageWithCrLf) {
  EXPECT_EQ(LogFileBytes(GetParam().shown), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SavedLogTest,
    ::testing::Values(SavedLogCase{"AsTheDialogHoldsIt", L"a\r\nb\r\n", "a\r\nb\r\n"},
                      SavedLogCase{"AsTheEditShowsIt", L"a\nb", "a\r\nb"},
                      SavedLogCase{"CrAlone", L"a\rb\r\r\n", "a\r\nb\r\n\r\n"},
                      SavedLogCase{"Accents", L"modalit\u00e0 \u20ac", "modalit\xe0 \x80"},
                      SavedLogCase{"OutsideTheCodePage", L"\u4e2d", "?"},
                      SavedLogCase{"Empty", L"", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavio::test
