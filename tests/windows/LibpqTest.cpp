// libpq as the Windows build links it (scripts/setup-windows-libpq: static,
// with OpenSSL), under Wine against a PostgreSQL server on the build machine.
// The script that runs this program starts the server and hands its
// connection string in TAVIO_TEST_POSTGRES; when the server speaks TLS, with
// a self-signed certificate for localhost and 127.0.0.1, the path of that
// certificate, the root to verify it against, in TAVIO_TEST_POSTGRES_ROOT_CERT.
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
    const char* root = std::getenv("TAVIO_TEST_POSTGRES_ROOT_CERT");
    if (root != nullptr) {
      root_cert_ = root;
    }
  }

  // For the cases on TLS: the server must speak it.
  bool ServerSpeaksTls() const { return !root_cert_.empty(); }

  // A conninfo value in quotes, for a path with backslashes or spaces.
  static std::string Quoted(const std::string& value) {
    std::string quoted = "'";
    for (const char c : value) {
      if (c == '\\' || c == '\'') {
        quoted += '\\';
      }
      quoted += c;
    }
    return quoted + "'";
  }

  std::string RootCert() const { return "sslrootcert=" + Quoted(root_cert_); }

  // Whether the server sees this session on TLS (its own view, pg_stat_ssl).
  static std::string ServerSeesTls(PGconn* connection) {
    Result result =
        Exec(connection, "SELECT ssl::text FROM pg_stat_ssl WHERE pid = pg_backend_pid()");
    if (PQntuples(result.get()) != 1) {
      return "?";
    }
    return PQgetvalue(result.get(), 0, 0);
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
  std::string root_cert_;
};

#define REQUIRE_TLS_SERVER()                                                                   \
  do {                                                                                         \
    if (!ServerSpeaksTls()) {                                                                  \
      GTEST_SKIP() << "needs a server on TLS and TAVIO_TEST_POSTGRES_ROOT_CERT (postgres.sh)"; \
    }                                                                                          \
  } while (false)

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
  // (winpthreads) and libpq's must both work in one program; OpenSSL's
  // handshakes on several threads at once too.
  std::vector<std::string> modes = {"sslmode=disable"};
  if (ServerSpeaksTls()) {
    modes.push_back("sslmode=require");
  }
  for (const std::string& mode : modes) {
    std::mutex mutex;
    int selected = 0;
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
      threads.emplace_back([&, k] {
        Connection connection = Connect(mode);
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
    EXPECT_EQ(selected, 4) << mode;
  }
}

TEST_F(LibpqTest, DisableConnectsWithoutTls) {
  Connection connection = Connect("sslmode=disable");
  ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
  EXPECT_EQ(PQsslInUse(connection.get()), 0);
  EXPECT_EQ(ServerSeesTls(connection.get()), "false");
}

TEST_F(LibpqTest, TheDefaultModePrefersTls) {
  REQUIRE_TLS_SERVER();
  // libpq built with SSL: sslmode=prefer when the connection string says nothing.
  Connection connection = Connect();
  ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
  EXPECT_EQ(PQsslInUse(connection.get()), 1);
  for (const char* mode : {"allow", "prefer"}) {
    Connection other = Connect(std::string("sslmode=") + mode);
    EXPECT_EQ(PQstatus(other.get()), CONNECTION_OK) << mode << ": " << PQerrorMessage(other.get());
  }
}

TEST_F(LibpqTest, RequireEncryptsTheConnectionWithOpenSsl) {
  REQUIRE_TLS_SERVER();
  Connection connection = Connect("sslmode=require");
  ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
  EXPECT_EQ(PQsslInUse(connection.get()), 1);
  const char* library = PQsslAttribute(connection.get(), "library");
  EXPECT_STREQ(library != nullptr ? library : "(none)", "OpenSSL");
  const char* protocol = PQsslAttribute(connection.get(), "protocol");
  ASSERT_NE(protocol, nullptr);
  EXPECT_TRUE(std::string(protocol) == "TLSv1.2" || std::string(protocol) == "TLSv1.3") << protocol;
  EXPECT_NE(PQgetssl(connection.get()), nullptr);
  EXPECT_EQ(ServerSeesTls(connection.get()), "true");
  // Text with accents goes through it unchanged.
  Result back = Exec(connection.get(), "SELECT $1::text", {kText});
  ASSERT_EQ(PQntuples(back.get()), 1);
  EXPECT_EQ(std::string(PQgetvalue(back.get(), 0, 0), PQgetlength(back.get(), 0, 0)), kText);
}

TEST_F(LibpqTest, VerifyFullAcceptsTheServerUnderTheNamesOfItsCertificate) {
  REQUIRE_TLS_SERVER();
  // 127.0.0.1 (the certificate's address) and localhost (its name), each
  // reached at 127.0.0.1.
  for (const char* host : {"host=127.0.0.1", "host=localhost hostaddr=127.0.0.1"}) {
    for (const char* mode : {"verify-ca", "verify-full"}) {
      Connection connection = Connect(std::string(host) + " sslmode=" + mode + " " + RootCert());
      ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK)
          << host << ", " << mode << ": " << PQerrorMessage(connection.get());
      EXPECT_EQ(PQsslInUse(connection.get()), 1) << host << ", " << mode;
      EXPECT_EQ(ServerSeesTls(connection.get()), "true") << host << ", " << mode;
    }
  }
}

TEST_F(LibpqTest, VerifyFullRefusesAHostNameTheCertificateDoesNotName) {
  REQUIRE_TLS_SERVER();
  // The same server, asked for under another name.
  const std::string other = "host=db.invalid hostaddr=127.0.0.1 ";
  Connection refused = Connect(other + "sslmode=verify-full " + RootCert());
  EXPECT_EQ(PQstatus(refused.get()), CONNECTION_BAD);
  const std::string message = PQerrorMessage(refused.get());
  EXPECT_NE(message.find("does not match host name \"db.invalid\""), std::string::npos) << message;
  // verify-ca checks the root alone, not the name.
  Connection accepted = Connect(other + "sslmode=verify-ca " + RootCert());
  EXPECT_EQ(PQstatus(accepted.get()), CONNECTION_OK) << PQerrorMessage(accepted.get());
}

TEST_F(LibpqTest, VerifyFullRefusesAServerWithoutARootToCheckItAgainst) {
  REQUIRE_TLS_SERVER();
  // No sslrootcert: libpq's own root.crt (%APPDATA%\postgresql), which this
  // prefix does not have.
  Connection connection = Connect("sslmode=verify-full");
  EXPECT_EQ(PQstatus(connection.get()), CONNECTION_BAD);
  const std::string message = PQerrorMessage(connection.get());
  EXPECT_NE(message.find("root certificate file"), std::string::npos) << message;
  // require does not verify: it connects all the same.
  Connection encrypted = Connect("sslmode=require");
  EXPECT_EQ(PQstatus(encrypted.get()), CONNECTION_OK) << PQerrorMessage(encrypted.get());
}

}  // namespace
