// What a registry on a server has that a file has not: a password the
// server asks for, a server that goes away under its clients, a write lock
// held by another tool; and the connection's own SQL on both back ends.

#include <gtest/gtest.h>

#include <ostream>

#include "base/CodePage.h"
#include "registry/RegistryStationLedger.h"
#include "tests/registry/RegistryFixture.h"
#ifndef _WIN32
#include "tests/support/ScopedEnv.h"
#endif

namespace tavio::test {
namespace {

constexpr const wchar_t* kPod1 = L"IT001E00000001";
constexpr const wchar_t* kSimA = L"+393470000001";

// Failure messages are printed as narrow text, so the wide message is turned into UTF-8 first.
std::string MessageOf(const RegistryError& error) {
  return WideToUtf8(error.Message());
}

class ConnectionTest : public RegistryBackEndTest {};

// The SQL has six question marks and two of them are parameters. The others stand in two literals,
// a block comment and a line comment. Counting any of those would make the two values given too
// few, or bind them in the wrong place.
TEST_P(ConnectionTest, QuestionMarksInLiteralsAndCommentsAreNoParameters) {
  const auto connection = Connect();
  // The doubled quote in the second literal does not end it, so the question mark after it is
  // still text. The line break closes the line comment.
  const std::vector<SqlRow> rows =
      connection->Query("SELECT CAST(? AS BIGINT), 'a?b', 'it''s?', CAST(? AS TEXT) /* ? */ -- ?\n",
                        {std::int64_t{-42}, std::string("?")});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().Int(0), -42);
  EXPECT_EQ(rows.front().Utf8(1), "a?b");
  EXPECT_EQ(rows.front().Utf8(2), "it's?");
  EXPECT_EQ(rows.front().Utf8(3), "?");
  try {
    // A surplus value must be refused and not ignored, since it means that the SQL and its values
    // do not belong together.
    connection->Query("SELECT CAST(? AS BIGINT)", {std::int64_t{1}, std::int64_t{2}});
    FAIL() << "two values for one parameter";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.Fault(), RegistryFault::Failed);
  }
}

TEST_P(ConnectionTest, IntegersNullsAndChangedRowsComeBackAsTheEngineHasThem) {
  const auto connection = Connect();
  connection->Execute("CREATE TABLE prova (n BIGINT, t TEXT)");
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a value that passed through
  // floating point would come back as another number. Execute returns the rows changed, here 2.
  EXPECT_EQ(
      connection->Execute("INSERT INTO prova (n, t) VALUES (?, ?), (?, ?)",
                          {std::int64_t{9007199254740993}, nullptr, nullptr, std::string("è")}),
      2);
  // The CASE puts the row without a number last. By default SQLite sorts nulls first and
  // PostgreSQL last, so a plain ORDER BY n would give the two back ends different orders. The
  // window count repeats the total, 2, on each row.
  const std::vector<SqlRow> rows = connection->Query(
      "SELECT n, t, COUNT(*) OVER () FROM prova ORDER BY CASE WHEN n IS NULL THEN 1 ELSE 0 END");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].OptionalInt(0), 9007199254740993);
  EXPECT_TRUE(rows[0].IsNull(1));
  EXPECT_EQ(rows[0].Int(2), 2);
  EXPECT_TRUE(rows[1].IsNull(0));
  EXPECT_EQ(rows[1].Text(1), L"è");
  EXPECT_EQ(connection->Execute("UPDATE prova SET t = ? WHERE n IS NULL", {std::string("x")}), 1);
}

// A broken key has a fault of its own, Constraint, so that a caller can tell it from the general
// Failed.
TEST_P(ConnectionTest, AKeyRefusesTheSecondRowAsAConstraint) {
  const auto connection = Connect();
  connection->Execute("CREATE TABLE prova (k TEXT NOT NULL PRIMARY KEY)");
  connection->Execute("INSERT INTO prova (k) VALUES (?)", {std::string("a")});
  try {
    connection->Execute("INSERT INTO prova (k) VALUES (?)", {std::string("a")});
    FAIL() << "a key taken twice";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.Fault(), RegistryFault::Constraint) << MessageOf(error);
    EXPECT_NE(error.Message().find(L"vincolo"), std::wstring::npos) << MessageOf(error);
  }
  // The connection goes on after the refusal.
  EXPECT_EQ(connection->Query("SELECT k FROM prova").size(), 1u);
}

