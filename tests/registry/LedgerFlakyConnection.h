#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "registry/Registry.h"
#include "registry/RegistryConnection.h"
#include "registry/RegistryStationLedger.h"
#include "registry/SqliteConnection.h"

namespace tavio::test {

// Whether the registry answers, switched by the test: a server gone from the
// network, or back.
struct RegistryLine {
  std::atomic<bool> lost{false};
  // When above 0, the line is lost as that many station records more are
  // being written, the last of them not: a registry gone in the middle of
  // the outbox's replay.
  std::atomic<int> lostAtStationRecord{0};
};

// A real SQLite connection that fails every call, as a lost server does,
// while its line is lost.
class FlakyConnection final : public RegistryConnection {
 public:
  FlakyConnection(std::unique_ptr<RegistryConnection> inner, std::shared_ptr<RegistryLine> line)
      : inner_(std::move(inner)), line_(std::move(line)) {}

  std::string EngineName() const override { return inner_->EngineName(); }
  std::vector<std::string> TableNames() override {
    Reach();
    return inner_->TableNames();
  }
  void Begin(TransactionMode mode) override {
    Reach();
    inner_->Begin(mode);
  }
  void Commit() override {
    Reach();
    inner_->Commit();
  }
  void Rollback() noexcept override { inner_->Rollback(); }
  std::int64_t Execute(std::string_view sql, std::span<const SqlValue> parameters) override {
    if (sql.starts_with("INSERT INTO station_units") && line_->lostAtStationRecord > 0 &&
        --line_->lostAtStationRecord == 0) {
      line_->lost = true;
    }
    Reach();
    return inner_->Execute(sql, parameters);
  }
  std::vector<SqlRow> Query(std::string_view sql, std::span<const SqlValue> parameters) override {
    Reach();
    return inner_->Query(sql, parameters);
  }

 private:
  void Reach() {
    if (line_->lost) {
      throw RegistryError(RegistryFault::CannotOpen, L"server del registro non raggiungibile");
    }
  }

  std::unique_ptr<RegistryConnection> inner_;
  std::shared_ptr<RegistryLine> line_;
};

// The ledger of the registry file `file` over `line`, its outbox beside it.
inline std::unique_ptr<RegistryStationLedger> FlakyLedger(const std::filesystem::path& file,
                                                          std::shared_ptr<RegistryLine> line,
                                                          std::wstring machine = L"PC-1",
                                                          RegistryOptions options = {}) {
  options.machine = machine;
  RegistryLocation location;
  location.file = file;
  return std::make_unique<RegistryStationLedger>(
      [file, line, options] {
        if (line->lost) {
          throw RegistryError(RegistryFault::CannotOpen, L"server del registro non raggiungibile");
        }
        return std::make_unique<Registry>(
            std::make_unique<FlakyConnection>(OpenSqliteConnection(file), line), options);
      },
      RegistryOutbox(*OutboxPathFor(location)), std::move(machine));
}

}  // namespace tavio::test
