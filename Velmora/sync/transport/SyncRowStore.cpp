/*
 * Stores sync rows and the service's cursor in SQLite and tracks which rows still have to be sent.
 * open() has to succeed first, as the other calls share its connection. On the way out, write()
 * marks rows dirty under new sequence numbers, dirty() hands out a batch with those numbers, and
 * delivered() takes the same batch back once it was sent. On the way in, receive() merges rows and
 * stamps the changed ones, which rows() and lastChanged() then read.
 */
#include "Velmora/sync/transport/SyncRowStore.h"

#include "core/foundation/JsonReader.h"
#include "core/foundation/PrivateFiles.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncValueText.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace velmora {

namespace {

// Finalizes the statement on every way out of a scope, early returns included. Finalizing null
// does nothing, so a failed prepare needs no special case.
struct RowStoreStatement {
  sqlite3_stmt* stmt = nullptr;
  ~RowStoreStatement() { sqlite3_finalize(stmt); }
};

void bindText(sqlite3_stmt* stmt, int index, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
  // function returns.
  sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* stmt, int index) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  // The length is asked for after the text, so it counts the UTF-8 bytes of that same conversion.
  return QString::fromUtf8(text, sqlite3_column_bytes(stmt, index));
}

} // namespace

SyncRowStore::~SyncRowStore() {
  close();
}

void SyncRowStore::close() {
  if (db_) sqlite3_close_v2(db_);
  // Clearing the pointer makes a second close() harmless and lets open() start again.
  db_ = nullptr;
}

// Reads the connection's latest error, so it has to be called before a ROLLBACK or close()
// replaces or drops that message.
SyncServiceError SyncRowStore::failure() const {
  return SyncServiceError::storage(db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("not open"));
}

std::expected<void, SyncServiceError> SyncRowStore::exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return std::unexpected(failure());
  return {};
}

