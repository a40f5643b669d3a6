// The journal's lines into the registry: a single unit's operations, the
// configurations sent and the copies kept appear in its history; a registry
// that fails is told and never stops the operation.
#include "registry/RegistryJournalSink.h"

#include <gtest/gtest.h>

#include "registry/SqliteConnection.h"
#include "tests/registry/LedgerFlakyConnection.h"
#include "tests/registry/RegistryFixture.h"

namespace tavio::test {
namespace {

using namespace std::chrono_literals;

// The sinks report their troubles through a callback that appends to the member below, so a test
// can check both that nothing went wrong and what was told. The callback captures the fixture,
// which outlives the sinks local to a test.
class RegistryJournalSinkTest : public SqliteRegistryTest {
 protected:
  // The time is that of the fixture's clock when the entry is built. Entries meant to lie apart in
  // the history therefore need a call to Later between them.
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

// Two commands an hour apart on one unit: the first leaves a configuration and an operation, the
// second a copy, a configuration and an operation, which makes the five events expected. The sink
// gets them in the order copy, configuration, operation, and the history ranks those of one moment
// by its own rule.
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
  // The POD line is the same in both configurations, so the comparison with the earlier send lists
  // the numbers alone.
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
  // The last event is the operation of the first command; its configuration, sent at the same
  // moment, stands before it at index 3.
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
  // The switch acts here: the other calls go straight to the real connection. A record that opens
  // a transaction thus fails before it has written anything.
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
  // Shared because the connection is moved into the registry: the test keeps its own pointer to
  // the flag and can still turn the failure on and off.
  std::shared_ptr<bool> failing = std::make_shared<bool>(false);

 private:
  std::unique_ptr<RegistryConnection> real_;
};

TEST_F(RegistryJournalSinkTest, ARecordThatFailsIsToldAndGoesNoFurther) {
  auto connection = std::make_unique<FailingConnection>(OpenSqliteConnection(File()));
  // Must be taken before the move below, which leaves the local pointer null.
  const std::shared_ptr<bool> failing = connection->failing;
  Registry registry(std::move(connection), FixedOptions(clock_));
  RegistryJournalSink sink(registry, L"PC-LAB",
                           [this](const std::wstring& reason) { troubles.push_back(reason); });
  *failing = true;
  const JournalEntry entry = Entry(L"Invio dati configurazione", L"Eseguito", L"copia.txt");
  EXPECT_NO_THROW(sink.CopyKept(entry, Folder() / "copia.txt", L"numeri =\r\n"));
  EXPECT_NO_THROW(sink.ConfigurationSent(entry, L"numeri =+39333\r\n"));
  EXPECT_NO_THROW(sink.Journaled(entry));
  // One reason for each of the three calls: a failure does not silence the sink for those that
  // follow.
  EXPECT_EQ(troubles, (std::vector<std::wstring>(3, L"disco pieno")));

  *failing = false;
  // This sink has no outbox, so what failed is not written later, even once the connection works
  // again.
  EXPECT_TRUE(registry.History(L"IT001E00000001").empty());
}

// A registry that cannot be reached: the operation's records wait in the
// outbox, whole, and are written once and in order when it answers again,
// before the records of the command that finds it back.
TEST_F(RegistryJournalSinkTest, RecordsWaitInTheOutboxWhileTheRegistryCannotBeReached) {
  // One state shared by all the registries that flaky opens, so the line can be cut and restored
  // while they come and go.
  const auto line = std::make_shared<RegistryLine>();
  const auto flaky = [&] {
    return std::make_unique<Registry>(
        std::make_unique<FlakyConnection>(OpenSqliteConnection(File()), line),
        FixedOptions(clock_));
  };
  const RegistryOutbox outbox(Folder() / "registro.sqlite.in-attesa.txt");
  const auto tell = [this](const std::wstring& reason) { troubles.push_back(reason); };
  const JournalEntry lost = Entry(L"Invio dati configurazione", L"Invio riuscito", L"copia.txt");
  {
    // Lost during the command: each record is kept.
    const auto registry = flaky();
    RegistryJournalSink sink(registry.get(), outbox, L"PC-LAB", tell);
    // Cut after the registry was opened, so the loss is met in the middle of the command.
    line->lost = true;
    sink.CopyKept(lost, Folder() / "copia.txt", L"numeri =+39333111\r\n");
    sink.ConfigurationSent(lost, L"codice POD =IT001E00000001\r\nnumeri =+39333222\r\n");
    sink.Journaled(lost);
  }
  Later(1min);
  const JournalEntry unopened = Entry(L"Lettura configurazione", L"Eseguito");
  {
    // Not even opened by the next command.
    RegistryJournalSink sink(nullptr, outbox, L"PC-LAB", tell);
    sink.Journaled(unopened);
  }
  EXPECT_FALSE(troubles.empty());
  // Three records from the command that lost the line and one from the command that had no
  // registry.
  EXPECT_EQ(outbox.Pending().pending.size(), 4u);
  line->lost = false;
  // Open uses a connection of its own, which the cut line does not touch: the emptiness shows that
  // nothing reached the database so far.
  EXPECT_TRUE(Open()->History(L"IT001E00000001").empty());

  Later(1min);
  const JournalEntry back = Entry(L"Lettura informazioni", L"Eseguito");
  {
    const auto registry = flaky();
    RegistryJournalSink sink(registry.get(), outbox, L"PC-LAB", tell);
    // This one call first writes the four waiting records and then its own, and leaves the outbox
    // empty.
    sink.Journaled(back);
  }
  EXPECT_TRUE(outbox.Pending().pending.empty());
  const std::vector<HistoryEvent> history = Open()->History(L"IT001E00000001");
  ASSERT_EQ(history.size(), 5u);
  EXPECT_EQ(history[0].detail, L"Eseguito");
  EXPECT_EQ(history[0].time, back.time);
  // Replayed records keep the time at which they happened. With the lost command at minute 0, this
  // one lies at minute 1 and the last at minute 2, although all were written at minute 2.
  EXPECT_EQ(history[1].time, unopened.time);
  EXPECT_EQ(history[2].kind, HistoryKind::ConfigurationSent);
  EXPECT_EQ(history[3].kind, HistoryKind::CopyKept);
  EXPECT_EQ(history[3].text, L"numeri =+39333111\r\n");
  EXPECT_EQ(history[4].kind, HistoryKind::Operation);
  EXPECT_EQ(history[4].detail, L"Invio riuscito");
  EXPECT_EQ(history[4].fileName, L"copia.txt");
  for (const HistoryEvent& event : history) {
    EXPECT_EQ(event.bench.machine, L"PC-LAB");
  }
}

}  // namespace
}  // namespace tavio::test
