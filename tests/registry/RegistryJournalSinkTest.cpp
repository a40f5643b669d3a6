// The journal's lines into the registry: a single unit's operations, the
// configurations sent and the copies kept appear in its history; a registry
// that fails is told and never stops the operation.
#include "registry/RegistryJournalSink.h"

#include <gtest/gtest.h>

#include "registry/SqliteConnection.h"
#include "tests/registry/RegistryFixture.h"

namespace tavio::test {
namespace {

using namespace std::chrono_literals;

class RegistryJournalSinkTest : public SqliteRegistryTest {
 protected:
  JournalEntry Entry(std::wstring operation, std::wstring outcome,
                     std::wstring backupFile = L"") const {
    return {Now(),
            L"/dev/ttyUSB0",
            L"IT001E00000001",
            L"+393331234567",
            std::move(operation),
            std::move(outcome),
            std::move(backupFile)};
  }
  std::vector<std::wstring> troubles;
};

TEST_F(RegistryJournalSinkTest, TheOperationItsCopyAndItsConfigurationAreInTheHistory) {
  const auto registry = Open();
  RegistryJournalSink sink(*registry, L"PC-LAB",
                           [this](const std::wstring& reason) { troubles.push_back(reason); });
  const JournalEntry first = Entry(L"Invio dati configurazione", L"Eseguito");
  sink.ConfigurationSent(first, L"codice POD =IT001E00000001\r\nnumeri =+39333111\r\n");
  sink.Journaled(first);
  Later(1h);
  const JournalEntry second =
      Entry(L"Invio dati configurazione", L"Invio riuscito", L"IT001E00000001_x.txt");
  sink.CopyKept(second, Folder() / "IT001E00000001_x.txt", L"numeri =+39333111\r\n");
  sink.ConfigurationSent(second, L"codice POD =IT001E00000001\r\nnumeri =+39333222\r\n");
  sink.Journaled(second);

  EXPECT_TRUE(troubles.empty());
  const std::vector<HistoryEvent> history = registry->History(L"IT001E00000001");
  ASSERT_EQ(history.size(), 5u);
  // Newest first; at one moment the configuration, then the copy, then the operation.
  EXPECT_EQ(history[0].kind, HistoryKind::ConfigurationSent);
  ASSERT_EQ(history[0].changes.size(), 1u);
  EXPECT_EQ(history[0].changes[0].key, L"numeri");
  EXPECT_EQ(history[0].changes[0].before, L"+39333111");
  EXPECT_EQ(history[0].changes[0].after, L"+39333222");
  EXPECT_EQ(history[1].kind, HistoryKind::CopyKept);
  EXPECT_EQ(history[1].fileName, L"IT001E00000001_x.txt");
  EXPECT_EQ(history[1].text, L"numeri =+39333111\r\n");
  EXPECT_EQ(history[2].kind, HistoryKind::Operation);
  EXPECT_EQ(history[2].detail, L"Invio riuscito");
  EXPECT_EQ(history[2].fileName, L"IT001E00000001_x.txt");
  for (const HistoryEvent& event : history) {
    EXPECT_EQ(event.bench.machine, L"PC-LAB");
    EXPECT_EQ(event.bench.port, L"/dev/ttyUSB0");
  }
  EXPECT_EQ(history[4].time, first.time);
  // The unit is found by its SIM too.
  EXPECT_EQ(registry->History(L"3331234567").size(), history.size());
}

// The connection under the registry fails every call once told to, as a
// full disk or a lost server would.
class FailingConnection final : public RegistryConnection {
 public:
  explicit FailingConnection(std::unique_ptr<RegistryConnection> real) : real_(std::move(real)) {}
  std::string EngineName() const override { return real_->EngineName(); }
  std::vector<std::string> TableNames() override { return real_->TableNames(); }
  void Begin(TransactionMode mode) override {
    if (*failing) {
      throw RegistryError(RegistryFault::Failed, L"disco pieno");
    }
    real_->Begin(mode);
  }
  void Commit() override { real_->Commit(); }
  void Rollback() noexcept override { real_->Rollback(); }
  std::int64_t Execute(std::string_view sql, std::span<const SqlValue> parameters) override {
    return real_->Execute(sql, parameters);
  }
  std::vector<SqlRow> Query(std::string_view sql, std::span<const SqlValue> parameters) override {
    return real_->Query(sql, parameters);
  }
  std::shared_ptr<bool> failing = std::make_shared<bool>(false);

 private:
  std::unique_ptr<RegistryConnection> real_;
};

TEST_F(RegistryJournalSinkTest, ARecordThatFailsIsToldAndGoesNoFurther) {
  auto connection = std::make_unique<FailingConnection>(OpenSqliteConnection(File()));
  const std::shared_ptr<bool> failing = connection->failing;
  Registry registry(std::move(connection), FixedOptions(clock_));
  RegistryJournalSink sink(registry, L"PC-LAB",
                           [this](const std::wstring& reason) { troubles.push_back(reason); });
  *failing = true;
  const JournalEntry entry = Entry(L"Invio dati configurazione", L"Eseguito", L"copia.txt");
  EXPECT_NO_THROW(sink.CopyKept(entry, Folder() / "copia.txt", L"numeri =\r\n"));
  EXPECT_NO_THROW(sink.ConfigurationSent(entry, L"numeri =+39333\r\n"));
  EXPECT_NO_THROW(sink.Journaled(entry));
  EXPECT_EQ(troubles, (std::vector<std::wstring>(3, L"disco pieno")));

  *failing = false;
  EXPECT_TRUE(registry.History(L"IT001E00000001").empty());
}

}  // namespace
}  // namespace tavio::test
