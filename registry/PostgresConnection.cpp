/*
 * Runs the registry's SQL on a PostgreSQL server through libpq and turns libpq's failures into
 * RegistryError. OpenPostgresConnection connects, asks for a password if the server wants one, and
 * hands out a ready PostgresConnection. From then on Begin, Commit, Execute and Query send their
 * statements through Run, which rewrites the placeholders, binds the values as text and passes a
 * failure on to Fail; Rollback calls libpq directly because it must not throw. Writers queue on an
 * advisory lock taken in Begin. Without TAVIO_HAVE_LIBPQ, OpenPostgresConnection just throws.
 */
#include "registry/OpenRegistry.h"

#ifdef TAVIO_HAVE_LIBPQ

#include <libpq-fe.h>

#include <charconv>
#include <map>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "registry/SqliteConnection.h"

namespace tavio {
namespace {

struct ConnectionFinish {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
// The text that PQgetvalue points to dies with the result, so whatever outlives the Result must be
// copied out first, as ValueOf does.
struct ResultClear {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Connection = std::unique_ptr<PGconn, ConnectionFinish>;
using Result = std::unique_ptr<PGresult, ResultClear>;

// The key of the registry's one write lock among the server's advisory locks
// ("TavioReg" in ASCII): every tool that writes to this database takes it.
constexpr std::string_view kWriteLockKey = "6080271167138194791";

// The column types whose text is an integer (int8, int2, int4, oid).
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kNumeric = 1700;
constexpr Oid kBool = 16;

// libpq's messages end with a line break; some span several lines.
std::wstring Reason(const char* text) {
  std::string reason = text == nullptr ? std::string() : std::string(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) {
    reason.pop_back();
  }
  // Breaks inside the message turn into spaces, so that it fits between the parentheses of one
  // sentence: "a\nb\n" becomes "a b".
  for (char& c : reason) {
    if (c == '\n' || c == '\t') {
      c = ' ';
    }
  }
  return Utf8ToWide(reason);
}

// "utente@host:porta/database", for the password prompt and the messages.
std::wstring ServerOf(PGconn* connection) {
  const auto part = [](const char* text) { return std::string(text == nullptr ? "" : text); };
  return Utf8ToWide(part(PQuser(connection)) + "@" + part(PQhost(connection)) + ":" +
                    part(PQport(connection)) + "/" + part(PQdb(connection)));
}

// Each "?" outside quoted literals, identifiers and comments as $1, $2, ...
// in order; `count` is how many there were.
std::string NumberedParameters(std::string_view sql, std::size_t& count) {
  std::string numbered;
  numbered.reserve(sql.size() + 16);
  count = 0;
  for (std::size_t at = 0; at < sql.size(); ++at) {
    const char c = sql[at];
    if (c == '\'' || c == '"') {
      // A doubled quote inside is the quote itself: the literal goes on.
      const std::size_t end = sql.find(c, at + 1);
      // For 'it''s' this pass copies 'it' and the next one starts at the second quote and copies
      // 's', so a "?" in either half stays as it is. An unclosed literal runs to the end of the
      // text.
      const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
      numbered.append(sql.substr(at, stop - at));
      // The loop's own ++at follows, so at has to rest on the last character copied.
      at = stop - 1;
    } else if (c == '-' && at + 1 < sql.size() && sql[at + 1] == '-') {
      const std::size_t end = sql.find('\n', at);
      const std::size_t stop = end == std::string_view::npos ? sql.size() : end;
      numbered.append(sql.substr(at, stop - at));
      at = stop - 1;
    } else if (c == '/' && at + 1 < sql.size() && sql[at + 1] == '*') {
      const std::size_t end = sql.find("*/", at + 2);
      const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 2;
      numbered.append(sql.substr(at, stop - at));
      at = stop - 1;
    } else if (c == '?') {
      // The count is raised first, so numbers start at 1: "a = ? AND b = ?" becomes "a = $1 AND b
      // = $2" with a count of 2.
      numbered += '$' + std::to_string(++count);
    } else {
      numbered += c;
    }
  }
  return numbered;
}

// Sorts a SQLSTATE into the fault that callers branch on; Registry::Claim, for one, tries again on
// Constraint. A prefix takes in a whole class of codes ("23505" starts with "23"), the others are
// compared whole. An empty state, from a failure that brought no code, ends as Failed.
RegistryFault FaultOf(std::string_view state) {
  if (state.starts_with("23")) {
    return RegistryFault::Constraint;
  }
  if (state == "40001" || state == "40P01" || state == "55P03") {
    return RegistryFault::Busy;
  }
  if (state.starts_with("08") || state.starts_with("28") || state.starts_with("57P") ||
      state == "3D000" || state == "42501" || state == "25006") {
    return RegistryFault::CannotOpen;
  }
  return RegistryFault::Failed;
}

// Splits the codes differently from FaultOf: 42501 and 25006 have their own texts, 53100 has one
// although its fault is Failed, and 3D000 gets the general one. A code added to one function needs
// a look at the other.
std::wstring ReasonOf(std::string_view state) {
  if (state.starts_with("23")) {
    return L"un vincolo del registro ha rifiutato la modifica";
  }
  if (state == "40001" || state == "40P01" || state == "55P03") {
    return L"il registro è occupato da un altro programma";
  }
  if (state == "42501") {
    return L"l'utente non ha i permessi sul registro";
  }
  if (state == "25006") {
    return L"il server accetta solo letture";
  }
  if (state == "53100") {
    return L"il disco del server è pieno";
  }
  if (state.starts_with("08") || state.starts_with("57P")) {
    return L"la connessione al server si è interrotta";
  }
  return L"errore del database";
}

// Owns one libpq connection and has no lock of its own. libpq does not allow two threads to use
// one PGconn at once, so callers must not do so either.
class PostgresConnection final : public RegistryConnection {
 public:
  explicit PostgresConnection(Connection connection)
      : connection_(std::move(connection)), server_(ServerOf(connection_.get())) {}

