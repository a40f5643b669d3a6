#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavio {

// Why a registry call failed.
enum class RegistryFault {
  Busy,          // another tool held the registry for longer than the wait
  Constraint,    // a key or a rule of the schema refused the change
  NotARegistry,  // the file or database is something else
  NewerSchema,   // written by a newer tool: nothing was changed
  NetworkPlace,  // a file on a network drive, which SQLite cannot share safely
  CannotOpen,
  Failed,  // anything else the engine reported
};

// A registry call that failed, with the reason in Italian for the operator.
class RegistryError : public std::runtime_error {
 public:
  RegistryError(RegistryFault fault, std::wstring message);
  RegistryFault Fault() const { return fault_; }
  const std::wstring& Message() const { return message_; }

 private:
  RegistryFault fault_;
  std::wstring message_;
};

// One value bound to a "?" or read from a column: NULL, an integer or a
// UTF-8 text. Nothing else crosses, so that every engine stores the same.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

// A Unicode text as the registry stores it (UTF-8).
SqlValue SqlText(std::wstring_view text);
// An absent number as NULL.
SqlValue SqlNumber(const std::optional<std::int64_t>& number);

// One row of a query's result, its columns in the order of the SELECT.
class SqlRow {
 public:
  explicit SqlRow(std::vector<SqlValue> values) : values_(std::move(values)) {}

  bool IsNull(std::size_t column) const;
  // The integer of a column; 0 for NULL.
  std::int64_t Int(std::size_t column) const;
  std::optional<std::int64_t> OptionalInt(std::size_t column) const;
  // The text of a column as Unicode; empty for NULL.
  std::wstring Text(std::size_t column) const;
  std::string Utf8(std::size_t column) const;

 private:
  std::vector<SqlValue> values_;
};

// How a transaction starts.
enum class TransactionMode {
  // Reads that must agree with each other (one snapshot).
  Read,
  // Reads and then writes that depend on them: the transaction holds the
  // registry's one write lock from its first statement to its end, so no
  // other writer can change what it read before it writes (SQLite: BEGIN
  // IMMEDIATE; a server engine: a transaction-scoped advisory lock).
  Write,
};

// The narrow floor under the registry: one connection to one engine. The
// SQL is the registry's own, in the standard SQL that SQLite and
// PostgreSQL both accept, with "?" for every parameter (a back end that
// numbers its parameters maps them in order) and never a value spliced into
// the text. Every call throws RegistryError when the engine fails.
class RegistryConnection {
 public:
  virtual ~RegistryConnection() = default;

  // "SQLite 3.40.1", for messages.
  virtual std::string EngineName() const = 0;
  // The names of the tables the database holds (the registry's or any other).
  virtual std::vector<std::string> TableNames() = 0;

  virtual void Begin(TransactionMode mode) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;

  // A statement that returns no rows; gives the number of rows it changed.
  virtual std::int64_t Execute(std::string_view sql, std::span<const SqlValue> parameters) = 0;
  virtual std::vector<SqlRow> Query(std::string_view sql, std::span<const SqlValue> parameters) = 0;

  std::int64_t Execute(std::string_view sql, std::initializer_list<SqlValue> parameters = {}) {
    return Execute(sql, std::span<const SqlValue>(parameters.begin(), parameters.size()));
  }
  std::vector<SqlRow> Query(std::string_view sql, std::initializer_list<SqlValue> parameters = {}) {
    return Query(sql, std::span<const SqlValue>(parameters.begin(), parameters.size()));
  }
};

// A transaction that ends with Commit, or is rolled back when left without
// one (an exception, an early return).
class RegistryTransaction {
 public:
  RegistryTransaction(RegistryConnection& connection, TransactionMode mode);
  ~RegistryTransaction();
  RegistryTransaction(const RegistryTransaction&) = delete;
  RegistryTransaction& operator=(const RegistryTransaction&) = delete;

  void Commit();

 private:
  RegistryConnection& connection_;
  bool open_ = true;
};

}  // namespace tavio
