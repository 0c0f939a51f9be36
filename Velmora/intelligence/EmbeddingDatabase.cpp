/*
 * Keeps embedding vectors in an SQLite file, keyed by passage id, and reads them back in bulk or
 * one at a time. open() creates the tables and brings over the legacy JSON index; save() and
 * clear() call it themselves, while forEachRow(), rowCount() and lookup() work on a connection
 * that is already held and report nothing without one. New vectors and imported ones take the same
 * path through write(), which checks each vector and stores the batch in one transaction. Failures
 * become a ModelError built from SQLite's last message, so that message has to be fetched before
 * another SQLite call replaces it.
 */
#include "Velmora/intelligence/EmbeddingDatabase.h"

#include "core/foundation/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace velmora {

namespace {

// Finalizes a statement on every path.
class Statement {
public:
  // A failed prepare leaves the object false, so callers test it before stepping.
  Statement(sqlite3* database, const char* sql) {
    if (sqlite3_prepare_v2(database, sql, -1, &statement_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement_);
      statement_ = nullptr;
    }
  }
  // sqlite3_finalize accepts null, so a statement that failed to prepare needs no special case.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return statement_ != nullptr; }
  sqlite3_stmt* get() const { return statement_; }

private:
  sqlite3_stmt* statement_ = nullptr;
};

void bindText(sqlite3_stmt* statement, int index, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // SQLITE_TRANSIENT makes SQLite take its own copy; `bytes` is gone when this function returns,
  // before the statement is stepped.
  sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* statement, int column) {
  // The text is fetched before its byte count: sqlite3_column_text may convert the value to UTF-8,
  // and the count must describe the converted form. A NULL column becomes a null QString.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (!text) return {};
  return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// The gate for everything write() stores: an empty vector, or one holding NaN or an infinity, is
// refused.
bool isUsable(const EmbeddingVector& vector) {
  if (vector.empty()) return false;
  for (double value : vector)
    if (!std::isfinite(value)) return false;
  return true;
}

// Runs on each new connection, so the tables are created only if absent. `metadata` has no value
// column: the presence of a key is the whole flag.
constexpr const char* schema =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
    "CREATE TABLE IF NOT EXISTS embeddings (id TEXT PRIMARY KEY, fingerprint TEXT NOT NULL, vector BLOB NOT NULL); "
    "CREATE TABLE IF NOT EXISTS metadata (key TEXT PRIMARY KEY)";

} // namespace

// Touches no file; the database is created by the first open().
EmbeddingDatabase::EmbeddingDatabase(QString file, QString legacyFile)
    : file_(std::move(file)), legacyFile_(std::move(legacyFile)) {}

EmbeddingDatabase::~EmbeddingDatabase() {
  close();
}

void EmbeddingDatabase::close() {
  if (database_) sqlite3_close(database_);
  // Resetting the pointer makes isOpen() false and lets a later open() start from the beginning.
  database_ = nullptr;
}

// sqlite3_errmsg describes the connection's most recent call, so this must run before a ROLLBACK
// or close().
ModelError EmbeddingDatabase::storeError() const {
  return ModelError::message(modelTexts::indexStore(database_ ? QString::fromUtf8(sqlite3_errmsg(database_))
                                                              : QStringLiteral("Storage unavailable")));
}

ModelResult<void> EmbeddingDatabase::execute(const char* sql) {
  if (sqlite3_exec(database_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return std::unexpected(storeError());
  return {};
}

// Eight bytes per value, so 3 values give 24 bytes. The loop fills the whole buffer, which is why
// it can start uninitialized.
QByteArray EmbeddingDatabase::encode(const EmbeddingVector& vector) {
  QByteArray blob(qsizetype(vector.size() * sizeof(double)), Qt::Uninitialized);
  char* out = blob.data();
  for (double value : vector) {
    qToLittleEndian(value, out);
    out += sizeof(double);
  }
  return blob;
}

// The division rounds down, so trailing bytes that make no whole double are ignored: 20 bytes give
// 2 values.
EmbeddingVector EmbeddingDatabase::decode(const QByteArray& blob) {
  EmbeddingVector vector(size_t(blob.size()) / sizeof(double));
  const char* in = blob.constData();
  for (double& value : vector) {
    value = qFromLittleEndian<double>(in);
    in += sizeof(double);
  }
  return vector;
}

ModelResult<void> EmbeddingDatabase::open() {
  // A held connection has its schema and its import behind it, because the failure paths below all
  // reset `database_`.
  if (database_) return {};
  // Passages of the user's writing: the index, and the log and shared memory
  // SQLite gives its mode, are theirs alone.
  if (!PrivateFiles::prepareDatabase(file_) && !QFileInfo(QFileInfo(file_).absolutePath()).isDir())
    return std::unexpected(ModelError::message(modelTexts::indexStore(QStringLiteral("Storage unavailable"))));
  // SQLite usually hands back a handle even when opening fails; the error is read from it, then
  // the handle is closed.
  if (sqlite3_open(QFile::encodeName(file_).constData(), &database_) != SQLITE_OK) {
    const ModelError error = storeError();
    close();
    return std::unexpected(error);
  }
  // Copies the message first, since it belongs to the connection that close() releases.
  auto fail = [&]() -> ModelResult<void> {
    const ModelError error = storeError();
    close();
    return std::unexpected(error);
  };
  if (sqlite3_exec(database_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
  {
    // A row here means the import was settled on an earlier open, and the legacy file is not
    // looked at again.
    Statement marker(database_, "SELECT 1 FROM metadata WHERE key = 'legacy-migrated'");
    if (!marker) return fail();
    const int step = sqlite3_step(marker.get());
    if (step == SQLITE_ROW) return {};
    if (step != SQLITE_DONE) return fail();
  }
  std::vector<std::pair<QString, EmbeddingRecord>> rows;
  // `rows` stays empty when the legacy file cannot be opened or has another shape. That is no
  // error: the marker below is set all the same.
  importLegacy(rows);
  if (!rows.empty()) {
    if (auto written = write(rows); !written) {
      close();
      return written;
    }
  }
  // Set after the rows are committed. If the process stops in between, the next open() imports
  // again and replaces the same ids, so nothing is lost or doubled.
  if (sqlite3_exec(database_, "INSERT OR IGNORE INTO metadata VALUES ('legacy-migrated')", nullptr, nullptr, nullptr) !=
      SQLITE_OK)
    return fail();
  return {};
}

void EmbeddingDatabase::importLegacy(std::vector<std::pair<QString, EmbeddingRecord>>& rows) const {
  QFile legacy(legacyFile_);
  if (!legacy.open(QIODevice::ReadOnly)) return;
  const QJsonDocument document = QJsonDocument::fromJson(legacy.readAll());
  if (!document.isObject()) return;
  const QJsonObject entries = document.object();
  // Entries gather here and reach `rows` only once the whole file has been read, so one malformed
  // entry means that nothing is imported.
  std::vector<std::pair<QString, EmbeddingRecord>> decoded;
  decoded.reserve(size_t(entries.size()));
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    // Both keys required, of their types; otherwise the file is not ours.
    const QJsonObject record = entry.value().toObject();
    const QJsonValue fingerprint = record.value(QStringLiteral("fingerprint"));
    const QJsonValue vector = record.value(QStringLiteral("vector"));
    if (!entry.value().isObject() || !fingerprint.isString() || !vector.isArray()) return;
    EmbeddingRecord row{fingerprint.toString(), {}};
    // Checks the type alone; empty and non-finite vectors are left for write() to refuse.
    for (const QJsonValue& value : vector.toArray()) {
      if (!value.isDouble()) return;
      row.vector.push_back(value.toDouble());
    }
    decoded.emplace_back(entry.key(), std::move(row));
  }
  rows = std::move(decoded);
}

ModelResult<void> EmbeddingDatabase::write(const std::vector<std::pair<QString, EmbeddingRecord>>& rows) {
  Statement insert(database_, "INSERT OR REPLACE INTO embeddings (id,fingerprint,vector) VALUES (?,?,?)");
  if (!insert) return std::unexpected(storeError());
  // IMMEDIATE takes the write lock at the start, so a competing writer shows up here and not
  // halfway through the rows.
  if (auto begun = execute("BEGIN IMMEDIATE"); !begun) return begun;
  // The error arrives as an argument, so a storeError() passed in is evaluated before ROLLBACK can
  // replace SQLite's message.
  auto rollBack = [&](ModelError error) -> ModelResult<void> {
    sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::unexpected(std::move(error));
  };
  // An id that occurs twice ends with its later record, because the insert replaces. The size
  // limit below keeps the blob length within an int: 268435455 × 8 = 2147483640, and one more
  // double would pass 2147483647.
  for (const auto& [id, record] : rows) {
    if (!isUsable(record.vector)) return rollBack(ModelError::message(modelTexts::invalidEmbedding()));
    // SQLite counts a blob's bytes in an int.
    if (record.vector.size() > size_t(268435455)) return rollBack(ModelError::message(modelTexts::invalidEmbedding()));
    // A statement that has been stepped must be reset before it takes new bindings; on the first
    // round this does nothing.
    sqlite3_reset(insert.get());
    bindText(insert.get(), 1, id);
    bindText(insert.get(), 2, record.fingerprint);
    const QByteArray blob = encode(record.vector);
    sqlite3_bind_blob(insert.get(), 3, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) return rollBack(storeError());
  }
  // A COMMIT that fails can leave the transaction open, which would make the next BEGIN fail, so
  // it is rolled back.
  if (auto committed = execute("COMMIT"); !committed) return rollBack(committed.error());
  return {};
}

ModelResult<void> EmbeddingDatabase::save(std::span<const IndexPassage> passages,
                                          std::span<const EmbeddingVector> vectors) {
  // Compared before open(), so a mismatch neither creates the file nor changes a row.
  if (passages.size() != vectors.size())
    return std::unexpected(ModelError::message(modelTexts::incompleteEmbeddings()));
  if (auto opened = open(); !opened) return opened;
  std::vector<std::pair<QString, EmbeddingRecord>> rows;
  rows.reserve(passages.size());
  for (size_t i = 0; i < passages.size(); ++i)
    rows.emplace_back(passages[i].id, EmbeddingRecord{passages[i].fingerprint, vectors[i]});
  return write(rows);
}

ModelResult<void> EmbeddingDatabase::clear() {
  if (auto opened = open(); !opened) return opened;
  // One DELETE is its own transaction. Since the marker survives, the next open() does not bring
  // the old vectors back from the legacy file.
  return execute("DELETE FROM embeddings");
}

QHash<QString, QString> EmbeddingDatabase::fingerprints() {
  QHash<QString, QString> stored;
  // Leaves the vector column out, so comparing fingerprints does not load the blobs.
  Statement select(database_, "SELECT id, fingerprint FROM embeddings");
  if (!select) return stored;
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    // A NULL id or fingerprint can only come from another writer: skipped.
    if (sqlite3_column_type(select.get(), 0) == SQLITE_NULL || sqlite3_column_type(select.get(), 1) == SQLITE_NULL)
      continue;
    stored.insert(columnText(select.get(), 0), columnText(select.get(), 1));
  }
  return stored;
}

// Blobs are little-endian doubles, copied straight into doubles.
static_assert(std::endian::native == std::endian::little);

// One buffer serves all rows, so a visitor that wants to keep a vector must copy it. An empty
// table is a successful read and returns true.
bool EmbeddingDatabase::forEachRow(const RowVisitor& visit) {
  if (!database_) return false;
  Statement select(database_, "SELECT id, fingerprint, vector FROM embeddings");
  if (!select) return false;
  std::vector<double> values;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = select.get();
    if (sqlite3_column_type(row, 0) == SQLITE_NULL || sqlite3_column_type(row, 1) == SQLITE_NULL ||
        sqlite3_column_type(row, 2) == SQLITE_NULL)
      continue;
    const void* blob = sqlite3_column_blob(row, 2);
    const int bytes = sqlite3_column_bytes(row, 2);
    // A length such as 12 bytes leaves a remainder of 4 and cannot be whole doubles.
    if (!blob || bytes <= 0 || bytes % int(sizeof(double)) != 0) continue;
    // The blob need not be aligned for doubles: copied into one buffer.
    values.resize(std::size_t(bytes) / sizeof(double));
    std::memcpy(values.data(), blob, std::size_t(bytes));
    visit(columnText(row, 0), columnText(row, 1), values);
  }
  // The loop ends both at the last row and on an error; SQLITE_DONE tells them apart. Rows visited
  // before an error have already been handed over.
  return step == SQLITE_DONE;
}

// Counts the rows that forEachRow() skips as well, so it can exceed the number of visits.
qsizetype EmbeddingDatabase::rowCount() {
  if (!database_) return 0;
  Statement count(database_, "SELECT count(*) FROM embeddings");
  if (!count || sqlite3_step(count.get()) != SQLITE_ROW) return 0;
  return qsizetype(sqlite3_column_int64(count.get(), 0));
}

EmbeddingDatabase::Lookup::Lookup(sqlite3* database) {
  if (sqlite3_prepare_v2(database, "SELECT fingerprint, vector FROM embeddings WHERE id = ?", -1, &statement_,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

EmbeddingDatabase::Lookup::~Lookup() {
  sqlite3_finalize(statement_);
}

// No row, a NULL column and a failed step all give nothing. A blob that is not whole doubles still
// gives a record, with its fingerprint and an empty vector, so callers must check the vector
// before using it.
std::optional<EmbeddingRecord> EmbeddingDatabase::Lookup::find(const QString& id) {
  if (!statement_) return std::nullopt;
  // The previous find() may have left the statement standing on its row.
  sqlite3_reset(statement_);
  bindText(statement_, 1, id);
  if (sqlite3_step(statement_) != SQLITE_ROW) return std::nullopt;
  if (sqlite3_column_type(statement_, 0) == SQLITE_NULL || sqlite3_column_type(statement_, 1) == SQLITE_NULL)
    return std::nullopt;
  EmbeddingRecord record;
  record.fingerprint = columnText(statement_, 0);
  const void* blob = sqlite3_column_blob(statement_, 1);
  const int bytes = sqlite3_column_bytes(statement_, 1);
  if (blob && bytes > 0 && bytes % int(sizeof(double)) == 0) {
    record.vector.resize(std::size_t(bytes) / sizeof(double));
    std::memcpy(record.vector.data(), blob, std::size_t(bytes));
  }
  return record;
}

// Null without a connection. If the prepare fails the object still exists, and its find() gives
// nothing for any id. The constructor is private, hence `new` and not make_unique.
std::unique_ptr<EmbeddingDatabase::Lookup> EmbeddingDatabase::lookup() {
  if (!database_) return nullptr;
  return std::unique_ptr<Lookup>(new Lookup(database_));
}

ModelResult<void> EmbeddingDatabase::remove(const std::vector<QString>& ids) {
  // Avoids taking the write lock for no work.
  if (ids.empty()) return {};
  Statement erase(database_, "DELETE FROM embeddings WHERE id = ?");
  if (!erase) return std::unexpected(storeError());
  if (auto begun = execute("BEGIN IMMEDIATE"); !begun) return begun;
  for (const QString& id : ids) {
    sqlite3_reset(erase.get());
    bindText(erase.get(), 1, id);
    // An id without a row also ends in SQLITE_DONE, so removing something absent is no error.
    if (sqlite3_step(erase.get()) != SQLITE_DONE) {
      const ModelError error = storeError();
      sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
      return std::unexpected(error);
    }
  }
  if (auto committed = execute("COMMIT"); !committed) {
    sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
    return committed;
  }
  return {};
}

} // namespace velmora
