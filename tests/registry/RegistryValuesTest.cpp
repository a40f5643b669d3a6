// The values the registry decides by: a file's content hash, the times and
// figures of imported lines, and the place of the registry's file (a
// module's IMEI and IMSI are base's: tests/base/ModuleIdentityTest.cpp).

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>

#include "registry/ContentHash.h"
#include "registry/RegistryImport.h"
#include "registry/RegistryPlace.h"
#include "registry/SqliteConnection.h"
#include "tests/support/TempDir.h"

#ifndef _WIN32
#include "tests/support/ScopedEnv.h"
#endif

namespace tavio {
namespace {

// Digests are lower-case hex of 64 digits. The inputs cover no bytes, a few bytes, a padding that
// spills over (56 bytes, the 0x80 mark and 8 bytes of length make 65, one more than a block) and
// many blocks in a row.
TEST(ContentHashTest, IsSha256) {
  struct Case {
    std::string bytes;
    const char* hash;
  };
  for (const Case& c : {
           Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
           Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
           // 56 bytes: the length needs a second block.
           Case{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
           Case{std::string(1000000, 'a'),
                "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
       }) {
    // The message shows at most 60 characters, or a failure of the last case would print a million
    // of them.
    EXPECT_EQ(ContentHash(c.bytes), c.hash) << c.bytes.substr(0, 60);
  }
}

// A time needs the 'T', the final 'Z' and either no fraction or one of three digits; blanks around
// it are dropped. The day must exist: 29 February passes in 2024 and is refused in 2026, as hour
// 24 is. Years far off, such as 1 and 6067, give no value.
TEST(ImportedValuesTest, UtcTimesAsTheJournalWritesThem) {
  struct Case {
    std::wstring text;
    std::optional<std::int64_t> millis;
  };
  for (const Case& c : {
           // Worked for 2026-12-14T21:15:03.412Z: 20801 days are 1797206400 s, 21:15:03 adds 76503
           // s, which makes 1797282903 s, and the fraction gives the last three digits, 412.
           Case{L"1970-01-01T00:00:00.000Z", 0},
           Case{L"2026-12-14T21:15:03.412Z", 1797282903412},
           Case{L" 2026-12-14T21:15:03Z ", 1797282903000},
           Case{L"2024-02-29T23:59:59.999Z", 1709251199999},
           Case{L"2026-02-29T10:00:00.000Z", std::nullopt},
           Case{L"2026-12-14 21:15:03", std::nullopt},
           Case{L"2026-12-14T21:15:03.41Z", std::nullopt},
           Case{L"2026-12-14T24:00:00.000Z", std::nullopt},
           Case{L"14/12/2026 22:15:03", std::nullopt},
           Case{L"2261-12-31T23:59:59.999Z", 9214646399999},
           Case{L"6067-12-14T21:15:03.412Z", std::nullopt},
           Case{L"0001-01-01T00:00:00.000Z", std::nullopt},
           Case{L"", std::nullopt},
       }) {
    // Narrowing each wchar_t to a char keeps the text readable because these cases are plain
    // ASCII; an accented case would need a real conversion.
    EXPECT_EQ(ParseIsoUtcMillis(c.text), c.millis) << std::string(c.text.begin(), c.text.end());
  }
}

// Comma and dot both mark the decimals, and a whole number is multiplied by ten: -79 gives -790.
// Further decimals are rounded, not cut: 0,05 is half a tenth and gives 1. An empty text is no
// value, which differs from 0.
TEST(ImportedValuesTest, FiguresInTenthsAsTheReportWritesThem) {
  struct Case {
    std::wstring text;
    std::optional<std::int64_t> tenths;
  };
  for (const Case& c : {
           Case{L"12,5", 125},
           Case{L"-79", -790},
           Case{L"12.5", 125},
           Case{L"0,05", 1},
           Case{L"-101,3", -1013},
           Case{L"95,0", 950},
           Case{L"", std::nullopt},
           Case{L"12,", std::nullopt},
           Case{L"N/A", std::nullopt},
           Case{L"1e3", std::nullopt},
           Case{L"--1", std::nullopt},
       }) {
    EXPECT_EQ(ParseTenths(c.text), c.tenths) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(RegistryPlaceTest, UncPathsAreNetworkPlacesAndLocalDeviceFormsAreNot) {
  struct Case {
    std::wstring path;
    bool unc;
  };
  for (const Case& c : {
           Case{L"\\\\server\\share\\registro.sqlite", true},
           Case{L"//server/share/registro.sqlite", true},
           Case{L"\\\\?\\UNC\\server\\share\\registro.sqlite", true},
           Case{L"\\\\?\\unc\\server\\share", true},
           Case{L"\\\\?\\C:\\Dati\\registro.sqlite", false},
           Case{L"\\\\.\\C:\\Dati\\registro.sqlite", false},
           Case{L"C:\\Users\\mrossi\\AppData\\Local\\Tavio\\registro.sqlite", false},
           Case{L"\\Dati\\registro.sqlite", false},
           Case{L"/home/mrossi/.local/share/tavio/registro.sqlite", false},
           Case{L"\\\\\\server", false},
       }) {
    EXPECT_EQ(IsUncPath(c.path), c.unc) << std::string(c.path.begin(), c.path.end());
  }
}

// The numbers are those Linux gives in the f_type of statfs. The type is 64 bits without sign:
// 0xFF534D42 and 0xFE534D42 have bit 31 set, and widened from a signed 32-bit value they would
// match neither entry.
TEST(RegistryPlaceTest, NetworkFileSystemsAreKnownByTheirMagicNumbers) {
  struct Case {
    std::uint64_t type;
    std::optional<std::wstring_view> name;
  };
  for (const Case& c : {
           Case{0x6969, L"NFS"},
           Case{0xFF534D42, L"CIFS"},
           Case{0x517B, L"SMB"},
           Case{0xFE534D42, L"SMB2"},
           Case{0xEF53, std::nullopt} /* ext4 */,
           Case{0x01021994, std::nullopt} /* tmpfs */,
           Case{0x9123683E, std::nullopt} /* btrfs */,
       }) {
    EXPECT_EQ(NetworkFileSystemName(c.type), c.name) << std::hex << c.type;
  }
}

TEST(RegistryPlaceTest, TheRefusalSaysWhyInItalian) {
  // The second argument goes into the sentence right after "è su", so it must bring its own
  // article. Being handed the words, the test needs no network drive.
  const std::wstring refusal =
      NetworkPlaceRefusal(std::filesystem::path("registro.sqlite"), L"l'unità di rete Z:\\");
  EXPECT_NE(refusal.find(L"è su l'unità di rete Z:\\"), std::wstring::npos);
  EXPECT_NE(refusal.find(L"si danneggia"), std::wstring::npos);
  EXPECT_NE(refusal.find(L"cartella di questo computer"), std::wstring::npos);
}

TEST(RegistryPlaceTest, ALocalFolderIsAccepted) {
  const test::TempDir folder("tavio-registry-place");
  EXPECT_EQ(RefuseNetworkPlace(folder.Path() / "registro.sqlite"), std::nullopt);
  // Nothing has made "nuova/cartella", so the check must answer for folders that do not exist yet.
  EXPECT_EQ(RefuseNetworkPlace(folder.Path() / "nuova" / "cartella" / "registro.sqlite"),
            std::nullopt);
}

#ifndef _WIN32
TEST(RegistryPlaceTest, DefaultPlaceIsInTheUsersDataFolder) {
  {
    // The block ends this setting before the next one takes over the same variable.
    test::ScopedEnv data("XDG_DATA_HOME", "/dati/mrossi");
    EXPECT_EQ(DefaultRegistryPath(), std::filesystem::path("/dati/mrossi/tavio/registro.sqlite"));
  }
  // Without XDG_DATA_HOME the path falls back to .local/share under HOME.
  test::ScopedEnv noData("XDG_DATA_HOME", nullptr);
  test::ScopedEnv home("HOME", "/home/mrossi");
  EXPECT_EQ(DefaultRegistryPath(),
            std::filesystem::path("/home/mrossi/.local/share/tavio/registro.sqlite"));
}
#else
TEST(RegistryPlaceTest, AShareIsRefusedBeforeAnythingIsOpened) {
  const std::filesystem::path share(L"\\\\server\\tavio\\registro.sqlite");
  const std::optional<std::wstring> refusal = RefuseNetworkPlace(share);
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find(L"un percorso di rete"), std::wstring::npos);
  // Caught by hand, because both the fault and the message are checked: opening must refuse with
  // the very words of RefuseNetworkPlace.
  try {
    OpenSqliteConnection(share);
    FAIL() << "a registry on a share was opened";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.Fault(), RegistryFault::NetworkPlace);
    EXPECT_EQ(error.Message(), *refusal);
  }
}

TEST(RegistryPlaceTest, DefaultPlaceIsInTheLocalAppDataFolder) {
  const std::optional<std::filesystem::path> path = DefaultRegistryPath();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), std::filesystem::path(L"registro.sqlite"));
  EXPECT_EQ(path->parent_path().filename(), std::filesystem::path(L"Tavio"));
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  // _wgetenv gives null for an unset variable, and a path must not be built from null.
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(path->parent_path().parent_path(), std::filesystem::path(local));
}
#endif

}  // namespace
}  // namespace tavio
