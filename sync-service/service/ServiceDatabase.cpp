/*
 * Opens the service's SQLite file, brings it up to date, and wraps the C calls in owning objects
 * and results that carry failures. Opening runs in a fixed order: file modes, connection,
 * settings, tables, later columns, then the indexes over them; the first failure ends it.
 * Afterwards SQL goes either through exec, which takes several statements and no parameters, or
 * through prepare, which gives a Statement to bind, step and read. A Statement points back at its
 * ServiceDatabase for failure texts, so it must not outlive it.
 */
#include "sync-service/service/ServiceDatabase.h"

#include "core/foundation/PrivateFiles.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>

namespace velmora::service {

namespace {

// Runs at every open. IF NOT EXISTS leaves a table that is already there as it is, so a column
// added to this text alone would not reach an existing database; such columns go into addColumns.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS accounts ("
    "  id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, created INTEGER NOT NULL,"
    "  counter INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS devices ("
    "  id TEXT PRIMARY KEY, account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    "  name TEXT NOT NULL, token BLOB NOT NULL UNIQUE, created INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS devices_of_account ON devices(account);"
    "CREATE TABLE IF NOT EXISTS attempts ("
    "  id TEXT PRIMARY KEY, proof BLOB NOT NULL, secret BLOB NOT NULL, device_name TEXT NOT NULL,"
    "  expected_account TEXT, expires INTEGER NOT NULL, email TEXT, code BLOB, code_expires INTEGER,"
    "  code_tries INTEGER NOT NULL DEFAULT 0, verified INTEGER NOT NULL DEFAULT 0, code_sent INTEGER NOT NULL DEFAULT "
    "0);"
    "CREATE TABLE IF NOT EXISTS code_sends (email TEXT NOT NULL, at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS code_sends_to ON code_sends(email, at);"
    "CREATE TABLE IF NOT EXISTS sign_in_events (kind INTEGER NOT NULL, source TEXT NOT NULL, at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS sign_in_events_by_time ON sign_in_events(kind, at);"
    "CREATE TABLE IF NOT EXISTS inbox_guesses (mailbox TEXT NOT NULL, share INTEGER NOT NULL, at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS inbox_guesses_at ON inbox_guesses(mailbox, share, at);"
    "CREATE INDEX IF NOT EXISTS inbox_guesses_by_time ON inbox_guesses(at);"
    "CREATE TABLE IF NOT EXISTS inbox_networks ("
    "  mailbox TEXT NOT NULL, network TEXT NOT NULL, at INTEGER NOT NULL,"
    "  PRIMARY KEY (mailbox, network)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS inbox_networks_by_time ON inbox_networks(at);"
    "CREATE TABLE IF NOT EXISTS rows ("
    "  account TEXT NOT NULL, space INTEGER NOT NULL, key TEXT NOT NULL, state TEXT NOT NULL,"
    "  number INTEGER NOT NULL, PRIMARY KEY (account, space, key)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS rows_by_number ON rows(account, space, number);";

} // namespace

// A moved-from Statement holds null, and sqlite3_finalize does nothing on null, so the SQLite
// statement is finalized once.
Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

// Parameters count from 1, while the columns read below count from 0. A default Value holds
// monostate and binds SQL NULL.
Statement& Statement::bind(int index, const Value& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    sqlite3_bind_null(stmt_, index);
  } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
    sqlite3_bind_int64(stmt_, index, *number);
  } else if (const auto* text = std::get_if<QString>(&value)) {
    const QByteArray utf8 = text->toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; utf8 is gone at the end of
    // this branch, before the statement is stepped.
    sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  } else {
    const QByteArray& bytes = std::get<QByteArray>(value);
    sqlite3_bind_blob(stmt_, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  return *this;
}

Statement& Statement::bindOptional(int index, const std::optional<QString>& text) {
  return text ? bind(index, Value(*text)) : bind(index, Value());
}

Stored<bool> Statement::step() {
  const int result = sqlite3_step(stmt_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // The connection keeps only its latest error, so it is read here, before another call on the
  // connection can replace it.
  return std::unexpected(db_->failure());
}

Stored<void> Statement::run() {
  for (;;) {
    auto more = step();
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
  }
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

QString Statement::text(int column) const {
  // The text is fetched before its length: sqlite3_column_text may convert the value to UTF-8, and
  // sqlite3_column_bytes then counts that form. A NULL column gives a null pointer and length 0,
  // hence an empty string; optionalText keeps the two apart.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, column));
}

std::optional<QString> Statement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

QByteArray Statement::blob(int column) const {
  // The pointer belongs to SQLite and ends with the next step or the statement, so the bytes are
  // copied out. An empty blob comes as null with length 0 and gives an empty array.
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  return QByteArray(bytes, sqlite3_column_bytes(stmt_, column));
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

namespace {

// The database and its journals readable by their owner only, however they
// were made.
Stored<void> keepPrivate(const QString& file) {
  if (file.startsWith(u':')) return {}; // in memory
  // EEXIST is the usual case from the second start on. A new file is left empty, which SQLite
  // takes as a new database, so the mode is set before there is data in it.
  if (auto made = PrivateFiles::createEmpty(file); !made && made.error().code != EEXIST)
    return std::unexpected(
        DatabaseFailure{QStringLiteral("%1 couldn’t be made (%2)").arg(file).arg(made.error().code), false});
  // A run that ended without closing can leave its journals behind, and SQLite goes on using them,
  // so their modes are set too.
  for (const QString& path : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
    if (!QFile::exists(path)) continue;
    if (auto restricted = PrivateFiles::restrict(path, PrivateFiles::kFileMode); !restricted)
      return std::unexpected(DatabaseFailure{
          QStringLiteral("%1 couldn’t be made private (%2)").arg(path).arg(restricted.error().code), false});
  }
  return {};
}

} // namespace

Stored<std::unique_ptr<ServiceDatabase>> ServiceDatabase::open(const QString& file) {
  if (auto kept = keepPrivate(file); !kept) return std::unexpected(kept.error());
  std::unique_ptr<ServiceDatabase> db(new ServiceDatabase);
  const QByteArray path = file.toUtf8();
  // SQLite usually hands back a handle even when opening fails, and that handle must be closed; db
  // already owns it, so returning here closes it in the destructor. NOMUTEX drops SQLite's own
  // locking of the connection, so two threads must not use it at once.
  if (sqlite3_open_v2(path.constData(), &db->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    return std::unexpected(db->failure());
  // Set first, so that the settings and the schema below also wait up to 5 seconds for another
  // connection's lock.
  sqlite3_busy_timeout(db->db_, 5000);
  // foreign_keys belongs to the connection, not the file, and is normally off, so it is set at
  // every open; without it, deleting an account would leave its devices behind.
  for (const char* setting : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"})
    if (auto set = db->exec(setting); !set) return std::unexpected(set.error());
  if (auto made = db->exec(kSchema); !made) return std::unexpected(made.error());
  if (auto added = db->addColumns(); !added) return std::unexpected(added.error());
  return db;
}

// The checkpoint's result can be ignored: whatever stays in the WAL is still part of the database
// and is read at the next open.
ServiceDatabase::~ServiceDatabase() {
  if (!db_) return;
  (void)checkpoint();
  sqlite3_close_v2(db_);
}

Stored<bool> ServiceDatabase::hasColumn(const char* table, const char* column) {
  auto s = prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
  if (!s) return std::unexpected(s.error());
  s->bind(1, QString::fromLatin1(table)).bind(2, QString::fromLatin1(column));
  return s->step();
}

Stored<void> ServiceDatabase::addColumns() {
  // Attempts and sent codes name who asked for them, and the share of the
  // inbox each code was drawn from (a database from before they did counts
  // what it holds as nobody's, drawn from the strangers' share).
  struct Column {
    const char* table;
    const char* name;
    const char* declaration;
  };
  // SQLite adds a NOT NULL column only with a default other than NULL, since the rows already
  // there need a value; mailbox allows NULL and has no default.
  static constexpr Column columns[] = {
      {"attempts", "source", "TEXT NOT NULL DEFAULT ''"},
      {"code_sends", "source", "TEXT NOT NULL DEFAULT ''"},
      {"attempts", "mailbox", "TEXT"},
      {"attempts", "share", "INTEGER NOT NULL DEFAULT 0"},
      {"code_sends", "network", "TEXT NOT NULL DEFAULT ''"},
      {"code_sends", "share", "INTEGER NOT NULL DEFAULT 0"},
  };
  for (const Column& column : columns) {
    // ADD COLUMN has no IF NOT EXISTS, and adding a column twice fails. Each is checked by itself,
    // so an upgrade that stopped after the third column goes on with the fourth at the next open.
    auto has = hasColumn(column.table, column.name);
    if (!has) return std::unexpected(has.error());
    if (*has) continue;
    const QByteArray add =
        QByteArray("ALTER TABLE ") + column.table + " ADD COLUMN " + column.name + ' ' + column.declaration;
    if (auto added = exec(add.constData()); !added) return std::unexpected(added.error());
  }
  // These come last because some of them name columns the loop may only just have added; in
  // kSchema they would fail on an older database.
  return exec("CREATE INDEX IF NOT EXISTS attempts_by_source ON attempts(source, expires);"
              "CREATE INDEX IF NOT EXISTS attempts_by_expiry ON attempts(expires);"
              "CREATE INDEX IF NOT EXISTS code_sends_from ON code_sends(email, source, at);"
              "CREATE INDEX IF NOT EXISTS code_sends_by_time ON code_sends(at);"
              "CREATE INDEX IF NOT EXISTS attempts_by_mailbox ON attempts(mailbox, share);");
}

Stored<void> ServiceDatabase::checkpoint() {
  return exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

Stored<Statement> ServiceDatabase::prepare(const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  // Compiles only the first statement in the text; several at once go through exec.
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(failure());
  }
  return Statement(*this, stmt);
}

Stored<void> ServiceDatabase::forEachTextAndNumber(const char* sql,
                                                   const std::function<void(const QString&, std::int64_t)>& visit) {
  auto s = prepare(sql);
  if (!s) return std::unexpected(s.error());
  for (;;) {
    auto row = s->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
    // The query is still open while visit runs, and rows visited before a failure are not taken
    // back, so after an error the caller holds a partial result.
    visit(s->text(0), s->integer(1));
  }
}

Stored<void> ServiceDatabase::exec(const char* sql) {
  char* message = nullptr;
  // The statements run in turn up to the first that fails; outside a transaction the earlier ones
  // stay done.
  if (const int result = sqlite3_exec(db_, sql, nullptr, nullptr, &message); result != SQLITE_OK) {
    // The low byte of an extended code is its primary code: 266, a read error, gives 266 & 0xff =
    // 10, SQLITE_IOERR, and so doesn't count as a full disk. The text is copied before the message
    // is freed.
    DatabaseFailure failed{QString::fromUtf8(message ? message : sqlite3_errmsg(db_)), (result & 0xff) == SQLITE_FULL};
    sqlite3_free(message);
    return std::unexpected(failed);
  }
  return {};
}

DatabaseFailure ServiceDatabase::failure() const {
  if (!db_) return {QStringLiteral("the database could not be opened"), false};
  return {QString::fromUtf8(sqlite3_errmsg(db_)), (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_FULL};
}

} // namespace velmora::service
