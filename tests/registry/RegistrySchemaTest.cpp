// The schema: made in a new file, kept on reopening, refused untouched when
// a newer tool wrote it, and a file that is something else refused.

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/CodePage.h"
#include "registry/RegistrySchema.h"
#include "registry/SqliteConnection.h"
#include "tests/registry/RegistryFixture.h"

namespace tavio::test {
namespace {

// Reads the file as raw bytes. Without binary mode Windows would translate line ends, and a
// changed file could pass for an untouched one. A file that cannot be opened gives an empty
// string.
std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tests of this class run once for each back end that BackEnds() lists, so their SQL has to be
// understood by all of them.
class RegistrySchemaTest : public RegistryBackEndTest {};

TEST_P(RegistrySchemaTest, ANewRegistryGetsEveryTableAndItsVersion) {
  Open();
  // A second connection looks at the tables directly, so the check does not rest on what the
  // registry says of itself.
  const auto connection = Connect();
  const std::vector<std::string> tables = connection->TableNames();
  for (const char* table :
       {"schema_versions", "id_counters", "units", "supply_points", "assignments", "operations",
        "configurations_sent", "copies_kept", "station_units", "signal_readings", "imports"}) {
    // Each expected table must be there. Further tables would not fail the test.
    EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end()) << table;
  }
  const std::vector<SqlRow> versions =
      connection->Query("SELECT version, tool_version, applied_ms FROM schema_versions");
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions.front().Int(0), kRegistrySchemaVersion);
  EXPECT_EQ(versions.front().Utf8(1), "1.11-test");
  // The table holds milliseconds, so the clock's time is rounded down to them before it is
  // compared.
  EXPECT_EQ(versions.front().Int(2),
            std::chrono::floor<std::chrono::milliseconds>(kFirstDay).time_since_epoch().count());
}

TEST_P(RegistrySchemaTest, ReopenedItKeepsWhatWasRecordedAndItsOneVersion) {
  Provision(*Open(), L"IT001E00000001", L"+393470000001");
  // The snapshot is taken before the second opening and compared after it and after a lookup, so
  // neither of them may leave a trace.
  const std::string before = Contents();

  const auto reopened = Open(L"PC-2");
  const std::vector<AssignmentView> found = reopened->Find(L"IT001E00000001");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().simNumber, L"+393470000001");
  EXPECT_EQ(found.front().state, AssignmentState::Current);
  EXPECT_EQ(Contents(), before) << "opening a registry of this version writes nothing";
}

TEST_P(RegistrySchemaTest, AnOlderToolRefusesANewerSchemaAndWritesNothing) {
  Provision(*Open(), L"IT001E00000001", L"+393470000001");
  {
    const auto connection = Connect();
    // Adds a row one version above this tool's and leaves the existing row in place. The block
    // closes the connection before the contents are recorded.
    connection->Execute(
        "INSERT INTO schema_versions (version, applied_ms, tool_version) VALUES (?, 0, '9.0')",
        {std::int64_t{kRegistrySchemaVersion + 1}});
  }
  const std::string before = Contents();

  try {
    Open();
    // FAIL returns from the test and throws nothing, so the handler below sees only what Open
    // threw.
    FAIL() << "a newer schema was opened";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.Fault(), RegistryFault::NewerSchema);
    EXPECT_NE(error.Message().find(L"versione più recente di Tavio"), std::wstring::npos);
    // The message must name the version found in the registry, not the one this tool knows.
    EXPECT_NE(error.Message().find(L"schema " + std::to_wstring(kRegistrySchemaVersion + 1)),
              std::wstring::npos);
    EXPECT_NE(error.Message().find(L"non è stato modificato"), std::wstring::npos);
  }
  EXPECT_EQ(Contents(), before);
}

TEST_P(RegistrySchemaTest, ADatabaseWithTablesOfItsOwnIsRefusedAndLeftAsItWas) {
  // Makes a database that works but has no registry tables in it. The registry's own opening has
  // not run yet.
  Connect()->Execute("CREATE TABLE rubrica (nome TEXT)");
  const std::string before = Contents();
  try {
    Open();
    FAIL() << "opened as a registry";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.Fault(), RegistryFault::NotARegistry) << WideToUtf8(error.Message());
  }
  EXPECT_EQ(Contents(), before);
  // The list has to be exactly this one table: a refusal that came after some registry tables had
  // been made would show here.
  EXPECT_EQ(Connect()->TableNames(), std::vector<std::string>{"rubrica"});
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RegistrySchemaTest, ::testing::ValuesIn(BackEnds()),
                         BackEndCaseName());

struct ForeignFile {
  const char* name;
  std::string bytes;  // empty: a SQLite database with a table of its own
};
// Without it GoogleTest would print the bytes of the file, thousands of them for the spreadsheet,
// with each case.
void PrintTo(const ForeignFile& c, std::ostream* out) {
  *out << c.name;
}

// These cases are about a file on disk, so they run on the SQLite fixture alone and take the
// foreign file as their parameter.
class ForeignFileTest : public SqliteRegistryTest,
                        public ::testing::WithParamInterface<ForeignFile> {};

TEST_P(ForeignFileTest, IsRefusedAsNoRegistryAndLeftAsItWas) {
  // An empty text stands for the case whose bytes cannot be written by hand: SQLite makes that
  // file itself, and the connection is closed at the end of the block, before the bytes are read.
  if (GetParam().bytes.empty()) {
    const auto connection = OpenSqliteConnection(File());
    connection->Execute("CREATE TABLE rubrica (nome TEXT)");
  } else {
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    std::ofstream(File(), std::ios::binary) << GetParam().bytes;
  }
  // Compares bytes rather than contents, because one of the files is no database and cannot be
  // queried.
  const std::string before = Bytes(File());
  try {
    Open();
    FAIL() << "opened as a registry";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.Fault(), RegistryFault::NotARegistry) << WideToUtf8(error.Message());
    EXPECT_NE(error.Message().find(L"registro"), std::wstring::npos);
  }
  EXPECT_EQ(Bytes(File()), before);
}

// The two cases fail at different points. AnotherDatabase opens as SQLite but has a foreign table,
// while ASpreadsheet begins with a run of x where a SQLite file has its header. Both must end in
// the same fault.
INSTANTIATE_TEST_SUITE_P(Files, ForeignFileTest,
                         ::testing::Values(ForeignFile{"AnotherDatabase", ""},
                                           ForeignFile{"ASpreadsheet", std::string(4096, 'x') +
                                                                           "codice POD;esito\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavio::test
