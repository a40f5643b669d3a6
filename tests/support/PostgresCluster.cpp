#include "tests/support/PostgresCluster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "base/CodePage.h"
#include "registry/OpenRegistry.h"

namespace tavio::test {
namespace {

#ifndef _WIN32
// The script's output and whether it ended well.
std::string RunClusterScript(const std::string& action, const std::filesystem::path& folder) {
  const std::string command =
      "'" TAVIO_POSTGRES_TEST_CLUSTER "' " + action + " '" + folder.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    throw std::runtime_error("cannot run " + command);
  }
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  if (::pclose(pipe) != 0) {
    throw std::runtime_error(command + " failed: " + output);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
    output.pop_back();
  }
  return output;
}
#endif

struct SharedServer {
  std::unique_ptr<PostgresCluster> cluster;
  std::string connection;
  std::unique_ptr<RegistryConnection> admin;
};

SharedServer& Shared() {
  static SharedServer server;
  return server;
}

// The shared cluster stops when the tests end, not at the process's exit,
// when the test framework is gone.
class StopSharedServer : public ::testing::Environment {
 public:
  void TearDown() override {
    SharedServer& server = Shared();
    server.admin.reset();
    server.cluster.reset();
  }
};
[[maybe_unused]] ::testing::Environment* const kStopSharedServer =
    ::testing::AddGlobalTestEnvironment(new StopSharedServer);

RegistryConnection& Admin() {
  SharedServer& server = Shared();
  if (!server.admin) {
    server.admin = OpenPostgresConnection(SharedPostgres());
  }
  return *server.admin;
}

}  // namespace

PostgresCluster::PostgresCluster() {
#ifdef _WIN32
  throw std::runtime_error(
      "the tests cannot start a PostgreSQL server here: set TAVIO_TEST_POSTGRES");
#else
  // As root the server runs as the postgres user, who must reach the folder.
  std::filesystem::permissions(
      folder_.Path(), std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
  connection_ = RunClusterScript("start", folder_.Path() / "cluster");
  running_ = true;
#endif
}

PostgresCluster::~PostgresCluster() {
  Stop();
}

void PostgresCluster::Stop() {
#ifndef _WIN32
  if (running_) {
    running_ = false;
    try {
      RunClusterScript("stop", folder_.Path() / "cluster");
    } catch (const std::exception&) {
      // Stopped already; the folder goes anyway, and the server with it.
    }
  }
#endif
}

const std::string& SharedPostgres() {
  SharedServer& server = Shared();
  if (server.connection.empty()) {
    const char* given = std::getenv("TAVIO_TEST_POSTGRES");
    const char* cluster = std::getenv("TAVIO_TEST_POSTGRES_CLUSTER");
    if (given != nullptr && *given != '\0') {
      server.connection = given;
    } else if (cluster != nullptr && *cluster != '\0') {
      std::ifstream in(std::filesystem::path(cluster) / "connection");
      if (!std::getline(in, server.connection) || server.connection.empty()) {
        throw std::runtime_error(std::string("no cluster running in ") + cluster);
      }
    } else {
      server.cluster = std::make_unique<PostgresCluster>();
      server.connection = server.cluster->Connection();
    }
  }
  return server.connection;
}

std::string WithConnectionKeys(const std::string& connection, const std::string& more) {
  // In libpq's key/value form a key given again takes the later value.
  return connection + " " + more;
}

void AdministerSharedPostgres(const std::string& sql) {
  Admin().Execute(sql);
}

PostgresDatabase::PostgresDatabase() {
  // A shared server serves several test processes at once: each draws its own.
  static const unsigned process = std::random_device()();
  static int made = 0;
  name_ = "tavio_test_" + std::to_string(process) + "_" + std::to_string(++made);
  AdministerSharedPostgres("DROP DATABASE IF EXISTS " + name_);
  AdministerSharedPostgres("CREATE DATABASE " + name_);
  connection_ = WithConnectionKeys(SharedPostgres(), "dbname=" + name_);
}

PostgresDatabase::~PostgresDatabase() {
  try {
    AdministerSharedPostgres("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const std::exception&) {
    // A server that went away takes its databases with it.
  }
}

}  // namespace tavio::test