  std::string EngineName() const override {
    // "15.20 (Debian 15.20-0+deb12u1)": the number is what tells.
    const char* version = PQparameterStatus(connection_.get(), "server_version");
    std::string number = version == nullptr ? std::string() : std::string(version);
    number = number.substr(0, number.find(' '));
    return "PostgreSQL " + number;
  }

  std::vector<std::string> TableNames() override {
    std::vector<std::string> names;
    for (const SqlRow& row : Query("SELECT c.relname FROM pg_catalog.pg_class c "
                                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
                                   "ORDER BY c.relname",
                                   {})) {
      names.push_back(row.Utf8(0));
    }
    return names;
  }

  void Begin(TransactionMode mode) override {
    if (mode == TransactionMode::Read) {
      // One snapshot serves the whole transaction, so several queries agree with each other. No
      // advisory lock is taken, so a reader does not wait for a writer.
      Run("BEGIN ISOLATION LEVEL REPEATABLE READ");
      return;
    }
    // READ COMMITTED: each statement after the lock sees what the writer
    // before committed (a snapshot taken before the wait would not).
    Run("BEGIN");
    try {
      // The lock belongs to the transaction: COMMIT or ROLLBACK frees it, which is why there is no
      // unlock call. A wait longer than lock_timeout fails with 55P03, which FaultOf turns into
      // Busy.
      Run("SELECT pg_advisory_xact_lock(" + std::string(kWriteLockKey) + ")");
    } catch (...) {
      // BEGIN has already succeeded; without this the session would stay inside a failed
      // transaction and refuse the statements that follow.
      Rollback();
      throw;
    }
  }

  void Commit() override {
    // A transaction that failed ends with ROLLBACK whatever it is told.
    if (PQtransactionStatus(connection_.get()) == PQTRANS_INERROR) {
      // The server would answer COMMIT without an error here and Run would see a success, so the
      // state is tested beforehand and the caller gets an exception.
      Rollback();
      throw RegistryError(RegistryFault::Failed,
                          L"Registro sul server " + server_ +
                              L": la transazione non è andata a buon fine ed è stata annullata.");
    }
    Run("COMMIT");
  }

  void Rollback() noexcept override {
    const PGTransactionStatusType status = PQtransactionStatus(connection_.get());
    // Outside a transaction there is nothing to undo. The answer is freed without being looked at,
    // since a failure could not be reported from here.
    if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR) {
      Result(PQexec(connection_.get(), "ROLLBACK"));
    }
  }

  std::int64_t Execute(std::string_view sql, std::span<const SqlValue> parameters) override {
    const Result result = Run(sql, parameters);
    // The count comes as text, and as an empty string for commands that have none, such as SET;
    // from_chars then leaves count at 0.
    const char* changed = PQcmdTuples(result.get());
    std::int64_t count = 0;
    std::from_chars(changed, changed + std::char_traits<char>::length(changed), count);
    return count;
  }