TEST_P(ConnectionTest, NamesItsEngineAndVersion) {
  const std::string name = Connect()->EngineName();
  // The PostgreSQL prefix ends in the first digit of the version, so it fits any major version
  // from 10 to 19.
  EXPECT_TRUE(name.starts_with(BackEnd() == RegistryBackEnd::Sqlite ? "SQLite 3." : "PostgreSQL 1"))
      << name;
  // The name must carry no details in brackets, such as those PostgreSQL adds to its own version
  // text.
  EXPECT_EQ(name.find('('), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ConnectionTest, ::testing::ValuesIn(BackEnds()),
                         BackEndCaseName());

#ifdef TAVIO_TEST_POSTGRES_BACK_END

// Tests of what only a server can do. The back end is fixed here, so they need no parameter, and
// they are built only when a PostgreSQL back end is configured for the tests.
class ServerTest : public RegistryTest {
 public:
  RegistryBackEnd BackEnd() const override { return RegistryBackEnd::Postgres; }
};

TEST_F(ServerTest, AWriterWaitingTooLongForTheLockIsToldTheRegistryIsBusy) {
  // Opened before the lock is taken. The registry is also what proves at the end that normal work
  // goes on.
  const auto registry = Open();
  const auto holder = Connect();
  holder->Begin(TransactionMode::Write);
  const auto waiter = Connect();
  // PostgreSQL reads the number as milliseconds. It has to be set before Begin, which is where the
  // waiting happens; without a limit the test would hang, since the holder lets go only after the
  // waiter has failed.
  waiter->Execute("SET lock_timeout = 200");
  try {
    waiter->Begin(TransactionMode::Write);
    FAIL() << "two writers at once";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.Fault(), RegistryFault::Busy) << MessageOf(error);
    EXPECT_NE(error.Message().find(L"occupato"), std::wstring::npos) << MessageOf(error);
  }
  holder->Rollback();
  // Readers never wait for the writer; the waiter writes once the lock is free.
  waiter->Begin(TransactionMode::Write);
  // The waiter's lock is given back here, or the registry's own claim below would have to wait for
  // it.
  waiter->Commit();
  EXPECT_TRUE(registry->Claim(Request(kPod1, kSimA)).granted);
}

TEST_F(ServerTest, AReadSeesOneSnapshotWhileAnotherToolWrites) {
  const auto reader = Connect();
  const auto writer = Connect();
  writer->Execute("CREATE TABLE prova (n BIGINT)");
  writer->Execute("INSERT INTO prova (n) VALUES (1)");
  reader->Begin(TransactionMode::Read);
  // The first query fixes what the reader sees. At PostgreSQL's default isolation each query would
  // look afresh and the second count would be 2.
  EXPECT_EQ(reader->Query("SELECT COUNT(*) FROM prova").front().Int(0), 1);
  writer->Begin(TransactionMode::Write);  // a reader holds no lock a writer waits for
  writer->Execute("INSERT INTO prova (n) VALUES (2)");
  writer->Commit();
  EXPECT_EQ(reader->Query("SELECT COUNT(*) FROM prova").front().Int(0), 1);
  // The end of the transaction gives up the snapshot, so the next count includes the other tool's
  // row.
  reader->Commit();
  EXPECT_EQ(reader->Query("SELECT COUNT(*) FROM prova").front().Int(0), 2);
}

TEST_F(ServerTest, ATextWithANulIsRefusedNotCutShort) {
  const auto connection = Connect();
  connection->Execute("CREATE TABLE prova (t TEXT)");
  try {
    // The length is given because a string built from the literal alone would stop at the NUL and
    // hold just "a".
    connection->Execute("INSERT INTO prova (t) VALUES (?)", {std::string("a\0b", 3)});
    FAIL() << "a NUL went in";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.Fault(), RegistryFault::Failed);
    EXPECT_NE(error.Message().find(L"carattere nullo"), std::wstring::npos) << MessageOf(error);
  }
  EXPECT_TRUE(connection->Query("SELECT t FROM prova").empty());
}

