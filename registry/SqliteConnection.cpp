/*
 * Keeps one SQLite database file behind the RegistryConnection interface. OpenSqliteConnection
 * checks the place, makes the folder, opens the file, sets the connection's options and forces a
 * first read before handing the connection out. From then on Execute and Query fetch a cached
 * statement from Prepared, bind the values and step it to its end in RunToEnd, while Begin and
 * Commit go through Run. Failures of those calls end in Fail, which turns SQLite's code and
 * message into a RegistryError. The handle and the statement cache are shared by these methods
 * without a lock, so one thread at a time may use a connection.
 */
#include "registry/SqliteConnection.h"

#include <sqlite3.h>

#include <map>
#include <string>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "registry/RegistryPlace.h"

namespace tavio {
namespace {

// With close_v2, a handle that still has unfinalized statements is released only once the last of
// them is finalized, rather than refusing to close.
struct DatabaseClose {
  void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
struct StatementFinalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseClose>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

// Only the low byte is looked at, because extended result codes keep the primary code there.
// SQLITE_CONSTRAINT_UNIQUE is 2067, or 8 * 256 + 19, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT.
// Without the mask, extended codes would fall to Failed.
RegistryFault FaultOf(int code) {
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return RegistryFault::Busy;
    case SQLITE_CONSTRAINT:
      return RegistryFault::Constraint;
    case SQLITE_NOTADB:
      return RegistryFault::NotARegistry;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
      return RegistryFault::CannotOpen;
    default:
      return RegistryFault::Failed;
  }
}

// The words for the user, split more finely than FaultOf: a full disk and a damaged file are both
// Failed there but read differently here, and a file that cannot be written is told apart from one
// that cannot be opened.
std::wstring ReasonOf(int code) {
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return L"il registro è occupato da un altro programma";
    case SQLITE_NOTADB:
      return L"il file non è un registro (non è un database SQLite)";
    case SQLITE_FULL:
      return L"il disco è pieno";
    case SQLITE_CORRUPT:
      return L"il file del registro è danneggiato";
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return L"il file del registro non si può scrivere";
    case SQLITE_CANTOPEN:
      return L"il file del registro non si può aprire";
    case SQLITE_CONSTRAINT:
      return L"un vincolo del registro ha rifiutato la modifica";
    default:
      return L"errore del database";
  }
}

class SqliteConnection final : public RegistryConnection {
 public:
  SqliteConnection(Database database, std::filesystem::path file)
      : database_(std::move(database)), file_(std::move(file)) {}

  std::string EngineName() const override { return std::string("SQLite ") + sqlite3_libversion(); }

  // Besides listing the tables, this is the read by which OpenSqliteConnection finds out whether
  // the file is a database, so it has to touch the file and not answer from memory.
  std::vector<std::string> TableNames() override {
    std::vector<std::string> names;
    for (const SqlRow& row :
         Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {})) {
      names.push_back(row.Utf8(0));
    }
    return names;
  }