  std::vector<SqlRow> Query(std::string_view sql, std::span<const SqlValue> parameters) override {
    const Result result = Run(sql, parameters);
    const int rows = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    std::vector<SqlRow> found;
    found.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
      std::vector<SqlValue> values;
      values.reserve(static_cast<std::size_t>(columns));
      for (int column = 0; column < columns; ++column) {
        values.push_back(ValueOf(result.get(), row, column));
      }
      found.emplace_back(std::move(values));
    }
    return found;
  }

 private:
  static SqlValue ValueOf(PGresult* result, int row, int column) {
    // Null has to be asked for separately, because PQgetvalue gives an empty string for a null as
    // well as for an empty text.
    if (PQgetisnull(result, row, column) != 0) {
      return nullptr;
    }
    const char* text = PQgetvalue(result, row, column);
    const std::size_t size = static_cast<std::size_t>(PQgetlength(result, row, column));
    const Oid type = PQftype(result, column);
    if (type == kBool) {
      return std::int64_t{text[0] == 't' ? 1 : 0};
    }
    if (type == kInt8 || type == kInt2 || type == kInt4 || type == kOid || type == kNumeric) {
      // An integer as SQLite gives it; a numeric with a fraction stays text.
      std::int64_t number = 0;
      const auto [end, error] = std::from_chars(text, text + size, number);
      // Both tests are needed: "12" becomes the number 12, but for "12.50" from_chars reads 12
      // without error and stops at the point, so the text is kept. A number beyond 64 bits sets
      // the error and stays text too.
      if (error == std::errc() && end == text + size) {
        return number;
      }
    }
    return std::string(text, size);
  }

  Result Run(std::string_view sql, std::span<const SqlValue> parameters = {}) {
    // Each distinct SQL text is rewritten once and kept for the life of the connection, so
    // changing values belong in the parameters, not in the text. std::less<> allows the search by
    // string_view without building a string.
    auto found = numbered_.find(sql);
    if (found == numbered_.end()) {
      std::size_t count = 0;
      std::string numbered = NumberedParameters(sql, count);
      found = numbered_.emplace(std::string(sql), Numbered{std::move(numbered), count}).first;
    }
    const Numbered& statement = found->second;
    if (statement.parameters != parameters.size()) {
      throw RegistryError(
          RegistryFault::Failed,
          L"Errore interno del registro: parametri non corrispondenti in " + Utf8ToWide(sql));
    }
    // Every value as text: the server reads it as the type of its column.
    std::vector<std::string> texts(parameters.size());
    // These point into texts, which has its full size from the start because growing it could move
    // the strings. A null parameter keeps its nullptr, which libpq sends as NULL.
    std::vector<const char*> values(parameters.size(), nullptr);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      if (const auto* number = std::get_if<std::int64_t>(&parameters[i])) {
        texts[i] = std::to_string(*number);
        values[i] = texts[i].c_str();
      } else if (const auto* text = std::get_if<std::string>(&parameters[i])) {
        // Text parameters travel as C strings, so libpq would cut the text at the zero character
        // without an error.
        if (text->find('\0') != std::string::npos) {
          throw RegistryError(RegistryFault::Failed,
                              L"Registro sul server " + server_ +
                                  L": un testo contiene il carattere nullo, che PostgreSQL "
                                  L"non può registrare.");
        }
        values[i] = text->c_str();
      }
    }
    // The final 0 asks for the results as text, the form ValueOf reads. PQexecParams takes a
    // single statement, so two commands joined by ";" are refused.
    Result result(PQexecParams(connection_.get(), statement.sql.c_str(),
                               static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      Fail(result.get());
    }
    return result;
  }

  // A lost connection is tested first: its result may be null or carry no SQLSTATE, and the fault
  // would then come out as Failed instead of CannotOpen.
  [[noreturn]] void Fail(PGresult* result) {
    if (PQstatus(connection_.get()) == CONNECTION_BAD) {
      throw RegistryError(RegistryFault::CannotOpen,
                          L"Registro sul server " + server_ +
                              L": la connessione al server si è interrotta (" +
                              Reason(PQerrorMessage(connection_.get())) + L")");
    }
    const char* code = result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const std::string state = code == nullptr ? std::string() : std::string(code);
    const char* primary =
        result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const std::wstring detail =
        Reason(primary != nullptr ? primary : PQerrorMessage(connection_.get()));
    throw RegistryError(FaultOf(state), L"Registro sul server " + server_ + L": " +
                                            ReasonOf(state) + L" (PostgreSQL " + Utf8ToWide(state) +
                                            L": " + detail + L")");
  }