std::expected<void, SyncServiceError> SyncRowStore::open(const QString& path) {
  // An open store stays as it is: a second call succeeds without looking at the path.
  if (db_) return {};
  // Made here, for its owner alone: SQLite gives its log the same mode.
  if (auto prepared = PrivateFiles::prepareDatabase(path); !prepared)
    return std::unexpected(SyncServiceError::storage(QString::fromLocal8Bit(std::strerror(prepared.error().code))));
  const QByteArray file = path.toUtf8();
  // NOMUTEX turns off SQLite's own locking of the connection, so calls must not overlap between
  // threads.
  if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    SyncServiceError error = failure();
    close();
    return std::unexpected(error);
  }
  // A lock held by another connection is waited for up to two seconds before a statement fails as
  // busy.
  sqlite3_busy_timeout(db_, 2000);
  // WAL with full sync: a committed write survives a crash of the program
  // and of the machine, which is what write() promises. A cache of 64 MB
  // keeps a library's worth of rows from being read again for each batch,
  // and checkpoints come every 32 MB of log instead of every 4 MB.
  auto made =
      exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-65536; PRAGMA wal_autocheckpoint=8192;"
           "CREATE TABLE IF NOT EXISTS rows (key TEXT PRIMARY KEY, state TEXT NOT NULL,"
           " dirty INTEGER NOT NULL, sequence INTEGER NOT NULL);"
           "CREATE INDEX IF NOT EXISTS dirty_rows ON rows(key) WHERE dirty = 1;"
           "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);");
  // Closing on a failed setup keeps isOpen() from reporting a store without its tables.
  if (!made) {
    close();
    return made;
  }
  // Stamps of received changes; a store made before they were kept has none.
  bool stamped = false;
  {
    // The inner scope finalizes this statement before the table is altered. Column 1 of table_info
    // is the column's name.
    RowStoreStatement columns;
    if (sqlite3_prepare_v2(db_, "PRAGMA table_info(rows)", -1, &columns.stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(columns.stmt) == SQLITE_ROW) stamped = stamped || columnText(columns.stmt, 1) == u"changed";
  }
  if (!stamped) {
    // Rows already there get 0, which the index below leaves out and rows(0) doesn't return.
    if (auto added = exec("ALTER TABLE rows ADD COLUMN changed INTEGER NOT NULL DEFAULT 0;"); !added) {
      close();
      return added;
    }
  }
  // Has to follow the ALTER TABLE, since the index names the added column.
  if (auto indexed = exec("CREATE INDEX IF NOT EXISTS changed_rows ON rows(changed) WHERE changed > 0;"); !indexed) {
    close();
    return indexed;
  }
  RowStoreStatement s;
  // Numbering goes on from the highest stored sequence: with 41 in the file, the next written row
  // gets 42. Starting again at 0 could repeat a number that delivered() still compares.
  if (sqlite3_prepare_v2(db_, "SELECT IFNULL(MAX(sequence), 0) FROM rows", -1, &s.stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(s.stmt) == SQLITE_ROW)
    lastSequence_ = sqlite3_column_int64(s.stmt, 0);
  return {};
}

std::expected<std::vector<QString>, SyncServiceError> SyncRowStore::keys() {
  if (!db_) return std::unexpected(failure());
  RowStoreStatement s;
  if (sqlite3_prepare_v2(db_, "SELECT key FROM rows", -1, &s.stmt, nullptr) != SQLITE_OK)
    return std::unexpected(failure());
  std::vector<QString> result;
  int step;
  while ((step = sqlite3_step(s.stmt)) == SQLITE_ROW) result.push_back(columnText(s.stmt, 0));
  // The loop also ends on an error, so anything but SQLITE_DONE discards the partial list instead
  // of passing it off as complete.
  if (step != SQLITE_DONE) return std::unexpected(failure());
  return result;
}

std::expected<std::vector<SyncRow>, SyncServiceError> SyncRowStore::rows(std::optional<std::int64_t> changedAfter) {
  if (!db_) return std::unexpected(failure());
  RowStoreStatement s;
  // The comparison is strict: changedAfter 7 returns rows stamped 8 or higher, not those stamped
  // 7.
  const char* sql = changedAfter ? "SELECT key, state FROM rows WHERE changed > ?1" : "SELECT key, state FROM rows";
  if (sqlite3_prepare_v2(db_, sql, -1, &s.stmt, nullptr) != SQLITE_OK) return std::unexpected(failure());
  if (changedAfter) sqlite3_bind_int64(s.stmt, 1, *changedAfter);
  std::vector<SyncRow> result;
  int step;
  while ((step = sqlite3_step(s.stmt)) == SQLITE_ROW) result.push_back({columnText(s.stmt, 0), columnText(s.stmt, 1)});
  if (step != SQLITE_DONE) return std::unexpected(failure());
  return result;
}

std::expected<void, SyncServiceError> SyncRowStore::write(const std::vector<SyncRow>& rows) {
  if (!db_) return std::unexpected(failure());
  // IMMEDIATE takes the write lock at once, so a busy database fails here, before any row is
  // touched.
  if (auto begun = exec("BEGIN IMMEDIATE"); !begun) return begun;
  // The error is taken before the ROLLBACK, which would replace the connection's message.
  auto fail = [&] {
    SyncServiceError error = failure();
    (void)exec("ROLLBACK");
    return std::unexpected(error);
  };
  RowStoreStatement s;
  // The upsert leaves the changed stamp alone, so a local write isn't reported as a received
  // change. If a key comes twice in one call, the later state stays.
  if (sqlite3_prepare_v2(db_,
                         "INSERT INTO rows (key, state, dirty, sequence) VALUES (?1, ?2, 1, ?3)"
                         " ON CONFLICT(key) DO UPDATE SET state = excluded.state, dirty = 1,"
                         " sequence = excluded.sequence",
                         -1, &s.stmt, nullptr) != SQLITE_OK)
    return fail();
  for (const SyncRow& row : rows) {
    bindText(s.stmt, 1, row.key);
    bindText(s.stmt, 2, row.state);
    // The counter isn't wound back by a rollback, so numbers used by a failed write are not given
    // out again.
    sqlite3_bind_int64(s.stmt, 3, ++lastSequence_);
    if (sqlite3_step(s.stmt) != SQLITE_DONE) return fail();
    // A stepped statement must be reset before new values can be bound for the next row.
    sqlite3_reset(s.stmt);
  }
  if (auto committed = exec("COMMIT"); !committed) return fail();
  return {};
}

std::expected<std::vector<SyncRowStore::Outgoing>, SyncServiceError> SyncRowStore::dirty(int limit,
                                                                                         qsizetype byteLimit) {
  if (!db_) return std::unexpected(failure());
  RowStoreStatement s;
  if (sqlite3_prepare_v2(db_, "SELECT key, state, sequence FROM rows WHERE dirty = 1 ORDER BY key LIMIT ?1", -1,
                         &s.stmt, nullptr) != SQLITE_OK)
    return std::unexpected(failure());
  sqlite3_bind_int(s.stmt, 1, limit);
  std::vector<Outgoing> result;
  qsizetype bytes = 0;
  int step;
  while ((step = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    const qsizetype cost = sqlite3_column_bytes(s.stmt, 0) + sqlite3_column_bytes(s.stmt, 1);
    // Subtracting avoids the overflow that bytes + cost could cause with kUnboundedBytes. With a
    // limit of 100 and costs of 60, 30 and 20, the first two go, as 20 is more than the 10 left. A
    // first row of 150 goes alone.
    if (!result.empty() && cost > byteLimit - bytes) return result;
    bytes += cost;
    result.push_back({{columnText(s.stmt, 0), columnText(s.stmt, 1)}, sqlite3_column_int64(s.stmt, 2)});
  }
  if (step != SQLITE_DONE) return std::unexpected(failure());
  return result;
}

std::expected<void, SyncServiceError> SyncRowStore::delivered(const std::vector<Outgoing>& sent) {
  if (!db_) return std::unexpected(failure());
  if (auto begun = exec("BEGIN IMMEDIATE"); !begun) return begun;
  RowStoreStatement s;
  // The sequence must match: if a row was sent at 5 and written again as 6 meanwhile, nothing
  // matches and it stays dirty for the next batch.
  if (sqlite3_prepare_v2(db_, "UPDATE rows SET dirty = 0 WHERE key = ?1 AND sequence = ?2", -1, &s.stmt, nullptr) !=
      SQLITE_OK) {
    SyncServiceError error = failure();
    (void)exec("ROLLBACK");
    return std::unexpected(error);
  }
  for (const Outgoing& out : sent) {
    bindText(s.stmt, 1, out.row.key);
    sqlite3_bind_int64(s.stmt, 2, out.sequence);
    sqlite3_step(s.stmt);
    sqlite3_reset(s.stmt);
  }
  return exec("COMMIT");
}

std::expected<bool, SyncServiceError> SyncRowStore::receive(const std::vector<SyncRow>& rows, const QString& cursor,
                                                            std::int64_t stamp) {
  if (!db_) return std::unexpected(failure());
  if (auto begun = exec("BEGIN IMMEDIATE"); !begun) return std::unexpected(begun.error());
  auto fail = [&] {
    SyncServiceError error = failure();
    (void)exec("ROLLBACK");
    return std::unexpected(error);
  };
  // Prepared once and reused for each row. The handles are finalized on return, whichever way the
  // method ends.
  RowStoreStatement find, insert, update, meta;
  if (sqlite3_prepare_v2(db_, "SELECT state FROM rows WHERE key = ?1", -1, &find.stmt, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "INSERT INTO rows (key, state, dirty, sequence, changed) VALUES (?1, ?2, 0, 0, ?3)", -1,
                         &insert.stmt, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "UPDATE rows SET state = ?2, changed = ?3 WHERE key = ?1", -1, &update.stmt, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO meta (name, value) VALUES ('cursor', ?1)", -1, &meta.stmt,
                         nullptr) != SQLITE_OK)
    return fail();

  bool changed = false;
  for (const SyncRow& row : rows) {
    auto incoming = SyncProjection::decode<SyncRegister>(row.state);
    // A skipped row doesn't stop the others, and the cursor is still stored at the end.
    if (!incoming) continue;
    bindText(find.stmt, 1, row.key);
    const int found = sqlite3_step(find.stmt);
    std::optional<QString> stored;
    if (found == SQLITE_ROW) stored = columnText(find.stmt, 0);
    // The state was copied out above, because a reset invalidates the column's text.
    sqlite3_reset(find.stmt);
    if (found != SQLITE_ROW && found != SQLITE_DONE) return fail();

    // A new key is stored as received, with dirty 0 and sequence 0. Nothing is owed to the
    // service, and write() starts at 1, so 0 never equals a written row's number.
    if (!stored) {
      bindText(insert.stmt, 1, row.key);
      bindText(insert.stmt, 2, row.state);
      sqlite3_bind_int64(insert.stmt, 3, stamp);
      if (sqlite3_step(insert.stmt) != SQLITE_DONE) return fail();
      sqlite3_reset(insert.stmt);
      changed = true;
      continue;
    }
    // Equal text can't bring anything new, so decoding and joining are spared.
    if (*stored == row.state) continue;
    auto local = SyncProjection::decode<SyncRegister>(*stored);
    if (!local) continue;
    auto merged = joined(*local, *incoming);
    // A join that adds nothing leaves the row and its stamp untouched, so a replayed batch doesn't
    // count as a change.
    if (!merged || *merged == *local) continue;
    auto text = SyncProjection::encode(*merged);
    if (!text) continue;
    // A dirty row stays dirty: its own versions are still to be delivered.
    bindText(update.stmt, 1, row.key);
    // The sequence is left alone too, so an exchange already carrying this row can still clear it
    // through delivered().
    bindText(update.stmt, 2, *text);
    sqlite3_bind_int64(update.stmt, 3, stamp);
    if (sqlite3_step(update.stmt) != SQLITE_DONE) return fail();
    sqlite3_reset(update.stmt);
    changed = true;
  }
  // Stored in the same transaction as the rows, so after a crash the cursor is never ahead of the
  // rows it covers.
  bindText(meta.stmt, 1, cursor);
  if (sqlite3_step(meta.stmt) != SQLITE_DONE) return fail();
  if (auto committed = exec("COMMIT"); !committed) return fail();
  return changed;
}

// Gives 0 when nothing is stamped, and also when the store is closed or the query fails.
std::int64_t SyncRowStore::lastChanged() {
  if (!db_) return 0;
  RowStoreStatement s;
  if (sqlite3_prepare_v2(db_, "SELECT IFNULL(MAX(changed), 0) FROM rows", -1, &s.stmt, nullptr) != SQLITE_OK) return 0;
  return sqlite3_step(s.stmt) == SQLITE_ROW ? sqlite3_column_int64(s.stmt, 0) : 0;
}

// "0" stands for no stored cursor, a closed store and a failed query alike.
QString SyncRowStore::cursor() {
  if (!db_) return QStringLiteral("0");
  RowStoreStatement s;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE name = 'cursor'", -1, &s.stmt, nullptr) != SQLITE_OK)
    return QStringLiteral("0");
  return sqlite3_step(s.stmt) == SQLITE_ROW ? columnText(s.stmt, 0) : QStringLiteral("0");
}

// Counts the rows waiting to be sent; a closed store or a failed query also gives 0.
std::int64_t SyncRowStore::pendingCount() {
  if (!db_) return 0;
  RowStoreStatement s;
  if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM rows WHERE dirty = 1", -1, &s.stmt, nullptr) != SQLITE_OK) return 0;
  return sqlite3_step(s.stmt) == SQLITE_ROW ? sqlite3_column_int64(s.stmt, 0) : 0;
}

} // namespace velmora
