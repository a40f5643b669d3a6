#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "registry/RegistryConnection.h"
#include "tests/support/TempDir.h"

namespace tavio::test {

// A PostgreSQL server of the tests' own: scripts/postgres-test-cluster makes
// and starts it in a temporary folder, and stops it at the end. Not under
// Windows (Wine cannot start the build machine's server): there the tests
// take the server TAVIO_TEST_POSTGRES names. Throws std::runtime_error
// when the server does not start.
class PostgresCluster {
 public:
  PostgresCluster();
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // "host=127.0.0.1 port=... user=postgres dbname=postgres"
  const std::string& Connection() const { return connection_; }
  // Stops it now, as a server that goes away under its clients.
  void Stop();

 private:
  TempDir folder_{"tavio-postgres"};
  std::string connection_;
  bool running_ = false;
};

// The server the tests of this binary share: the one TAVIO_TEST_POSTGRES
// names (a key/value connection string of a superuser, for a server already
// running, made by scripts/postgres-test-cluster or with its roles and
// pg_hba.conf), or the cluster scripts/postgres-test-cluster started in the
// folder TAVIO_TEST_POSTGRES_CLUSTER names (ctest starts one for all the
// test processes), else a PostgresCluster started at the first call and
// stopped when the tests end.
const std::string& SharedPostgres();

// `connection` with the key/value pairs `more` after it, which take precedence.
std::string WithConnectionKeys(const std::string& connection, const std::string& more);

// A database of its own on the shared server, so that no test sees
// another's rows; dropped at the end.
class PostgresDatabase {
 public:
  PostgresDatabase();
  ~PostgresDatabase();
  PostgresDatabase(const PostgresDatabase&) = delete;
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Connection() const { return connection_; }

 private:
  std::string name_;
  std::string connection_;
};

// A statement on the shared server's own database, out of any transaction
// (CREATE DATABASE, CREATE ROLE).
void AdministerSharedPostgres(const std::string& sql);

}  // namespace tavio::test