// A role that must give its password, owner of the test's database, with no
// password file to give it.
class PasswordTest : public ServerTest {
 public:
  void SetUp() override {
    ServerTest::SetUp();
    // The role takes its name from the test's database, so tests with databases of different names
    // do not collide on it.
    role_ = database_->Name() + "_owner";
    // The role must exist before the database can be handed to it. The password goes between
    // single quotes, so it must not contain one.
    AdministerSharedPostgres("CREATE ROLE " + role_ + " LOGIN PASSWORD '" + kPassword +
                             "' IN ROLE tavio_password_users");
    AdministerSharedPostgres("ALTER DATABASE " + database_->Name() + " OWNER TO " + role_);
  }
  void TearDown() override {
    try {
      // Connects to the test's own database, because REASSIGN OWNED and DROP OWNED reach only the
      // objects of the current database and the shared ones. PostgreSQL refuses to drop a role
      // that still owns something or holds privileges, so both come before DROP ROLE.
      const auto inside = OpenPostgresConnection(database_->Connection());
      inside->Execute("REASSIGN OWNED BY " + role_ + " TO CURRENT_USER");
      inside->Execute("DROP OWNED BY " + role_);
      AdministerSharedPostgres("DROP ROLE " + role_);
    } catch (const RegistryError& error) {
      ADD_FAILURE() << MessageOf(error);
    }
  }

  std::string AsRole() const {
    // Names a file that is not there, so a password file of the user running the tests cannot
    // answer in place of the prompt. The path is written with forward slashes because a backslash
    // is an escape inside a quoted connection value.
    const std::filesystem::path none = Folder() / "nessun-pgpass.conf";
    return WithConnectionKeys(database_->Connection(),
                              "user=" + role_ + " passfile='" + none.generic_string() + "'");
  }

  static constexpr const char* kPassword = "segreta-42";
  std::string role_;
};

TEST_F(PasswordTest, IsAskedOnceAndTheRegistryOpensWithIt) {
  std::vector<std::wstring> asked;
  // Records the server text of each request, so the test can check both how often it was asked and
  // what the user was shown.
  const RegistryPasswordPrompt prompt = [&asked](std::wstring_view server) {
    asked.emplace_back(server);
    return std::optional<std::string>(kPassword);
  };
  RegistryLocation location;
  location.kind = RegistryKind::Postgres;
  location.connection = AsRole();
  const auto registry = OpenRegistry(location, FixedOptions(clock_), prompt);
  ASSERT_TRUE(registry);
  ASSERT_EQ(asked.size(), 1u);
  // The request must say which role and which database the password is for.
  EXPECT_NE(asked.front().find(Utf8ToWide(role_ + "@")), std::wstring::npos)
      << WideToUtf8(asked.front());
  EXPECT_NE(asked.front().find(Utf8ToWide(database_->Name())), std::wstring::npos);
  EXPECT_TRUE(registry->Claim(Request(kPod1, kSimA)).granted);
}

// A station on such a server asks once, whatever connections its ledger makes.
#ifndef _WIN32  // the ledger's outbox goes to the data folder this test names
TEST_F(PasswordTest, AStationLedgerAsksOnceAndClaimsWithIt) {
  // Must be set before the ledger is opened, so that the outbox goes to the test's folder and not
  // to the user's own data.
  const ScopedEnv dataHome("XDG_DATA_HOME", Folder().c_str());
  std::vector<std::wstring> asked;
  const RegistryPasswordPrompt prompt = [&asked](std::wstring_view server) {
    asked.emplace_back(server);
    return std::optional<std::string>(kPassword);
  };
  RegistryLocation location;
  location.kind = RegistryKind::Postgres;
  location.connection = AsRole();
  std::wstring refusal;
  const auto ledger = OpenRegistryStationLedger(location, refusal, prompt);
  ASSERT_TRUE(ledger) << WideToUtf8(refusal);
  EXPECT_EQ(asked.size(), 1u);
  const LedgerClaim claim = ledger->Claim({kPod1, kSimA, L"TAVIO 01.11", L"COM3", L"mrossi"});
  EXPECT_EQ(claim.answer, LedgerAnswer::Granted) << WideToUtf8(claim.reason);

  // Without an answer the station does not start, and says why.
  std::wstring refused;
  // This prompt is there but returns nothing, as when the user cancels. The ledger comes back null
  // and the reason goes into the second argument instead of an exception.
  EXPECT_FALSE(OpenRegistryStationLedger(
      location, refused, [](std::wstring_view) { return std::optional<std::string>(); }));
  EXPECT_NE(refused.find(L"registro non raggiungibile: "), std::wstring::npos)
      << WideToUtf8(refused);
}
#endif