  struct Numbered {
    std::string sql;
    std::size_t parameters = 0;
  };

  Connection connection_;
  std::wstring server_;
  std::map<std::string, Numbered, std::less<>> numbered_;
};

// The connection by `connection` (a URI, key/value pairs or a service),
// with `password` when one was asked for.
Connection Connect(const std::string& connection, const std::optional<std::string>& password) {
  // The user's string may set anything but the encoding, which the registry
  // needs to be UTF-8 for its texts.
  std::vector<const char*> keys = {"connect_timeout", "fallback_application_name", "dbname",
                                   "client_encoding"};
  // The order matters, since libpq lets a later value of a keyword replace an earlier one: the
  // timeout of 10 stands before the user's string and gives way to it, client_encoding and
  // password stand after it and win.
  std::vector<const char*> values = {"10", "tavio", connection.c_str(), "UTF8"};
  if (password) {
    keys.push_back("password");
    values.push_back(password->c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // The 1 makes libpq expand dbname as a connection string instead of taking it as a plain
  // database name.
  return Connection(PQconnectdbParams(keys.data(), values.data(), 1));
}

void SilentNotice(void*, const char*) {}

}  // namespace

// The first attempt is made without asking, so a password that libpq finds by itself needs no
// prompt. There is one prompt and no loop: a second refusal ends in CannotOpen, as does a missing
// askPassword or one that returns nothing.
std::unique_ptr<RegistryConnection> OpenPostgresConnection(
    std::string_view connection, const RegistryPasswordPrompt& askPassword) {
  const std::string text(connection);
  Connection opened = Connect(text, std::nullopt);
  if (!opened) {
    throw RegistryError(RegistryFault::CannotOpen,
                        L"Impossibile aprire il registro sul server: memoria esaurita.");
  }
  bool passwordGiven = false;
  if (PQstatus(opened.get()) == CONNECTION_BAD && PQconnectionNeedsPassword(opened.get()) != 0) {
    const std::wstring server = ServerOf(opened.get());
    std::optional<std::string> password;
    if (askPassword) {
      password = askPassword(server);
    }
    if (!password) {
      throw RegistryError(RegistryFault::CannotOpen,
                          L"Impossibile aprire il registro sul server " + server +
                              L": il server chiede una password e non è stata data (" +
                              Reason(PQerrorMessage(opened.get())) + L")");
    }
    // The assignment closes the first connection, so whatever the messages need from it must be
    // read before.
    opened = Connect(text, password);
    passwordGiven = true;
    if (!opened) {
      throw RegistryError(RegistryFault::CannotOpen,
                          L"Impossibile aprire il registro sul server: memoria esaurita.");
    }
  }
  if (PQstatus(opened.get()) == CONNECTION_BAD) {
    const std::wstring reason = Reason(PQerrorMessage(opened.get()));
    const bool passwordRefused = passwordGiven && reason.find(L"password") != std::wstring::npos;
    throw RegistryError(RegistryFault::CannotOpen,
                        L"Impossibile aprire il registro sul server " + ServerOf(opened.get()) +
                            (passwordRefused ? L": il server ha rifiutato la password ("
                                             : L": il server non risponde o rifiuta la "
                                               L"connessione (") +
                            reason + L")");
  }
  // The server's notices (a warning about a transaction) are no operator's business.
  PQsetNoticeProcessor(opened.get(), SilentNotice, nullptr);
  // The server reads a bare number here as milliseconds, so kRegistryBusyWait has to count in that
  // unit.
  auto registry = std::make_unique<PostgresConnection>(std::move(opened));
  // A writer waits for another's lock as long as a SQLite file's would.
  registry->Execute("SET lock_timeout = " + std::to_string(kRegistryBusyWait.count()), {});
  return registry;
}

}  // namespace tavio

#else

namespace tavio {

// This build has no PostgreSQL client library: a server cannot be opened.
std::unique_ptr<RegistryConnection> OpenPostgresConnection(std::string_view,
                                                           const RegistryPasswordPrompt&) {
  throw RegistryError(RegistryFault::CannotOpen,
                      L"Questa versione non sa aprire un registro su server PostgreSQL.");
}

}  // namespace tavio

#endif
