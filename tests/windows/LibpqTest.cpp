// libpq as the Windows build links it (scripts/setup-windows-libpq: static,
// without SSL), under Wine against a PostgreSQL server on the build machine.
// The script that runs this program starts the server and hands its
// connection string in TAVIO_TEST_POSTGRES.
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <libpq-fe.h>

namespace {

struct ConnectionCloser {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ResultClearer {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;
using Result = std::unique_ptr<PGresult, ResultClearer>;

// Accents, a quote and a double quote, a euro sign and a letter outside the
// Windows ANSI code page: the text the registry keeps in its notes.
const std::string kText =
    "Perch\xc3\xa9 l'utenza \xc3\xa8 \"gi\xc3\xa0\" distaccata: 5 \xe2\x82\xac, \xce\xa9";
// Its letters, as the server counts them in UTF-8.
constexpr int kTextLetters = 42;

class LibpqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* conninfo = std::getenv("TAVIO_TEST_POSTGRES");
    if (conninfo == nullptr || *conninfo == '\0') {
      GTEST_SKIP() << "needs TAVIO_TEST_POSTGRES (run by postgres.sh)";
    }
    conninfo_ = conninfo;
  }

  Connection Connect(const std::string& extra = "") const {
    return Connection(PQconnectdb((conninfo_ + " " + extra).c_str()));
  }

  // The query's result, or a failure naming the server's message.
  static Result Exec(PGconn* connection, const std::string& sql,
                     const std::vector<std::string>& parameters = {}) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::string& parameter : parameters) {
      values.push_back(parameter.c_str());
    }
    Result result(PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        << sql << ": " << PQresultErrorMessage(result.get());
    return result;
  }

  std::string conninfo_;
};

TEST_F(LibpqTest, IsLibpqFifteenAndThreadSafe) {
  EXPECT_GE(PQlibVersion(), 150000);
  EXPECT_LT(PQlibVersion(), 160000);
  EXPECT_EQ(PQisthreadsafe(), 1);
}

TEST_F(LibpqTest, ConnectsAndSelectsOne) {
  Connection connection = Connect();
  ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
  Result result = Exec(connection.get(), "SELECT 1");
  ASSERT_EQ(PQntuples(result.get()), 1);
  EXPECT_STREQ(PQgetvalue(result.get(), 0, 0), "1");
  EXPECT_GE(PQserverVersion(connection.get()), 150000);
  EXPECT_EQ(PQsslInUse(connection.get()), 0);
}

TEST_F(LibpqTest, KeepsUtf8TextWithAccentsAndQuotesThroughParameters) {
  Connection connection = Connect("client_encoding=UTF8");
  ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
  EXPECT_STREQ(pg_encoding_to_char(PQclientEncoding(connection.get())), "UTF8");
  Exec(connection.get(), "CREATE TEMPORARY TABLE notes (pod text PRIMARY KEY, note text NOT NULL)");
  Exec(connection.get(), "INSERT INTO notes (pod, note) VALUES ($1, $2)",
       {"IT001E98765432", kText});

  Result back = Exec(connection.get(),
                     "SELECT note, length(note), note = 'Perch' || chr(233) || ' l''utenza ' || "
                     "chr(232) || ' \"gi' || chr(224) || '\" distaccata: 5 ' || chr(8364) || "
                     "', ' || chr(937) FROM notes WHERE pod = $1",
                     {"IT001E98765432"});
  ASSERT_EQ(PQntuples(back.get()), 1);
  EXPECT_EQ(std::string(PQgetvalue(back.get(), 0, 0), PQgetlength(back.get(), 0, 0)), kText);
  // The server read the bytes as UTF-8 letters, not as some other encoding.
  EXPECT_EQ(std::atoi(PQgetvalue(back.get(), 0, 1)), kTextLetters);
  EXPECT_STREQ(PQgetvalue(back.get(), 0, 2), "t");

  Result found = Exec(connection.get(), "SELECT pod FROM notes WHERE note = $1", {kText});
  ASSERT_EQ(PQntuples(found.get()), 1);
  EXPECT_STREQ(PQgetvalue(found.get(), 0, 0), "IT001E98765432");
}

TEST_F(LibpqTest, ConnectionsOnSeveralThreadsBesideTheCppRuntimesMutexes) {
  // libpq keeps its own small pthread to itself: the C++ runtime's mutexes
  // (winpthreads) and libpq's must both work in one program.
  std::mutex mutex;
  int selected = 0;
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&, k] {
      Connection connection = Connect();
      if (PQstatus(connection.get()) != CONNECTION_OK) {
        return;
      }
      Result result = Exec(connection.get(), "SELECT $1::int + 1", {std::to_string(k)});
      if (PQntuples(result.get()) == 1 && std::atoi(PQgetvalue(result.get(), 0, 0)) == k + 1) {
        const std::lock_guard<std::mutex> lock(mutex);
        ++selected;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(selected, 4);
}

TEST_F(LibpqTest, WithoutSslOnlyTheModesThatAllowPlainConnectionsWork) {
  for (const char* mode : {"disable", "allow", "prefer"}) {
    Connection connection = Connect(std::string("sslmode=") + mode);
    EXPECT_EQ(PQstatus(connection.get()), CONNECTION_OK)
        << mode << ": " << PQerrorMessage(connection.get());
  }
  for (const char* mode : {"require", "verify-ca", "verify-full"}) {
    Connection connection = Connect(std::string("sslmode=") + mode);
    EXPECT_EQ(PQstatus(connection.get()), CONNECTION_BAD) << mode;
    EXPECT_NE(std::string(PQerrorMessage(connection.get())).find("SSL support is not compiled in"),
              std::string::npos)
        << mode << ": " << PQerrorMessage(connection.get());
  }
}

}  // namespace