struct PasswordCase {
  const char* name;
  std::optional<std::string> given;  // nothing: the user gave none
  bool prompt;                       // false: the caller has no way to ask
  std::wstring reason;
};
void PrintTo(const PasswordCase& c, std::ostream* out) {
  *out << c.name;
}

class PasswordRefusalTest : public PasswordTest,
                            public ::testing::WithParamInterface<PasswordCase> {};

// The ways of not getting the password right end in the same fault, CannotOpen. What differs is
// the reason in the message and how often the user was asked.
TEST_P(PasswordRefusalTest, OpensNothingAndSaysWhy) {
  int asked = 0;
  // Left empty, the function stands for a caller that has no way to ask.
  RegistryPasswordPrompt prompt;
  if (GetParam().prompt) {
    prompt = [this, &asked](std::wstring_view) {
      ++asked;
      return GetParam().given;
    };
  }
  try {
    OpenPostgresConnection(AsRole(), prompt);
    FAIL() << "opened without the right password";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.Fault(), RegistryFault::CannotOpen);
    EXPECT_NE(error.Message().find(GetParam().reason), std::wstring::npos) << MessageOf(error);
    // Whatever the reason, the message names the role that was refused.
    EXPECT_NE(error.Message().find(Utf8ToWide(role_)), std::wstring::npos) << MessageOf(error);
  }
  // A wrong password is not followed by a second request: the count is 1 for it too.
  EXPECT_EQ(asked, GetParam().prompt ? 1 : 0);
}

// NoneGiven and NoWayToAsk share their reason and differ only in the count of requests, 1 against
// 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, PasswordRefusalTest,
    ::testing::Values(PasswordCase{"WrongPassword", "sbagliata", true,
                                   L"il server ha rifiutato la password"},
                      PasswordCase{"NoneGiven", std::nullopt, true, L"chiede una password"},
                      PasswordCase{"NoWayToAsk", std::nullopt, false, L"chiede una password"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A server of the test's own, to stop under the registry.
TEST(LostServerTest, EveryCallAfterTheServerStoppedIsARegistryError) {
  // Stopping the server that other tests share would break them, so this test starts one for
  // itself.
  PostgresCluster cluster;
  auto clock = std::make_shared<std::chrono::system_clock::time_point>(kFirstDay);
  RegistryLocation location;
  location.kind = RegistryKind::Postgres;
  location.connection = cluster.Connection();
  const auto registry = OpenRegistry(location, FixedOptions(clock));
  // The claim shows that the connection worked before the stop, so the errors that follow come
  // from losing the server.
  ASSERT_TRUE(registry->Claim(RegistryTest::Request(kPod1, kSimA)).granted);

  cluster.Stop();
  // Lookups and a claim are both tried. The claim names a SIM that is already assigned, yet it
  // must throw and not return a refusal, since nothing could be looked up.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"Find", [&] { registry->Find(kPod1); }},
      {"Claim", [&] { registry->Claim(RegistryTest::Request(L"IT001E00000002", kSimA)); }},
      {"History", [&] { registry->History(kSimA); }},
  };
  for (const auto& [name, call] : calls) {
    try {
      call();
      // Records the failure and goes on, where FAIL would leave the test and the remaining calls
      // untried.
      ADD_FAILURE() << name << " went on without its server";
    } catch (const RegistryError& error) {
      EXPECT_EQ(error.Fault(), RegistryFault::CannotOpen) << name << ": " << MessageOf(error);
      EXPECT_NE(error.Message().find(L"connessione al server si è interrotta"), std::wstring::npos)
          << name << ": " << MessageOf(error);
    }
  }
  // A new opening has no connection to lose, so it gives the same fault with another message: the
  // server does not answer.
  try {
    OpenRegistry(location, FixedOptions(clock));
    FAIL() << "opened a stopped server";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.Fault(), RegistryFault::CannotOpen);
    EXPECT_NE(error.Message().find(L"non risponde"), std::wstring::npos) << MessageOf(error);
  }
}
#endif

#endif

}  // namespace
}  // namespace tavio::test