  void Begin(TransactionMode mode) override {
    // IMMEDIATE takes the write lock now, waiting for it as any statement
    // waits: the reads that follow see what no other writer can change.
    Run(mode == TransactionMode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
  }
  void Commit() override { Run("COMMIT"); }
  // Autocommit is off only inside a transaction. SQLite ends a transaction by itself after some
  // errors, such as a full disk, and a ROLLBACK would then fail for want of one; the check makes a
  // second call harmless. The result is dropped because nothing may be thrown from here.
  void Rollback() noexcept override {
    if (sqlite3_get_autocommit(database_.get()) == 0) {
      sqlite3_exec(database_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }

  std::int64_t Execute(std::string_view sql, std::span<const SqlValue> parameters) override {
    RunToEnd(Prepared(sql, parameters), [] {});
    return sqlite3_changes64(database_.get());
  }

  // The rows are copied out before the statement is reset, so the result stays valid when the same
  // SQL is run again.
  std::vector<SqlRow> Query(std::string_view sql, std::span<const SqlValue> parameters) override {
    sqlite3_stmt* statement = Prepared(sql, parameters);
    std::vector<SqlRow> rows;
    RunToEnd(statement, [&rows, statement] { rows.push_back(RowOf(statement)); });
    return rows;
  }

 private:
  // Steps `statement` to its end, `onRow` at each row it gives.
  template <typename OnRow>
  void RunToEnd(sqlite3_stmt* statement, OnRow onRow) {
    for (;;) {
      const int step = sqlite3_step(statement);
      if (step == SQLITE_DONE) {
        break;
      }
      // SQLITE_BUSY arrives here only after the busy timeout has had its chance, so there is no
      // retry in this loop.
      if (step != SQLITE_ROW) {
        Fail(step, statement);
      }
      onRow();
    }
    // A statement left unreset stays active and can keep its read lock, which would hold up other
    // writers for as long as the cache keeps it.
    sqlite3_reset(statement);
  }

  // Copies the current row into values of three kinds: null, 64-bit integer and text. Anything
  // else comes as text, so a REAL 1.5 is read as "1.5".
  static SqlRow RowOf(sqlite3_stmt* statement) {
    const int columns = sqlite3_column_count(statement);
    std::vector<SqlValue> values;
    values.reserve(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column) {
      switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
          values.emplace_back(nullptr);
          break;
        case SQLITE_INTEGER:
          values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
          break;
        default: {
          // The text is asked for before its size: the first call may convert the value to UTF-8,
          // and the size must be that of the converted text. The explicit size keeps zero bytes
          // inside the text, and the null check is there because std::string cannot be built from
          // a null pointer.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
          const int size = sqlite3_column_bytes(statement, column);
          values.emplace_back(
              std::string(text == nullptr ? "" : text, static_cast<std::size_t>(size)));
          break;
        }
      }
    }
    return SqlRow(std::move(values));
  }

  // For transaction commands, which have no parameters and give no rows; they bypass the statement
  // cache.
  void Run(const char* sql) {
    const int result = sqlite3_exec(database_.get(), sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
      Fail(result, nullptr);
    }
  }

  // The statement of `sql`, prepared once per connection, with `parameters`
  // bound to its "?" in order.
  sqlite3_stmt* Prepared(std::string_view sql, std::span<const SqlValue> parameters) {
    // The transparent comparison of std::less<> lets the map be searched by string_view, so a
    // string is built only when a statement is first cached.
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
      sqlite3_stmt* made = nullptr;
      // The length is passed because a string_view need not end in a zero. The persistent flag
      // tells SQLite that the statement will be kept for long. Only the first statement in the
      // text is compiled, so `sql` must hold just one.
      const int result =
          sqlite3_prepare_v3(database_.get(), sql.data(), static_cast<int>(sql.size()),
                             SQLITE_PREPARE_PERSISTENT, &made, nullptr);
      // Owned before the result is checked, so a throw leaks nothing. After a failed prepare the
      // pointer is null, and the failed SQL never enters the cache.
      Statement statement(made);
      if (result != SQLITE_OK) {
        Fail(result, nullptr);
      }
      found = statements_.emplace(std::string(sql), std::move(statement)).first;
    }
    sqlite3_stmt* statement = found->second.get();
    // Binding to a statement that is still active is refused by SQLite, hence the reset first. A
    // reset keeps the old values, so they are cleared separately.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // Checked here because SQLite takes an unbound "?" for NULL without complaint: two values for
    // three marks would otherwise quietly store or compare a NULL.
    if (static_cast<std::size_t>(sqlite3_bind_parameter_count(statement)) != parameters.size()) {
      throw RegistryError(
          RegistryFault::Failed,
          L"Errore interno del registro: parametri non corrispondenti in " + Utf8ToWide(sql));
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      // SQLite numbers parameters from 1, the span from 0.
      const int index = static_cast<int>(i) + 1;
      const int result = std::visit(
          [&](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::nullptr_t>) {
              return sqlite3_bind_null(statement, index);
            } else if constexpr (std::is_same_v<Value, std::int64_t>) {
              return sqlite3_bind_int64(statement, index, value);
            } else {
              // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's values need
              // not outlive this call.
              return sqlite3_bind_text64(statement, index, value.data(), value.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
          },
          parameters[i]);
      if (result != SQLITE_OK) {
        Fail(result, statement);
      }
    }
    return statement;
  }

  // Resets the statement first, so that the cached entry is not left active while the exception
  // travels. The message is copied straight away, since SQLite may overwrite its buffer at the
  // next call on the handle.
  [[noreturn]] void Fail(int code, sqlite3_stmt* statement) {
    if (statement != nullptr) {
      sqlite3_reset(statement);
    }
    // The whole extended code goes into the text, for instance 2067 for a broken UNIQUE, while
    // FaultOf and ReasonOf see only its primary part.
    const int extended = sqlite3_extended_errcode(database_.get());
    const std::wstring detail = Utf8ToWide(sqlite3_errmsg(database_.get()));
    throw RegistryError(FaultOf(code), L"Registro " + PathToWide(file_) + L": " + ReasonOf(code) +
                                           L" (SQLite " + std::to_wstring(extended) + L": " +
                                           detail + L")");
  }

  Database database_;
  std::filesystem::path file_;
  // Declared after database_ and so destroyed before it: the statements are finalized while the
  // handle is still open. The pointers that Prepared returns stay good as the map grows, because
  // nothing here erases an entry.
  std::map<std::string, Statement, std::less<>> statements_;
};

}  // namespace

std::unique_ptr<RegistryConnection> OpenSqliteConnection(const std::filesystem::path& file,
                                                         std::chrono::milliseconds busyWait) {
  // Asked before anything touches the disk, so a refused place gets neither a folder nor a file.
  if (std::optional<std::wstring> refusal = RefuseNetworkPlace(file)) {
    throw RegistryError(RegistryFault::NetworkPlace, *refusal);
  }
  std::error_code error;
  // A bare file name has an empty parent path and no folder to make. A folder that already exists
  // is no error.
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
      throw RegistryError(
          RegistryFault::CannotOpen,
          L"Impossibile creare la cartella del registro " + PathToWide(file.parent_path()));
    }
  }
  // SQLite takes file names in UTF-8 on every system.
  const std::u8string name = file.u8string();
  sqlite3* opened = nullptr;
  const int result =
      sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &opened,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // SQLite usually gives a handle even when opening fails, both to carry the message and to be
  // closed. Owning it before the check does both; a null handle means there was no memory for one.
  Database database(opened);
  if (result != SQLITE_OK) {
    const std::wstring detail =
        database ? Utf8ToWide(sqlite3_errmsg(database.get())) : std::wstring(L"memoria esaurita");
    throw RegistryError(FaultOf(result), L"Impossibile aprire il registro " + PathToWide(file) +
                                             L": " + ReasonOf(result) + L" (" + detail + L")");
  }
  // From here on calls return extended codes, which is why FaultOf and ReasonOf mask them.
  sqlite3_extended_result_codes(database.get(), 1);
  sqlite3_busy_timeout(database.get(), static_cast<int>(busyWait.count()));
  // Strings in single quotes only, as standard SQL and PostgreSQL have them:
  // SQL that SQLite alone would take is refused here too.
  sqlite3_db_config(database.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(database.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // The connection owns the handle from here, so a throw from the calls below closes it. Foreign
  // keys are a setting of each connection and cannot be changed inside a transaction, so they are
  // switched on before a caller can begin one.
  auto connection = std::make_unique<SqliteConnection>(std::move(database), file);
  // The references between tables are kept, as a server engine keeps them.
  connection->Execute("PRAGMA foreign_keys = ON", {});
  // A file that is no database shows itself at the first read.
  connection->TableNames();
  return connection;
}

}  // namespace tavio
